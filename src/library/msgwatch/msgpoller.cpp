/*
 * Runs folder listings and message moves one after another as queued calls on a worker object
 * living in its own thread. Each job holds a shared pointer to TShared, so a job stuck in a server
 * call can outlive the poller without losing its state. A job checks its generation, gets the
 * session through EnsureSession, works, and hands its result to Send, which posts it to the
 * context's thread.
 */
#include "msgpoller.h"

#include "core/log.h"
#include "core/threadwait.h"
#include "files/bgsession.h"

#include <QMetaObject>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <atomic>

struct TMsgPoller::TShared {
    // Main side: where results go (cleared when the poller goes).
    QMutex Lock;
    QPointer<QObject> Context;
    TDone Done;
    std::atomic<quint64> Latest{0};
    std::atomic<bool> Stopping{false};
    // Raised when a job is handed over and lowered in Send, even when the result is then dropped.
    std::atomic<int> Pending{0};
    // Worker side only.
    TBgSession Session;
    quint64 SessionGen = 0;

    // A job of the generation last passed to Retire still runs: after Retire(5), 4 is cancelled
    // and 5 is not.
    bool Cancelled(quint64 Gen) const { return Stopping.load() || Latest.load() > Gen; }
    void CloseSession() {
        if (Session.IsOpen())
            BgClose(Session);
    }
    void Deliver(const TMsgPollResult &R) {
        TDone done = Done;
        Send([done, R] { done(R); });
    }
    // Fn runs on the context's thread while the poller is there.
    void Send(std::function<void()> Fn) {
        // Held over both the test and the post, so Context cannot be cleared between them. Fn
        // itself runs later, without this lock.
        QMutexLocker l(&Lock);
        --Pending;
        if (!Context)
            return;
        QMetaObject::invokeMethod(Context.data(), std::move(Fn), Qt::QueuedConnection);
    }
};

TMsgPoller::TMsgPoller(QObject *Context, TDone Done) : FShared(std::make_shared<TShared>()) {
    FShared->Context = Context;
    FShared->Done = std::move(Done);
}

// May block the calling thread for up to five seconds. If Stop timed out, it has already cut off
// the old state, and the one cleared here is its replacement.
TMsgPoller::~TMsgPoller() {
    Stop(5000);
    QMutexLocker l(&FShared->Lock);
    FShared->Context = nullptr;
}

void TMsgPoller::EnsureThread() {
    if (FThread)
        return;
    // A Stop that ended in time leaves the flag set on this same state; without the reset every
    // later job would be cancelled.
    FShared->Stopping = false;
    FThread = new QThread();
    FThread->setObjectName(QStringLiteral("MsgWatchPoll"));
    FWorker = new QObject();
    FWorker->moveToThread(FThread);
    QObject::connect(FThread, &QThread::finished, FWorker, &QObject::deleteLater);
    FThread->start();
}

void TMsgPoller::Poll(quint64 Gen, const TFileServerSettings &Settings, const QString &Folder) {
    EnsureThread();
    ++FShared->Pending;
    std::shared_ptr<TShared> sh = FShared;
    QMetaObject::invokeMethod(
        FWorker,
        [sh, Gen, Settings, Folder] {
            TMsgPollResult r;
            r.Gen = Gen;
            if (sh->Cancelled(Gen) || !EnsureSession(sh, Gen, Settings)) {
                // A cancelled poll still delivers, with Opened false, so the count falls and the
                // caller hears of it.
                sh->Deliver(r);
                return;
            }
            r.Opened = true;
            const TListing listed = BgListWhole(sh->Session, Folder, &r.Files, false);
            r.Ok = listed != TListing::Failed;
            r.Partial = listed == TListing::Partial;
            if (!r.Ok) {
                r.Files.clear();
                // The next poll opens a new session.
                sh->CloseSession();
            }
            sh->Deliver(r);
        },
        Qt::QueuedConnection);
}

void TMsgPoller::Move(quint64 Gen, const TFileServerSettings &Settings, const TMsgMoveJob &Job, TMoveDone Done) {
    EnsureThread();
    ++FShared->Pending;
    std::shared_ptr<TShared> sh = FShared;
    QMetaObject::invokeMethod(
        FWorker,
        [sh, Gen, Settings, Job, Done] {
            TMsgMoveResult r;
            if (sh->Cancelled(Gen) || !EnsureSession(sh, Gen, Settings)) {
                r.Why = QStringLiteral("no session");
            } else {
                r = MsgMoveOnSession(sh->Session, Job);
                // A move refused over a live connection keeps the session, since a taken name says
                // nothing against it. Poll is stricter and closes after any failed listing.
                if (!r.Ok && !sh->Session.Session->IsConnected())
                    sh->CloseSession();
            }
            sh->Send([Done, r] { Done(r); });
        },
        Qt::QueuedConnection);
}

bool TMsgPoller::EnsureSession(const std::shared_ptr<TShared> &Sh, quint64 Gen, const TFileServerSettings &Settings) {
    // Another generation may carry other settings, so its session is not reused even if it still
    // works.
    if (Sh->Session.IsOpen() && Sh->SessionGen != Gen)
        Sh->CloseSession();
    if (Sh->Session.IsOpen())
        return true;
    TFileServerSettings s = Settings;
    // A server that stalls is given up once this generation is no longer wanted.
    s.Cancelled = [Sh, Gen] { return Sh->Cancelled(Gen); };
    Sh->SessionGen = Gen;
    return BgOpen(Sh->Session, s);
}

void TMsgPoller::Retire(quint64 Gen) {
    // Latest only rises: with 7 stored, Retire(5) changes nothing. A failed exchange reloads cur,
    // and the loop tests it again.
    quint64 cur = FShared->Latest.load();
    while (cur < Gen && !FShared->Latest.compare_exchange_weak(cur, Gen)) {
    }
}

int TMsgPoller::Pending() const { return FShared->Pending.load(); }

bool TMsgPoller::Stop(int WaitMs) {
    if (!FThread)
        return true;
    // Set before the wait, so that a running server call can give up and queued jobs skip their
    // work.
    FShared->Stopping = true;
    std::shared_ptr<TShared> sh = FShared;
    // Queued, not called directly, because the session may be used on the worker's thread only.
    QMetaObject::invokeMethod(FWorker, [sh] { sh->CloseSession(); }, Qt::QueuedConnection);
    FThread->quit();
    bool ended = false;
    {
        TWindowWaitAllowed allowed("MsgPollerStop");
        ended = WaitThreadEnd(*FThread, "TMsgPoller::Stop", QDeadlineTimer(WaitMs));
    }
    if (ended) {
        delete FThread;
    } else {
        // Still inside a call to the server: it ends on its own (the worker
        // holds what it uses); the thread object goes when it has finished.
        WriteLog(false, QStringLiteral("MsgWatch"), QStringLiteral("Stop"),
                 QStringLiteral("poll still running, left to end on its own"));
        QObject::connect(FThread, &QThread::finished, FThread, &QObject::deleteLater);
        // Its late result is dropped, and a new worker gets a state of its own.
        auto fresh = std::make_shared<TShared>();
        {
            QMutexLocker l(&FShared->Lock);
            fresh->Context = FShared->Context;
            fresh->Done = FShared->Done;
            FShared->Context = nullptr;
        }
        // The old state keeps Stopping set. Were it shared, the next EnsureThread would clear the
        // flag and let the abandoned worker carry on with its jobs. Pending starts again at 0.
        FShared = fresh;
    }
    // A null FThread lets the next Poll or Move start a new worker, and makes a second Stop return
    // true at once.
    FThread = nullptr;
    FWorker = nullptr;
    return ended;
}
