/*
 * Feeds jobs to the event queue of a worker object, so that one thread makes and uses the
 * connection, job after job. The jobs capture the state, the flag and the counter as shared
 * pointers and not the link itself, so these outlive a link destroyed while a statement still
 * runs. Settings and the asked profile cross threads under the lock, the flag and the counter as
 * atomics. Connect and Run count a request up when called and down when its answer is delivered;
 * Disconnect and RunAndWait are not counted.
 */
#include "trackdblink.h"
#include "core/threadwait.h"

#include "core/log.h"
#include "core/netpool.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutex>
#include <QPointer>
#include <QSemaphore>
#include <QThread>

namespace {
const QString Unit = QStringLiteral("TrackDbLink");
// How long the program's end waits for a statement that still runs.
constexpr int EndWaitMs = 1500;
} // namespace

struct TTrackDbLink::TState {
    // Link's thread only.
    std::unique_ptr<TDBConnection> Conn;
    // Makes the connection on first use, so that it is created on the link's thread. Call it only
    // from a posted job.
    TDBConnection &Connection() {
        if (!Conn)
            Conn = std::make_unique<TDBConnection>();
        return *Conn;
    }
    // Both threads.
    mutable QMutex Lock;
    TDBSettings Settings;
    TDBProfile Asked; // the profile of the connect on its way or made
};

TTrackDbLink::TTrackDbLink() : FState(std::make_shared<TState>()) {
    FThread = new QThread();
    FThread->setObjectName(QStringLiteral("TrackDb"));
    FWorker = new QObject();
    FWorker->moveToThread(FThread);
    QObject::connect(FThread, &QThread::finished, FWorker, &QObject::deleteLater);
    FThread->start();
}

TTrackDbLink::~TTrackDbLink() {
    // The connection is closed and freed on the thread that made it.
    Post([state = FState] { state->Conn.reset(); });
    FThread->quit();
    TWindowWaitAllowed allowed("TrackDbEnd");
    // Destroying a QThread that still runs aborts the program, so it is deleted here only once it
    // has ended.
    if (WaitThreadEnd(*FThread, "TTrackDbLink::~TTrackDbLink", QDeadlineTimer(EndBound(EndWaitMs)))) {
        delete FThread;
        return;
    }
    // A statement still waits on a stalled server: the thread ends on its own
    // once it gives up, and frees itself then.
    WriteLog(false, Unit, QStringLiteral("End"), QStringLiteral("a statement still waits; not waited for"));
    QObject::connect(FThread, &QThread::finished, FThread, &QObject::deleteLater);
}

TDBSettings TTrackDbLink::Settings() const {
    QMutexLocker l(&FState->Lock);
    return FState->Settings;
}

TDBProfile TTrackDbLink::Asked() const {
    QMutexLocker l(&FState->Lock);
    return FState->Asked;
}

void TTrackDbLink::Post(std::function<void()> Job) {
    // Queued even when called from the link's own thread, so a job never starts inside another
    // one.
    QMetaObject::invokeMethod(FWorker, std::move(Job), Qt::QueuedConnection);
}

namespace {
// Hands Fn to the window's thread; Fn runs only while Context lives (when
// one was given), Always runs in any case (the count of open requests).
void Answer(const QPointer<QObject> &ctx, bool hasContext, std::function<void()> Always, std::function<void()> Fn) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [ctx, hasContext, Always = std::move(Always), Fn = std::move(Fn)] {
            // Runs first, so Pending() no longer counts this request when Fn looks at it.
            Always();
            // A null ctx alone could mean that no receiver was given or that it has died;
            // hasContext tells the two apart.
            if ((hasContext && !ctx) || !Fn)
                return;
            Fn();
        },
        Qt::QueuedConnection);
}
} // namespace

void TTrackDbLink::Connect(const TDBProfile &Profile, QObject *Context,
                           std::function<void(const TDBConnectAnswer &)> Done) {
    {
        QMutexLocker l(&FState->Lock);
        FState->Settings = {};
        FState->Asked = Profile;
    }
    FConnected->store(false);
    // Counted before the job is posted, so the answer's decrement cannot come first.
    ++*FPending;
    QPointer<QObject> ctx(Context);
    Post([state = FState, connected = FConnected, pending = FPending, Profile, ctx, hasContext = Context != nullptr,
          Done = std::move(Done)] {
        TDBConnection &c = state->Connection();
        QString lib = Profile.SqlLib;
        const TDBConnectResult r =
            DBConnectProfile(c, Profile.Host, Profile.Port, Profile.Database, Profile.User, Profile.Password, lib);
        {
            // Locked only after the connect has returned, so Settings() and Asked() do not wait on
            // a slow server.
            QMutexLocker l(&state->Lock);
            state->Settings = c.Settings();
        }
        connected->store(r.Connected);
        const TDBConnectAnswer a{r.Connected, r.SqlLibChanged, lib};
        Answer(ctx, hasContext, [pending] { --*pending; }, [a, Done] {
            if (Done)
                Done(a);
        });
    });
}

void TTrackDbLink::Disconnect() {
    {
        QMutexLocker l(&FState->Lock);
        FState->Settings = {};
        FState->Asked = {};
    }
    FConnected->store(false);
    Post([state = FState, connected = FConnected] {
        if (state->Conn)
            DBDisconnect(*state->Conn);
        // Cleared again because a connect queued earlier may have set the flag after the caller
        // cleared it.
        connected->store(false);
    });
}

void TTrackDbLink::Run(std::function<void(TDBConnection *, const QString &)> Work, QObject *Context,
                       std::function<void()> Done) {
    ++*FPending;
    QPointer<QObject> ctx(Context);
    Post([state = FState, connected = FConnected, pending = FPending, Work = std::move(Work), ctx,
          hasContext = Context != nullptr, Done = std::move(Done)] {
        TDBConnection *db = nullptr;
        QString why;
        // Without a connection or a server name Work still runs, with a null db and an empty
        // reason.
        if (state->Conn && !state->Conn->Param(QStringLiteral("Server")).trimmed().isEmpty()) {
            const bool up = DBEnsureConnected(*state->Conn);
            connected->store(up);
            if (up)
                db = state->Conn.get();
            else
                why = state->Conn->LastError();
        }
        // An exception must not escape into the thread's event loop. Once it is logged here, the
        // answer below still goes out, so the count drops and Done runs.
        try {
            if (Work)
                Work(db, why);
        } catch (const std::exception &E) {
            WriteLog(false, Unit, QStringLiteral("Run"), QString::fromUtf8(E.what()));
        }
        Answer(ctx, hasContext, [pending] { --*pending; }, Done);
    });
}

void TTrackDbLink::RunAndWait(const std::function<void(TDBConnection &)> &Work) {
    QSemaphore done;
    // Work and done are captured by reference and belong to the waiting caller, so the release
    // must stay the job's last step. Not to be called from a job of the link, whose thread would
    // then wait for itself.
    Post([state = FState, connected = FConnected, &Work, &done] {
        TDBConnection &c = state->Connection();
        Work(c);
        {
            // Work may have opened, changed or closed the connection, so the settings and the flag
            // are taken from it afresh.
            QMutexLocker l(&state->Lock);
            state->Settings = c.Settings();
        }
        connected->store(c.IsOpen());
        done.release();
    });
    WaitSemaphore(done, "TTrackDbLink::RunAndWait");
}
