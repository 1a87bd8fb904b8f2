#include "threadwatch.h"

#include "core/log.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <execinfo.h>
#include <mutex>
#include <pthread.h>
#include <thread>

namespace {

// The waits the window's thread may still make, each bounded and each named
// where it happens (TWindowWaitAllowed). Nothing else on the window's thread
// may wait on a peer; a new entry needs its bound.
const char *const AllowedOnWindowThread[] = {
    // The self-update check at start, before the window is shown: given up
    // after 4 s (see SelfUpdateCheck).
    "SelfUpdateCheck",
    // Waits on the program's own threads (core/threadwait.h), each with its
    // bound or why it is short:
    // the API server made and ended on its own threads (local work only);
    "ApiServerStartStop",
    // a stopped admin tool: 3 s, then left to end on its own;
    "AdminRunEnd",
    // an audio device opened or closed on a thread of its own: 100 ms,
    // then left to open or close there (TDeviceThread);
    "AudioDevice",
    // a file server's listing ended: 3 s, then left to end on its own;
    "DirListerEnd",
    // the network pool drained at the end: the end's budget, with every
    // transport giving up at once (NetAborting);
    "NetPoolDrain",
    // a pad's light sent to the controller: the send's 200 ms;
    "MidiSend",
    // the message poller's end: the caller's bound;
    "MsgPollerStop",
    // a recording's encoder start given up or stopped: 100 ms, then left
    // to end on its worker;
    "RecorderStart",
    // a take finished for the close or stopped at the end: the close's own
    // bound, or StopForEndMs within the end's budget;
    "RecorderFinish",
    // the pending takes' list's last change at the recorder's end: what the
    // end's budget leaves, then left to end on its own;
    "RecorderListEnd",
    // the voice's end, after its current piece;
    "SpeechEnd",
    // the speech engine's voices, listed once a run from its own voice files
    // when the voice page shows them before the speech thread did (local
    // files only, about a second on a cold disk);
    "SpeechVoiceList",
    // room in the voice's queue: the push's own time-out;
    "SpeechQueueRoom",
    // the voice taking a changed output, voice, rate or volume: 1 s;
    "SpeechSettingsTaken",
    // a tag tool's thread, joined once it has posted its answer or been
    // aborted (its call gives up within a second);
    "TagToolJobEnd",
    // a handed-over thread, joined only once it has finished;
    "ThreadReaped",
    // the track database's end: 1.5 s, then left to end on its own.
    "TrackDbEnd",
};

const QString Unit = QStringLiteral("Watchdog");

// The marked calls now running on the window's thread, innermost last.
constexpr int MaxDepth = 8;
std::array<std::atomic<const char *>, MaxDepth> gRoutines{};
std::atomic<int> gDepth{0};
// The exception in force on the window's thread (window's thread only).
const char *gAllowed = nullptr;

std::atomic<bool> gGuard{false};
std::mutex gHandlerLock;
std::function<void(const QString &)> gHandler;

qint64 NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool Listed(const char *Name) {
    for (const char *n : AllowedOnWindowThread)
        if (std::strcmp(n, Name) == 0)
            return true;
    return false;
}

// Where a tripping call came from (the caller's own stack).
QString CallerStack() {
    void *frames[24];
    const int n = backtrace(frames, 24);
    char **syms = backtrace_symbols(frames, n);
    if (!syms)
        return QString();
    QStringList out;
    for (int i = 3; i < n && out.size() < 12; ++i)
        out << QString::fromLocal8Bit(syms[i]);
    std::free(syms);
    return out.join(QStringLiteral(" < "));
}

void Trip(const QString &Text) {
    const QString Message = Text + QStringLiteral(" (at ") + CallerStack() + QLatin1Char(')');
    std::function<void(const QString &)> h;
    {
        std::lock_guard l(gHandlerLock);
        h = gHandler;
    }
    if (h) {
        h(Message);
        return;
    }
    WriteLog(false, Unit, QStringLiteral("Guard"), Message);
    std::fprintf(stderr, "Kalvora: %s\n", Message.toUtf8().constData());
    std::fflush(stderr);
    std::abort();
}

// ---- the watchdog ------------------------------------------------------------

constexpr int BeatMs = 100;
std::atomic<qint64> gBeat{0};
pthread_t gWindowThread{};

// The stack of the window's thread, taken by a signal to it.
constexpr int StackSignalOffset = 5;
constexpr int MaxFrames = 48;
void *gStack[MaxFrames];
std::atomic<int> gStackDepth{0};
std::atomic<bool> gStackReady{false};

void OnStackSignal(int) {
    gStackDepth.store(backtrace(gStack, MaxFrames));
    gStackReady.store(true);
}

class TWatcher {
public:
    explicit TWatcher(int StallMs) : FStallMs(StallMs) {
        FTrace = qEnvironmentVariable("KV_STALL_TRACE");
        // The stack costs a signal to the window's thread, which breaks a
        // wait some libraries do not take up again: only where it is read
        // (test runs).
        FStacks = !FTrace.isEmpty() || ThreadGuardOn();
        if (FStacks) {
            void *warm[2];
            backtrace(warm, 2); // the first call loads its library: never inside the signal
            struct sigaction sa {};
            sa.sa_handler = OnStackSignal;
            sa.sa_flags = SA_RESTART;
            sigemptyset(&sa.sa_mask);
            sigaction(SIGRTMIN + StackSignalOffset, &sa, nullptr);
        }
        FThread = std::thread([this] { Run(); });
    }
    ~TWatcher() {
        {
            std::lock_guard l(FLock);
            FStop = true;
        }
        FWake.notify_all();
        FThread.join();
    }

private:
    void Run() {
        qint64 stallBeat = 0;
        QStringList names;
        bool longSaid = false;
        std::unique_lock l(FLock);
        while (!FStop) {
            FWake.wait_for(l, std::chrono::milliseconds(50));
            if (FStop)
                break;
            const qint64 beat = gBeat.load();
            if (beat == 0)
                continue;
            const qint64 lag = NowMs() - beat;
            if (stallBeat == 0) {
                if (lag <= FStallMs + BeatMs)
                    continue;
                stallBeat = beat;
                names.clear();
                longSaid = false;
            }
            if (beat != stallBeat) {
                const qint64 ms = beat - stallBeat - BeatMs;
                stallBeat = 0;
                if (ms > FStallMs) {
                    l.unlock();
                    Report(ms, names, false);
                    l.lock();
                }
                continue;
            }
            // Nothing is held while the window's thread is asked for its stack.
            l.unlock();
            Collect(names);
            if (lag > 10 * FStallMs && !longSaid) {
                longSaid = true;
                Report(lag, names, true);
            }
            l.lock();
        }
    }

    void Collect(QStringList &Names) {
        const int depth = std::min(gDepth.load(), MaxDepth);
        for (int i = 0; i < depth; ++i)
            if (const char *r = gRoutines[size_t(i)].load()) {
                const QString n = QString::fromLatin1(r);
                if (!Names.contains(n))
                    Names << n;
            }
        if (!Names.isEmpty() || !FStacks)
            return;
        gStackReady = false;
        pthread_kill(gWindowThread, SIGRTMIN + StackSignalOffset);
        for (int i = 0; i < 40 && !gStackReady.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (!gStackReady.load())
            return;
        char **syms = backtrace_symbols(gStack, gStackDepth.load());
        if (!syms)
            return;
        QStringList frames;
        // The first frames are the signal's own.
        for (int i = 2; i < gStackDepth.load() && frames.size() < 16; ++i)
            frames << QString::fromLocal8Bit(syms[i]);
        std::free(syms);
        Names << QStringLiteral("stack: ") + frames.join(QStringLiteral(" < "));
    }

    void Report(qint64 Ms, const QStringList &Names, bool Ongoing) {
        const QString in = Names.isEmpty() ? QStringLiteral("(no marked call)") : Names.join(QStringLiteral(" > "));
        WriteLog(false, Unit, QStringLiteral("Stall"),
                 (Ongoing ? QStringLiteral("the window's thread has been held for %1 ms")
                          : QStringLiteral("the window's thread was held for %1 ms"))
                     .arg(Ms),
                 in);
        if (FTrace.isEmpty())
            return;
        QFile f(FTrace);
        if (f.open(QIODevice::Append | QIODevice::Text))
            f.write(QStringLiteral("STALL %1%2 %3\n").arg(Ms).arg(Ongoing ? QStringLiteral("+") : QString(), in).toUtf8());
    }

    int FStallMs;
    QString FTrace;
    bool FStacks = false;
    std::mutex FLock;
    std::condition_variable FWake;
    bool FStop = false;
    std::thread FThread;
};

std::unique_ptr<TWatcher> gWatcher;

} // namespace

bool OnWindowThread() {
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

TBlockingCall::TBlockingCall(const char *Routine) {
    if (!OnWindowThread())
        return;
    FMain = true;
    const int d = gDepth.load();
    if (d < MaxDepth)
        gRoutines[size_t(d)].store(Routine);
    gDepth.store(d + 1);
    if (gGuard.load() && !gAllowed)
        Trip(QStringLiteral("%1 waits on a peer on the window's thread").arg(QLatin1String(Routine)));
}

TBlockingCall::~TBlockingCall() {
    if (!FMain)
        return;
    const int d = gDepth.load() - 1;
    if (d >= 0 && d < MaxDepth)
        gRoutines[size_t(d)].store(nullptr);
    gDepth.store(std::max(d, 0));
}

TWindowWaitAllowed::TWindowWaitAllowed(const char *Name) {
    if (!OnWindowThread())
        return;
    FMain = true;
    FPrev = gAllowed;
    gAllowed = Name;
    if (!Listed(Name) && gGuard.load())
        Trip(QStringLiteral("%1 is not on the list of waits allowed on the window's thread").arg(QLatin1String(Name)));
}

TWindowWaitAllowed::~TWindowWaitAllowed() {
    if (FMain)
        gAllowed = FPrev;
}

QStringList WindowWaitExceptions() {
    QStringList out;
    for (const char *n : AllowedOnWindowThread)
        out << QString::fromLatin1(n);
    return out;
}

void SetThreadGuard(bool On) { gGuard.store(On); }

bool ThreadGuardOn() { return gGuard.load(); }

void SetThreadGuardHandler(std::function<void(const QString &)> Handler) {
    std::lock_guard l(gHandlerLock);
    gHandler = std::move(Handler);
}

void StartWatchdog(int StallMs) {
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || gWatcher || !OnWindowThread())
        return;
    gWindowThread = pthread_self();
    // Watched from now, not only from the event loop's first beat: what the
    // thread does before (the start) counts as well.
    gBeat.store(NowMs());
    auto *beat = new QTimer(app);
    beat->setTimerType(Qt::PreciseTimer);
    QObject::connect(beat, &QTimer::timeout, app, [] { gBeat.store(NowMs()); });
    beat->start(BeatMs);
    gWatcher = std::make_unique<TWatcher>(StallMs);
}

void StopWatchdog() {
    gWatcher.reset();
    gBeat.store(0);
}
