#pragma once
// Runs the sends of a MIDI link on a thread of its own, so that a device
// that stops taking messages holds up that thread and never its caller: the
// caller waits for each call a bounded time. While a call hangs the link
// takes no other; what has to follow it (closing the ports) is queued and
// runs once the hanging call returns, if it ever does.

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class TMidiCallThread {
public:
    enum class TResult { Done, TimedOut, Busy };

    TMidiCallThread();
    // Never waits for a hanging call: the thread finishes it and ends.
    ~TMidiCallThread();
    TMidiCallThread(const TMidiCallThread &) = delete;
    TMidiCallThread &operator=(const TMidiCallThread &) = delete;

    // Runs ACall there and waits for it at most ATimeoutMs; AOk is its
    // result when Done. Busy: an earlier call still hangs, nothing was run.
    TResult Call(std::function<bool()> ACall, int ATimeoutMs, bool &AOk);
    // Queues ACall to run after what is running or queued (without waiting).
    void After(std::function<void()> ACall);
    // An earlier call has not returned yet.
    bool Hanging() const;

private:
    struct TShared {
        std::mutex Lock;
        std::condition_variable Work, Done;
        std::deque<std::function<void()>> Jobs;
        bool Running = false; // a job is being run
        bool Quit = false;
        unsigned long long Finished = 0; // jobs finished so far
    };
    static void Loop(std::shared_ptr<TShared> AShared);

    std::shared_ptr<TShared> FShared;
    unsigned long long FQueued = 0; // jobs handed over so far
};
