/*
 * Pairs one detached thread with a block of state that both sides own, so the block lasts until
 * the later of them is gone. Call and After append jobs, Loop runs them in order, and a count of
 * finished jobs tells a waiting caller when its own is over.
 */
#include "pads/midi/midicallthread.h"
#include "core/threadwait.h"

#include <chrono>
#include <pthread.h>

TMidiCallThread::TMidiCallThread() : FShared(std::make_shared<TShared>())
{
    std::thread([S = FShared] { Loop(S); }).detach();
}

TMidiCallThread::~TMidiCallThread()
{
    std::lock_guard L(FShared->Lock);
    FShared->Quit = true;
    FShared->Work.notify_one();
}

void TMidiCallThread::Loop(std::shared_ptr<TShared> AShared)
{
    pthread_setname_np(pthread_self(), "kv-midi-send");
    TShared &S = *AShared;
    std::unique_lock L(S.Lock);
    for (;;) {
        WaitCondition(S.Work, L, "TMidiCallThread::Loop", [&] { return S.Quit || !S.Jobs.empty(); });
        // Tests the queue rather than Quit, so jobs still queued at destruction run before the
        // thread ends.
        if (S.Jobs.empty())
            return; // quit, and nothing left to close
        std::function<void()> Job = std::move(S.Jobs.front());
        S.Jobs.pop_front();
        S.Running = true;
        // Unlocked while the job runs, so Hanging, After and the destructor never wait for a stuck
        // send.
        L.unlock();
        Job();
        // Frees the job's captures before it counts as finished, and outside the lock.
        Job = nullptr;
        L.lock();
        S.Running = false;
        ++S.Finished;
        S.Done.notify_all();
    }
}

TMidiCallThread::TResult TMidiCallThread::Call(std::function<bool()> ACall, int ATimeoutMs, bool &AOk)
{
    AOk = false;
    // The result lives as long as the job: a call that hangs may return after
    // its caller has given up.
    auto Ok = std::make_shared<bool>(false);
    std::unique_lock L(FShared->Lock);
    if (FShared->Running || !FShared->Jobs.empty())
        return TResult::Busy;
    FShared->Jobs.push_back([Call = std::move(ACall), Ok] { *Ok = Call(); });
    // Jobs finish in queue order, so the number serves as a ticket: the fifth job is over once
    // Finished reaches 5.
    const unsigned long long Mine = ++FQueued;
    FShared->Work.notify_one();
    // The caller's own bound (a pad's light: 200 ms).
    TWindowWaitAllowed allowed("MidiSend");
    if (!WaitConditionFor(FShared->Done, L, std::chrono::milliseconds(ATimeoutMs), "TMidiCallThread::Call",
                          [&] { return FShared->Finished >= Mine; }))
        return TResult::TimedOut;
    AOk = *Ok;
    return TResult::Done;
}

void TMidiCallThread::After(std::function<void()> ACall)
{
    std::lock_guard L(FShared->Lock);
    FShared->Jobs.push_back(std::move(ACall));
    // Counted here too, or later tickets would come due too early.
    ++FQueued;
    FShared->Work.notify_one();
}

bool TMidiCallThread::Hanging() const
{
    std::lock_guard L(FShared->Lock);
    return FShared->Running || !FShared->Jobs.empty();
}
