#pragma once
// A record of every text the voice guide is asked to speak, one line each,
// so that a test of the real program reads what a presenter would hear, also
// where no sound can be played. Off unless the environment variable
// KV_SPEECH_TRACE names a file; the lines are appended to it.
//   "+ text"  queued behind what is being spoken
//   "! text"  cuts off what is being spoken and what waits
//   "# key"   the presenter's key or click came in (only when the variable
//             KV_SPEECH_TRACE_KEYS is set: a test reads what one key said)
// With KV_SPEECH_TRACE_TIMES set, each line starts with "@<ms> " (the
// clock's milliseconds since the epoch): a test measures how soon after a
// key a line came, as the program saw it, whatever the load of the machine.

#include <QFile>
#include <QMutex>
#include <QString>

class TSpeechTrace {
public:
    // The file named by KV_SPEECH_TRACE ("" : no trace).
    static QString FileFromEnvironment();
    explicit TSpeechTrace(const QString &FileName);
    bool Active() const { return FActive; }
    // Any thread may call it; each line reaches the file at once.
    void Add(const QString &Text, bool Purge);
    // The presenter's key or click (written only with KV_SPEECH_TRACE_KEYS).
    void MarkInput();

private:
    QMutex FLock;
    QFile FFile;
    bool FActive = false;
    bool FKeys = false;
    bool FTimes = false;
    QByteArray Stamp() const;
};
