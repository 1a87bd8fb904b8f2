#pragma once
// The worker of the listener-message polls: one thread of its own that keeps
// one background session to the file server between polls. The session is
// opened and used on that thread only (never on the window's thread), from
// the settings each poll carries; results go back to the context object's
// thread as values. Polls of an older generation are given up: a call that
// waits on a stalled server ends within about a second once its generation
// is retired or the poller stops.

#include "files/ftptypes.h"
#include "msgmove.h"

#include <QStringList>
#include <functional>
#include <memory>

class QObject;
class QThread;

struct TMsgPollResult {
    quint64 Gen = 0;
    bool Opened = false; // a session was there or could be opened
    bool Ok = false;     // the folder was listed
    bool Partial = false; // listed, but some names could not be read: a message may be missing from Files
    QStringList Files;
};

class TMsgPoller {
public:
    using TDone = std::function<void(const TMsgPollResult &)>;
    // Done runs on Context's thread, never after the poller is gone.
    TMsgPoller(QObject *Context, TDone Done);
    ~TMsgPoller();
    TMsgPoller(const TMsgPoller &) = delete;
    TMsgPoller &operator=(const TMsgPoller &) = delete;

    // Lists the files of Folder (opening the session first when
    // it is closed or belongs to an older generation).
    void Poll(quint64 Gen, const TFileServerSettings &Settings, const QString &Folder);
    // Moves a message with the same session, after the polls and moves
    // handed over before it. Done runs on Context's thread.
    using TMoveDone = std::function<void(const TMsgMoveResult &)>;
    void Move(quint64 Gen, const TFileServerSettings &Settings, const TMsgMoveJob &Job, TMoveDone Done);
    // Generations below Gen are over: their polls give up, their session is
    // closed before the next poll.
    void Retire(quint64 Gen);
    // Ends the worker: closes the session and joins the thread. False when
    // it did not end within WaitMs (it is then left to end on its own).
    bool Stop(int WaitMs);
    // Polls and moves handed to the worker whose result has not come back yet.
    int Pending() const;

private:
    struct TShared;
    void EnsureThread();
    // The worker's session for generation Gen, opened when closed or older.
    static bool EnsureSession(const std::shared_ptr<TShared> &Sh, quint64 Gen, const TFileServerSettings &Settings);
    std::shared_ptr<TShared> FShared;
    QThread *FThread = nullptr;
    QObject *FWorker = nullptr;
};
