/*
 * Keeps a separate pool of up to eight threads and the process-wide state that the program's end
 * works with: an abort flag, a time budget and a mark for closed answers. The flags stop nothing
 * by themselves; running work has to ask NetAborting and AnswersClosed. DrainNetPool joins the
 * parts by raising the abort flag while it waits for the pool.
 */
#include "netpool.h"

#include "threadwait.h"
#include "threadwatch.h"

#include <QDeadlineTimer>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <mutex>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {
std::atomic<bool> gAborting{false};
std::atomic<bool> gAnswersClosed{false};
// The deadline is no atomic like the two flags, so every access to gBudget takes this lock.
std::mutex gBudgetLock;
QDeadlineTimer gBudget(QDeadlineTimer::Forever);
} // namespace

QThreadPool &TNetPool::Pool() {
    // Made on first use and never destroyed: it must outlive every window and
    // never make the program's exit wait for a peer.
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setObjectName(QStringLiteral("NetPool"));
        p->setMaxThreadCount(8);
        p->setExpiryTimeout(30000);
        return p;
    }();
    return *pool;
}

bool TNetPool::Idle(int WaitMs) { return WaitPoolDone(Pool(), WaitMs, "NetPoolIdle"); }

int TNetPool::Active() { return Pool().activeThreadCount(); }

int TNetPool::Size() { return Pool().maxThreadCount(); }

bool NetAborting() { return gAborting.load(std::memory_order_relaxed); }

void SetNetAborting(bool On) { gAborting.store(On, std::memory_order_relaxed); }

bool DrainNetPool(int WaitMs) {
    const bool was = NetAborting();
    SetNetAborting(true);
    // The end's own bounded wait: every transport gives up at once now.
    TWindowWaitAllowed allowed("NetPoolDrain");
    const bool idle = TNetPool::Idle(WaitMs);
    // Restores the earlier value instead of false, so a drain during the close does not cancel the
    // abort already set.
    SetNetAborting(was);
    return idle;
}

void StartEndBudget(int TotalMs) {
    std::lock_guard lock(gBudgetLock);
    gBudget = TotalMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(TotalMs);
}

int EndBound(int OwnMs) {
    std::lock_guard lock(gBudgetLock);
    // Needs its own branch: remainingTime gives -1 for a deadline without end, and the clamp would
    // make that 0.
    if (gBudget.isForever())
        return OwnMs;
    // With 1200 ms left, a wait of 5000 becomes 1200 and one of 300 stays. qMax keeps the upper
    // limit from falling below 0, which std::clamp does not allow.
    return int(std::clamp<qint64>(gBudget.remainingTime(), 0, qMax(0, OwnMs)));
}

void CloseAnswers() { gAnswersClosed.store(true); }

bool AnswersClosed() { return gAnswersClosed.load(); }

void ReleaseFreeMemory() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}
