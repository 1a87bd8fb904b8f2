/*
 * Lets another thread run a job on the main thread and wait for its result. Call registers a
 * shared record, queues the job to the application object and sleeps until the record is settled
 * by the job, the timeout or Close. Calls are refused until Open.
 */
#include "mainthreadcall.h"
#include "core/threadwait.h"

#include <QCoreApplication>
#include <QThread>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>

namespace {
// Lock guards State and Ok. A call goes from Pending to Running to Done, or from Pending to
// Dropped; a running job is never dropped. Shared ownership keeps the record alive for a queued
// job whose waiter has left.
struct TCall {
    enum class TState { Pending, Running, Done, Dropped };
    std::mutex Lock;
    std::condition_variable Changed;
    TState State = TState::Pending;
    bool Ok = false;
};
using TCallPtr = std::shared_ptr<TCall>;

// Guards the two variables below. Close takes a call's Lock while holding this one, so never take
// GLock while holding a call's Lock.
std::mutex GLock;
bool GClosed = true;
std::set<TCallPtr> GWaiting;

void Drop(const TCallPtr &C) {
    std::lock_guard<std::mutex> l(C->Lock);
    if (C->State == TCall::TState::Pending) {
        C->State = TCall::TState::Dropped;
        C->Changed.notify_all();
    }
}
} // namespace

namespace ApiMainThread {

bool Call(const std::function<bool()> &Job, int TimeoutMs) {
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return false;
    // Queuing and waiting here would block the very thread that has to run the job.
    if (QThread::currentThread() == app->thread())
        return !Closed() && Job();
    auto call = std::make_shared<TCall>();
    {
        // Check and insertion share one lock, so Close either finds this call in the set or makes
        // it return here.
        std::lock_guard<std::mutex> l(GLock);
        if (GClosed)
            return false;
        GWaiting.insert(call);
    }
    QMetaObject::invokeMethod(
        app,
        [call, Job] {
            {
                std::lock_guard<std::mutex> l(call->Lock);
                if (call->State != TCall::TState::Pending)
                    return; // dropped or given up: nobody waits for it
                call->State = TCall::TState::Running;
            }
            // Run without the lock, so the waiter can wake at its timeout and see Running.
            const bool ok = Job();
            std::lock_guard<std::mutex> l(call->Lock);
            call->Ok = ok;
            call->State = TCall::TState::Done;
            call->Changed.notify_all();
        },
        Qt::QueuedConnection);
    bool ok = false;
    {
        std::unique_lock<std::mutex> l(call->Lock);
        const auto settled = [&call] {
            return call->State == TCall::TState::Done || call->State == TCall::TState::Dropped;
        };
        // With 5000 ms, a job not begun by then is dropped; one begun at 4990 ms is waited for, as
        // it may still write to the caller's variables.
        if (!WaitConditionFor(call->Changed, l, std::chrono::milliseconds(TimeoutMs), "MainThreadCall", settled) &&
            call->State == TCall::TState::Pending)
            call->State = TCall::TState::Dropped; // the main thread is busy too long
        // A job that has started is short: it is waited for to its end.
        WaitCondition(call->Changed, l, "MainThreadCall", settled);
        ok = call->State == TCall::TState::Done && call->Ok;
    }
    std::lock_guard<std::mutex> l(GLock);
    GWaiting.erase(call);
    return ok;
}

void Open() {
    std::lock_guard<std::mutex> l(GLock);
    GClosed = false;
}

void Close() {
    std::lock_guard<std::mutex> l(GLock);
    GClosed = true;
    for (const TCallPtr &c : GWaiting)
        Drop(c);
}

bool Closed() {
    std::lock_guard<std::mutex> l(GLock);
    return GClosed;
}

// Includes calls whose job is already running, since each leaves the set only as Call returns.
int Waiting() {
    std::lock_guard<std::mutex> l(GLock);
    return int(GWaiting.size());
}

} // namespace ApiMainThread
