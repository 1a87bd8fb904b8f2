#pragma once
// A speech thread whose engine only records the texts it is given, put in
// place of the main window's voice: tests read what a presenter would hear.

#include "core/texts/status.h"
#include "mainwindow/mainform.h"
#include "platform/speech/speakthread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QStringList>
#include <memory>

class TSpeechProbe {
public:
    struct TLog {
        QMutex Lock;
        QStringList Texts;
        QStringList Queued;
    };

    explicit TSpeechProbe(TMainForm &Form) : FForm(Form) {
        Form.StopSpeech();
        auto log = FLog;
        Form.VoiceThread = new TSpeakThread(
            QString(), QString(), 90, 3, [log] { return std::unique_ptr<ISpeechEngine>(new TEngine(log)); },
            [] { return std::unique_ptr<IVoiceOutput>(new TSilentOutput()); });
        Form.SetSpeechToggleVisible(true);
        Form.SetSpeechToggleOn(true);
        FSink.Inner = &StatusSink();
        FSink.Log = FLog;
        SetStatusSink(&FSink);
    }
    ~TSpeechProbe() { SetStatusSink(FSink.Inner); }
    // Every text handed to the speech queue, also those a later message cut
    // off before they were played (focus changes of the window system may
    // speak over a message at any moment).
    QStringList Queued() const {
        QMutexLocker l(&FLog->Lock);
        return FLog->Queued;
    }
    // What was spoken; waits (bounded) until at least AtLeast texts arrived.
    QStringList Spoken(int AtLeast = 0) {
        QElapsedTimer t;
        t.start();
        for (;;) {
            QCoreApplication::processEvents();
            {
                QMutexLocker l(&FLog->Lock);
                if (FLog->Texts.size() >= AtLeast || t.elapsed() > 5000)
                    return FLog->Texts;
            }
            QThread::msleep(5); // the speech thread works on its own
        }
    }
    // Waits (bounded) until Text was handed to the speech queue or played.
    bool Heard(const QString &Text) {
        QElapsedTimer t;
        t.start();
        for (;;) {
            QCoreApplication::processEvents();
            {
                QMutexLocker l(&FLog->Lock);
                if (FLog->Texts.contains(Text) || FLog->Queued.contains(Text))
                    return true;
                if (t.elapsed() > 5000)
                    return false;
            }
            QThread::msleep(5);
        }
    }
    void Clear() {
        QMutexLocker l(&FLog->Lock);
        FLog->Texts.clear();
    }

private:
    class TEngine : public ISpeechEngine {
    public:
        explicit TEngine(std::shared_ptr<TLog> L) : FL(std::move(L)) {}
        bool Init(QString &) override { return true; }
        int SampleRate() const override { return 22050; }
        bool SetVoice(const QString &) override { return true; }
        void SetRate(int) override {}
        void SetVolume(int) override {}
        bool Synthesize(const QString &Text, const std::function<bool(const qint16 *, int)> &, QString &) override {
            QMutexLocker l(&FL->Lock);
            FL->Texts << Text;
            return true;
        }

    private:
        std::shared_ptr<TLog> FL;
    };
    class TSilentOutput : public IVoiceOutput {
    public:
        bool Open(const QString &, int) override { return true; }
        qint64 Write(const char *, qint64 Size) override { return Size; }
        bool Playing() const override { return false; }
        void Discard() override {}
    };

    // Passes everything on to the window's own sink and notes what it queues.
    class TSink : public IStatusSink {
    public:
        IStatusSink *Inner = nullptr;
        std::shared_ptr<TLog> Log;
        QString PanelText() const override { return Inner->PanelText(); }
        void SetPanelText(const QString &Text) override { Inner->SetPanelText(Text); }
        bool SpeechToggleOn() const override { return Inner->SpeechToggleOn(); }
        bool SpeechExists() const override { return Inner->SpeechExists(); }
        void Speak(const QString &Text, bool Purge) override {
            {
                QMutexLocker l(&Log->Lock);
                Log->Queued << Text;
            }
            Inner->Speak(Text, Purge);
        }
        bool OnAirLocal() const override { return Inner->OnAirLocal(); }
    };

    TMainForm &FForm;
    TSink FSink;
    std::shared_ptr<TLog> FLog = std::make_shared<TLog>();
};
