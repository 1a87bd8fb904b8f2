#pragma once
// Feeds captured audio as a WAV stream into the standard input of an
// external encoder (lame, oggenc, ...). The program and its arguments are
// passed as a list: no shell sees them.

#include "platform/audio/audiosink.h"

#include <QProcess>
#include <QStringList>
#include <functional>
#include <vector>

class TEncoderPipeSink : public IAudioSink {
public:
    TEncoderPipeSink(const QString &Program, const QStringList &Arguments, const QString &WorkingDir = QString());
    ~TEncoderPipeSink() override;
    bool Open(int Rate, int Channels) override;
    // The encoder stands once it has read the WAV header from its input: an
    // encoder that is slow to come up, or that never reads, is found here
    // rather than by the audio piling up in front of it. Where the system
    // cannot tell (no /proc), a running encoder counts as standing.
    bool AwaitReady(int TimeoutMs, const std::atomic<bool> *Cancel = nullptr) override;
    bool Write(const float *Frames, int Count) override;
    // Ends the encoder's input and waits (up to TimeoutMs) until it exits.
    bool Close() override;
    bool Alive() const override;
    QString Error() const override { return FError; }
    // The encoder process is waited for on Thread (it has no parent).
    void MoveToThread(QThread *Thread) override { FProc.moveToThread(Thread); }
    int TimeoutMs = 30000;
    // Above 0: Write waits while more than this many bytes wait for the
    // encoder (a file fed faster than real time); 0: no bound.
    qint64 MaxBacklog = 0;
    // Set (may be null): Write and Close give up within a slice, the
    // encoder is ended and the sink fails (a trim given up as the program ends).
    const std::atomic<bool> *Cancel = nullptr;

private:
    // Ends the encoder at once: it has not been given anything worth keeping.
    void Abandon(const QString &Error);
    // Waits up to TimeoutMs for the pipe to take its backlog, or for the
    // encoder to exit; false on a cancel or when the time ran out.
    bool WaitWritten();
    bool WaitFinished();
    // Calls Over with the time of a slice until it says the wait is over
    // (true) or TimeoutMs have passed or a cancel came (false).
    bool WaitSliced(const std::function<bool(int Ms)> &Over);
    bool Cancelled();
    static constexpr int SliceMs = 50;

    QString FProgram;
    QStringList FArgs;
    QString FDir;
    QProcess FProc;
    QString FError;
    int FChannels = 0;
    bool FOpen = false;
    std::vector<char> FBuf;
};
