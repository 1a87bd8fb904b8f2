#pragma once
// For tests that run the real speech thread: an engine that notes every
// text it is asked to speak and makes no sound, and a voice output that
// takes everything silently.

#include "platform/speech/speechengine.h"
#include "platform/speech/voiceoutput.h"

#include <QCoreApplication>
#include <QMutex>
#include <QThread>
#include <QStringList>
#include <memory>

// What the speech thread was given to say, in order.
struct TSpokenTexts {
    mutable QMutex Lock;
    QStringList Texts;
    QStringList Voices; // the voice each text was spoken with (empty: none chosen)
    // The engine was asked for a language's first voice on the window's thread.
    bool DefaultVoiceAskedOnWindowThread = false;
    QStringList Take() {
        QMutexLocker l(&Lock);
        QStringList r = Texts;
        Texts.clear();
        Voices.clear();
        return r;
    }
};

class TRecordingSpeechEngine : public ISpeechEngine {
public:
    // EmitPcm: hand the thread a few silent samples per text, as a real engine would.
    explicit TRecordingSpeechEngine(std::shared_ptr<TSpokenTexts> S, bool EmitPcm = false)
        : FS(std::move(S)), FEmitPcm(EmitPcm) {}
    bool Init(QString &) override { return true; }
    int SampleRate() const override { return 22050; }
    bool SetVoice(const QString &Name) override {
        FVoice = Name;
        return true;
    }
    // A name of its own per language, so that a test sees whose choice was taken.
    static QString DefaultVoiceOf(const QString &Language) { return QStringLiteral("Testvoice ") + Language; }
    QString DefaultVoice(const QString &Language) override {
        QMutexLocker l(&FS->Lock);
        if (QThread::currentThread() == QCoreApplication::instance()->thread())
            FS->DefaultVoiceAskedOnWindowThread = true;
        return DefaultVoiceOf(Language);
    }
    void SetRate(int) override {}
    void SetVolume(int) override {}
    bool Synthesize(const QString &Text, const std::function<bool(const qint16 *, int)> &OnPcm, QString &) override {
        {
            QMutexLocker l(&FS->Lock);
            FS->Texts << Text;
            FS->Voices << FVoice;
        }
        if (FEmitPcm) {
            const qint16 s[4] = {0, 0, 0, 0};
            OnPcm(s, 4);
        }
        return true;
    }

private:
    std::shared_ptr<TSpokenTexts> FS;
    bool FEmitPcm;
    QString FVoice;
};

class TSilentVoiceOutput : public IVoiceOutput {
public:
    bool Open(const QString &, int) override { return true; }
    qint64 Write(const char *, qint64 Size) override { return Size; }
    bool Playing() const override { return false; }
    void Discard() override {}
};
