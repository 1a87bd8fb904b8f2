#include "adminrun.h"

#include "admintools.h"
#include "core/log.h"
#include "core/texts/status.h"
#include "core/threadreaper.h"
#include "library/libraryservices.h"
#include "orphanform.h"

#include "core/threadwait.h"

#include <QCoreApplication>
#include <QMutex>
#include <QPointer>
#include <QTimer>
#include <QWaitCondition>
#include <atomic>
#include <thread>

struct TAdminChannel {
    std::atomic<bool> Stop{false};
    QMutex Lock;
    QWaitCondition Wake;
    struct TMsg {
        bool Closed = false;
        int Changes = 0;
        TOrphanWriteJob Job;
    };
    QList<TMsg> Inbox; // the review window's requests
    TAdminEnd End;
};

namespace {
const QString Unit = QStringLiteral("AdminTools");
constexpr int LingerMs = 2500;

// The run as the main thread sees it.
class TAdminRunObj : public QObject {
public:
    std::shared_ptr<TAdminChannel> C;
    IAdminHost *Host = nullptr;
    // The tool's thread, never waited for on the window's thread: once it
    // has reported its end or the run is stopped, the reaper joins it when
    // it has ended (a statement on a silent database holds it up to the
    // read time-out).
    std::thread Thread;
    std::shared_ptr<std::atomic<bool>> Finished = std::make_shared<std::atomic<bool>>(false);
    bool Running = false; // its thread has not reported its end
    QPointer<TOrphanForm> Form;
    QTimer Linger;
};

TAdminRunObj *gRun = nullptr; // main thread only

// Runs Fn on the main thread while the run of C is still the current one.
void PostMain(const std::shared_ptr<TAdminChannel> &C, std::function<void(TAdminRunObj &)> Fn) {
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(
        app,
        [C, Fn = std::move(Fn)] {
            if (gRun && gRun->C == C)
                Fn(*gRun);
        },
        Qt::QueuedConnection);
}

void Wake(TAdminChannel &C) {
    QMutexLocker l(&C.Lock);
    C.Wake.wakeAll();
}

void ClearRun() {
    TAdminRunObj *run = gRun;
    gRun = nullptr;
    AdminContinue = false;
    AdminRunning = false;
    if (run)
        run->deleteLater();
}

void OnFinished(TAdminRunObj *Run) {
    if (gRun != Run || !Run->Running)
        return;
    Run->Running = false;
    ReapThread(std::move(Run->Thread), Run->Finished); // it has returned from its body already
    if (Run->Form)
        Run->Form->ForceClose();
    TAdminEnd end;
    {
        QMutexLocker l(&Run->C->Lock);
        end = Run->C->End;
    }
    if (!end.FinMsg.isEmpty())
        StatusNew(end.FinMsg);
    Run->Host->AdminProgressHide();
    if (end.Linger && !end.FinMsg.isEmpty()) {
        // The window goes on; only the next tool waits until the text was heard.
        Run->Linger.setSingleShot(true);
        QObject::connect(&Run->Linger, &QTimer::timeout, Run, [Run] {
            if (gRun == Run)
                ClearRun();
        });
        Run->Linger.start(LingerMs);
    } else {
        ClearRun();
    }
}

class TReviewWriter : public IOrphanWriter {
public:
    explicit TReviewWriter(std::shared_ptr<TAdminChannel> C) : FC(std::move(C)) {}
    void Write(const TOrphanWriteJob &Job) override {
        TAdminChannel::TMsg m;
        m.Job = Job;
        Push(m);
    }
    void Closed(int Changes) override {
        TAdminChannel::TMsg m;
        m.Closed = true;
        m.Changes = Changes;
        Push(m);
    }
    void Stop() override {
        FC->Stop = true;
        Wake(*FC);
    }

private:
    void Push(const TAdminChannel::TMsg &M) {
        QMutexLocker l(&FC->Lock);
        FC->Inbox.append(M);
        FC->Wake.wakeAll();
    }
    std::shared_ptr<TAdminChannel> FC;
};
} // namespace

bool TAdminWorker::Continue() const { return AdminContinue.load() && !FC->Stop.load(); }

bool TAdminWorker::Stopping() const { return FC->Stop.load(); }

void TAdminWorker::Post(std::function<void(IAdminHost &)> Step) const {
    PostMain(FC, [Step = std::move(Step)](TAdminRunObj &R) { Step(*R.Host); });
}

bool TAdminWorker::Ask(std::function<bool()> Question) const {
    struct TAnswer {
        bool Done = false, Yes = false;
    };
    auto answer = std::make_shared<TAnswer>();
    const std::shared_ptr<TAdminChannel> c = FC;
    PostMain(c, [c, answer, Question = std::move(Question)](TAdminRunObj &) {
        const bool yes = Question();
        QMutexLocker l(&c->Lock);
        answer->Done = true;
        answer->Yes = yes;
        c->Wake.wakeAll();
    });
    QMutexLocker l(&c->Lock);
    while (!answer->Done && !c->Stop)
        WaitCondition(c->Wake, c->Lock, "TAdminWorker::Ask");
    return answer->Done && answer->Yes && !c->Stop;
}

int TAdminWorker::Review(const TOrphanReviewSetup &Setup, const TWriteFn &Write) const {
    const std::shared_ptr<TAdminChannel> c = FC;
    {
        QMutexLocker l(&c->Lock);
        c->Inbox.clear();
    }
    PostMain(c, [c, Setup](TAdminRunObj &R) {
        R.Host->AdminProgressHide();
        auto *f = new TOrphanForm(Setup, std::make_unique<TReviewWriter>(c), R.Host->AdminWindowParent());
        f->setAttribute(Qt::WA_DeleteOnClose);
        f->setWindowModality(Qt::ApplicationModal);
        R.Form = f;
        f->show();
    });
    for (;;) {
        TAdminChannel::TMsg m;
        {
            QMutexLocker l(&c->Lock);
            while (c->Inbox.isEmpty() && !c->Stop)
                WaitCondition(c->Wake, c->Lock, "TAdminWorker::Review");
            if (c->Stop)
                return 0;
            m = c->Inbox.takeFirst();
        }
        if (m.Closed)
            return m.Changes;
        const TOrphanWriteResult r = Write(m.Job, [c](int Done, int Total) {
            PostMain(c, [Done, Total](TAdminRunObj &R) {
                if (R.Form)
                    R.Form->WriteProgress(Done, Total);
            });
        });
        PostMain(c, [r](TAdminRunObj &R) {
            if (R.Form)
                R.Form->WriteDone(r);
        });
    }
}

void AdminRunStart(IAdminHost &Host, std::function<TAdminEnd(TAdminWorker &)> Body) {
    if (gRun) {
        // Never two: a run still in its closing pause ends now.
        AdminRunStop();
        AdminRunning = true;
        AdminContinue = true;
    }
    auto *run = new TAdminRunObj;
    run->C = std::make_shared<TAdminChannel>();
    run->Host = &Host;
    run->Running = true;
    gRun = run;
    const std::shared_ptr<TAdminChannel> c = run->C;
    run->Thread = std::thread([c, finished = run->Finished, Body = std::move(Body)] {
        {
            TAdminWorker w(c);
            TAdminEnd end;
            try {
                end = Body(w);
            } catch (const std::exception &e) {
                WriteLog(false, Unit, QStringLiteral("Worker"), QString::fromLocal8Bit(e.what()));
                end = TAdminEnd{QString(), false};
            }
            {
                QMutexLocker l(&c->Lock);
                c->End = end;
            }
            // The window takes the end while the run is still the current one.
            PostMain(c, [](TAdminRunObj &R) { OnFinished(&R); });
        }
        finished->store(true); // the last step: nothing of the run is touched after it
    });
}

void AdminRunStop() {
    TAdminRunObj *run = gRun;
    if (!run)
        return;
    run->C->Stop = true;
    AdminContinue = false;
    Wake(*run->C);
    if (run->Form)
        run->Form->ForceClose();
    if (run->Running) {
        // Not waited for: the tool sees the stop at its next check, which a
        // statement on a silent database holds back up to the read time-out.
        // It holds nothing of the window's side; its steps and its end are
        // dropped (they look for the run), and its thread is joined once it
        // has ended.
        if (!run->Finished->load())
            WriteLog(false, Unit, QStringLiteral("AdminRunStop"),
                     QStringLiteral("admin tool still running, left to end on its own"));
        ReapThread(std::move(run->Thread), run->Finished);
        run->Running = false;
    }
    run->Linger.stop();
    gRun = nullptr;
    AdminContinue = false;
    AdminRunning = false;
    delete run;
}

bool AdminRunThreadActive() { return gRun && gRun->Running; }
bool AdminRunExists() { return gRun != nullptr; }
