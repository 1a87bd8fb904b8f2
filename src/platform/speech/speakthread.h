#pragma once
// The voice guide's own thread: it takes commands from a bounded queue,
// synthesises each text and plays it on the chosen output, so that no caller
// waits for speech and a new message can cut off the old one.

#include "speakqueue.h"
#include "speechtrace.h"
#include "speechengine.h"
#include "voiceoutput.h"

#include <QMutex>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>

using TSpeechEngineFactory = std::function<std::unique_ptr<ISpeechEngine>()>;

// Tests of the whole program put an engine and an output of their own behind
// every speech thread the program makes (empty factories: espeak-ng and the
// chosen sound output again).
void SetSpeechFactoriesForTests(TSpeechEngineFactory Engine, TVoiceOutputFactory Output);

class TSpeakThread : public QThread {
    Q_OBJECT
public:
    // How long a push waits while the queue is full.
    static constexpr int kPushTimeoutMs = 250;
    // Starts at once. Without factories: espeak-ng and MakeVoiceOutput(). An
    // empty voice name: the thread asks its engine for the first voice of
    // ADefaultLanguage, takes it and says which by VoiceChosen; with none the
    // thread dies. Listing an engine's voices can take seconds, so it is done
    // there, never by the window that makes the thread.
    TSpeakThread(const QString &AOutputName, const QString &AVoiceName, int AVolume, int ARate,
                 TSpeechEngineFactory Engine = nullptr, TVoiceOutputFactory Output = nullptr,
                 const QString &ADefaultLanguage = QStringLiteral("de"));
    // Stops the thread (if the owner has not) and waits for it.
    ~TSpeakThread() override;

    // Each returns false when the command was dropped. Every text asked for
    // goes to the speech trace first (KV_SPEECH_TRACE), dropped or not.
    bool QueueSpeak(const QString &Text, bool Purge);
    // The presenter's key or click, for the speech trace (nothing is queued).
    void TraceInput() { FTrace.MarkInput(); }
    bool QueueSetOutput(const QString &Name);
    bool QueueSetVoice(const QString &Name);
    bool QueueSetRate(int Rate);
    bool QueueSetVolume(int Vol);

    // Tells the thread to stop; it ends within about 100 ms.
    void Stop();
    // Stop() and wait until it has ended.
    void StopAndWait();

    // The last values set (readable from any thread).
    QString OutputName() const;
    QString VoiceName() const;
    int Volume() const;
    int Rate() const;

    // The engine failed: the thread has ended and takes no commands.
    bool Dead() const { return FDead; }
    // Commands carried out and texts played to their end (tests wait on these).
    int Processed() const { return FProcessed; }
    int Finished() const { return FFinished; }
    // The speech trace is written (KV_SPEECH_TRACE named a file that opened).
    bool Tracing() const { return FTrace.Active(); }

signals:
    // Emitted from the speech thread when the engine failed (once).
    void Died(const QString &Message);
    // Emitted from the speech thread when it chose the voice itself (once).
    void VoiceChosen(const QString &Name);

protected:
    void run() override;

private:
    bool Push(const TSpeakCmd &Cmd);
    void Die(const QString &Message);

    TSpeakQueue FQueue{100};
    TSpeechTrace FTrace{TSpeechTrace::FileFromEnvironment()};
    const QString FDefaultLanguage;
    TSpeechEngineFactory FEngineFactory;
    TVoiceOutputFactory FOutputFactory;
    mutable QMutex FLock; // guards the four values below
    QString FOutputName, FVoiceName;
    int FVolume, FRate;
    std::atomic<bool> FStop{false};
    std::atomic<bool> FDead{false};
    std::atomic<int> FProcessed{0};
    std::atomic<int> FFinished{0};
};
