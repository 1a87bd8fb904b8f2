#include "dirlister.h"
#include "core/threadwait.h"

#include "bgsession.h"
#include "core/log.h"
#include "core/netpool.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMutex>
#include <QPointer>
#include <QThread>
#include <atomic>

namespace {
bool SameServer(const TFileServerSettings &A, const TFileServerSettings &B) {
    return A.Mode == B.Mode && A.Host == B.Host && A.Port == B.Port && A.User == B.User &&
           A.Password == B.Password && A.FTPS == B.FTPS && A.FTPRoot == B.FTPRoot && A.FTPInitial == B.FTPInitial &&
           A.KnownHostsFile == B.KnownHostsFile && A.Roots.size() == B.Roots.size();
}
} // namespace

namespace {
// The end of the lister waits this long for a listing in hand; its session
// gives up within about a second of the stop.
constexpr int StopWaitMs = 3000;
} // namespace

struct TDirLister::TWorker {
    QThread Thread;
    // Set at the lister's end: the session gives up what it waits for, and
    // no listing starts or is tried again.
    std::atomic<bool> Stop{false};
    QObject *Home = nullptr; // lives on Thread; requests are queued to it
    // Only the worker thread touches these two.
    TBgSession Session;
    TFileServerSettings Open;
    QElapsedTimer LastUse; // a session idle for long is likely closed by the server
    QMutex GateLock;
    std::function<void()> Gate;

    bool Ensure(const TFileServerSettings &S) {
        const bool fresh = LastUse.isValid() && LastUse.elapsed() < 60000;
        LastUse.start();
        if (Session.IsOpen() && SameServer(Open, S) &&
            (S.Mode == fmLocal || (fresh && Session.Session && Session.Session->IsConnected())))
            return true;
        BgClose(Session);
        Open = S;
        TFileServerSettings s = S;
        s.Cancelled = [this, Asked = S.Cancelled] { return Stop.load() || (Asked && Asked()); };
        return BgOpen(Session, s);
    }

    TLoadDirResult Run(const TDirRequest &R) {
        std::function<void()> gate;
        {
            QMutexLocker l(&GateLock);
            gate = Gate;
        }
        if (gate)
            gate();
        TLoadDirResult out;
        for (int attempt = 0; attempt < 2 && !Stop.load(); ++attempt) {
            if (!Ensure(R.Settings))
                return FinishPanelListing(out, R.Panel);
            IFileSession &s = *Session.Session;
            QString dir = R.Dir;
            if (IsFtpMode(R.Settings.Mode)) {
                // This session's working directory is not the main session's:
                // relative names start from the panel's folder.
                if (!dir.startsWith(QLatin1Char('/')) && !R.PanelDir.isEmpty())
                    s.ChangeDir(R.PanelDir);
                else if (dir.isEmpty())
                    s.ChangeDir(R.Settings.FTPInitial.isEmpty() ? QStringLiteral("/") : R.Settings.FTPInitial);
            }
            out = ListPanelDir(s, R.Settings, dir, R.Panel, R.PanelDir);
            // A connection that dropped between listings is opened once more.
            if (out.Ok || R.Settings.Mode == fmLocal || attempt > 0 || (s.IsConnected() && !s.LastFailureDropped()))
                break;
            BgClose(Session);
        }
        return out;
    }
};

TDirLister::TDirLister() : FWorker(std::make_unique<TWorker>()) {
    FWorker->Thread.setObjectName(QStringLiteral("DirLister"));
    FWorker->Home = new QObject;
    FWorker->Home->moveToThread(&FWorker->Thread);
    QObject::connect(&FWorker->Thread, &QThread::finished, FWorker->Home, &QObject::deleteLater);
    FWorker->Thread.start();
}

TDirLister::~TDirLister() {
    TWorker *w = FWorker.get();
    w->Stop = true;
    QMetaObject::invokeMethod(w->Home, [w] { BgClose(w->Session); }, Qt::QueuedConnection);
    w->Thread.quit();
    {
        TWindowWaitAllowed allowed("DirListerEnd");
        if (WaitThreadEnd(w->Thread, "TDirLister::~TDirLister", QDeadlineTimer(EndBound(StopWaitMs))))
            return;
    }
    // A session that does not give up (a call that asks for no cancel) is
    // left to end on its own; its answer finds no context and is dropped.
    WriteLog(false, QStringLiteral("DirLister"), QStringLiteral("~TDirLister"),
             QStringLiteral("listing still running, left to end on its own"));
    FWorker.release();
    if (QCoreApplication *app = QCoreApplication::instance())
        QObject::connect(
            &w->Thread, &QThread::finished, app,
            [w] {
                {
                    // It has finished: a join, not a wait on a peer.
                    TWindowWaitAllowed allowed("ThreadReaped");
                    WaitThreadEnd(w->Thread, "TDirLister::~TDirLister");
                }
                delete w;
            },
            Qt::QueuedConnection);
}

void TDirLister::List(const TDirRequest &Request, QObject *Context, TDone Done) {
    TWorker *w = FWorker.get();
    QPointer<QObject> ctx = Context;
    QMetaObject::invokeMethod(
        w->Home,
        [w, Request, ctx, Done = std::move(Done)] {
            const TLoadDirResult r = w->Run(Request);
            if (!ctx)
                return;
            QMetaObject::invokeMethod(
                ctx.data(),
                [r, Done] {
                    if (Done)
                        Done(r);
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void TDirLister::SetGateForTests(std::function<void()> Gate) {
    QMutexLocker l(&FWorker->GateLock);
    FWorker->Gate = std::move(Gate);
}
