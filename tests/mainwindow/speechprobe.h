#pragma once
// A speech thread whose engine only records the texts it is given, put in
// place of the main window's voice: tests read what a presenter would hear.

#include "core/texts/status.h"
#include "mainwindow/shell/mainform.h"
#include "platform/speech/speakthread.h"
#include "support/speechrecorder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QStringList>
#include <memory>

class TSpeechProbe {
public:
    struct TLog : TSpokenTexts {
        QStringList Queued;
    };

    explicit TSpeechProbe(TMainForm &Form) : FForm(Form) {
        Form.StopSpeech();
        auto log = FLog;
        Form.VoiceThread = new TSpeakThread(
            QString(), QString(), 90, 3, [log] { return std::unique_ptr<ISpeechEngine>(new TRecordingSpeechEngine(log)); },
            [] { return std::unique_ptr<IVoiceOutput>(new TSilentVoiceOutput()); });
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
        FLog->Voices.clear();
    }
    // The voice the last played Text was spoken with; empty when it was not played.
    QString VoiceOf(const QString &Text) const {
        QMutexLocker l(&FLog->Lock);
        const int i = int(FLog->Texts.lastIndexOf(Text));
        return i >= 0 && i < FLog->Voices.size() ? FLog->Voices.at(i) : QString();
    }

private:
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
