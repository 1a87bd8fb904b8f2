// The watchdog on the window's thread and the guard on calls that wait on a
// peer: a stall over the bound is logged with the marked call that held the
// thread (or the thread's stack), and a marked call on the window's thread
// trips the guard unless a listed exception covers it.

#include "core/threadwait.h"
#include "core/threadwatch.h"
#include "support/testsupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QSemaphore>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

namespace {
// Holds the window's thread, as a call that waits on a peer does.
void Hold(int Ms) { std::this_thread::sleep_for(std::chrono::milliseconds(Ms)); }

bool PumpUntil(const std::function<bool()> &Done, int Ms) {
    QDeadlineTimer dl(Ms);
    while (!Done() && !dl.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return Done();
}
} // namespace

TEST(ThreadWatch, StallsAreLoggedWithTheCallThatHeldTheWindowThread) {
    TProgramDir pd;
    const QString trace = pd.File("stalls.txt");
    qputenv("KV_STALL_TRACE", trace.toLocal8Bit());
    StartWatchdog(300);
    auto traced = [&] {
        QFile f(trace);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    // The heartbeat runs once the event loop does.
    PumpUntil([] { return false; }, 300);
    {
        TBlockingCall mark("TestPeerCall");
        Hold(900);
    }
    EXPECT_TRUE(PumpUntil([&] { return traced().contains(QStringLiteral("TestPeerCall")); }, 5000)) << traced().toStdString();
    // Unmarked: the thread's stack says where it was.
    Hold(900);
    EXPECT_TRUE(PumpUntil([&] { return traced().count(QStringLiteral("STALL ")) >= 2; }, 5000)) << traced().toStdString();
    EXPECT_TRUE(traced().contains(QStringLiteral("stack: "))) << traced().toStdString();
    StopWatchdog();
    qunsetenv("KV_STALL_TRACE");
    const QString log = pd.ReadText("Kalvora.log");
    EXPECT_TRUE(log.contains(QStringLiteral("Watchdog.Stall"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("TestPeerCall"))) << log.toStdString();
}

TEST(ThreadWatch, GuardTripsOnTheWindowThreadOutsideTheListedExceptions) {
    TGuardProbe probe;
    QStringList &tripped = probe.Tripped;
    struct TCase {
        const char *Name;
        bool Guard;
        bool Worker;
        const char *Allowed; // an exception around the call (nullptr: none)
        bool Trips;
    };
    const TCase cases[] = {
        {"guard off", false, false, nullptr, false},
        {"on the window's thread", true, false, nullptr, true},
        {"on a worker", true, true, nullptr, false},
        {"inside a listed exception", true, false, "SelfUpdateCheck", false},
        {"inside an exception not listed", true, false, "SomethingElse", true},
    };
    for (const TCase &c : cases) {
        tripped.clear();
        SetThreadGuard(c.Guard);
        auto call = [&c] {
            std::unique_ptr<TWindowWaitAllowed> allowed;
            if (c.Allowed)
                allowed = std::make_unique<TWindowWaitAllowed>(c.Allowed);
            TBlockingCall mark("TestPeerCall");
        };
        if (c.Worker) {
            std::thread t(call);
            t.join();
        } else {
            call();
        }
        EXPECT_EQ(!tripped.isEmpty(), c.Trips) << c.Name << ": " << tripped.join(QStringLiteral("; ")).toStdString();
    }
    EXPECT_TRUE(WindowWaitExceptions().contains(QStringLiteral("SelfUpdateCheck")));
}

// A wait on another thread is seen by the guard as a call that waits on a
// peer: that thread may be waiting on one. Each form of the helper trips on
// the window's thread and not on a worker; a listed exception covers it.
TEST(ThreadWatch, WaitsOnOtherThreadsTripTheGuardOnTheWindowThread) {
    TGuardProbe probe;
    using TWait = std::function<void()>;
    const std::vector<std::pair<const char *, TWait>> waits = {
        {"a join",
         [] {
             std::thread t([] {});
             JoinThread(t, "TestJoin");
         }},
        {"a thread's end",
         [] {
             QThread t;
             t.start();
             t.quit();
             WaitThreadEnd(t, "TestThreadEnd");
         }},
        {"a condition",
         [] {
             std::mutex m;
             std::condition_variable cv;
             std::unique_lock l(m);
             WaitConditionFor(cv, l, std::chrono::milliseconds(1), "TestCondition", [] { return true; });
         }},
        {"a future",
         [] {
             std::promise<int> p;
             p.set_value(1);
             auto f = p.get_future();
             WaitFuture(f, "TestFuture");
         }},
        {"a semaphore",
         [] {
             QSemaphore s(1);
             WaitSemaphore(s, "TestSemaphore", 10);
         }},
        {"a blocking queued call",
         [] {
             QThread t;
             t.start();
             auto *o = new QObject;
             o->moveToThread(&t);
             CallAndWait(o, [] {}, "TestQueuedCall");
             o->deleteLater(); // as the thread ends
             t.quit();
             t.wait();
         }},
    };
    for (const auto &[name, wait] : waits) {
        probe.Tripped.clear();
        wait();
        EXPECT_EQ(probe.Tripped.size(), 1) << name;
        probe.Tripped.clear();
        std::thread worker(wait);
        worker.join();
        EXPECT_TRUE(probe.Tripped.isEmpty()) << name;
        {
            TWindowWaitAllowed allowed("ThreadReaped");
            wait();
        }
        EXPECT_TRUE(probe.Tripped.isEmpty()) << name;
    }
}

// The watchdog watches from its start, before the event loop's first beat:
// a start that holds the window's thread (the main window being made) is
// reported too.
TEST(ThreadWatch, AStallBeforeTheEventLoopRunsIsReported) {
    TProgramDir pd;
    const QString trace = pd.File("stalls.txt");
    qputenv("KV_STALL_TRACE", trace.toLocal8Bit());
    StartWatchdog(300);
    {
        TBlockingCall mark("TestSlowStart");
        Hold(900);
    }
    auto traced = [&] {
        QFile f(trace);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    EXPECT_TRUE(PumpUntil([&] { return traced().contains(QStringLiteral("TestSlowStart")); }, 5000))
        << traced().toStdString();
    StopWatchdog();
    qunsetenv("KV_STALL_TRACE");
}
