#pragma once
// An audio device opened and closed on a thread of its own: a sound server
// that does not answer holds that thread, never the caller's. The caller
// waits for it WindowWaitMs at most and then goes on. An open that comes
// later is taken then; one refused after the caller went on is replaced by
// what StandIn makes (it may make nothing). A close that overran ends on the
// device's thread, which is reaped once it has finished. The owner cuts its
// callbacks off when it lets go of this (an input once its close has handed
// on what it held, or the wait is over), so that nothing calls into an
// owner that is gone while the device still runs.

#include "core/threadreaper.h"
#include "core/threadwait.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

template <class TStream> class TDeviceThread {
public:
    static constexpr int WindowWaitMs = 100;
    using TMake = std::function<std::unique_ptr<TStream>()>;

    // Open runs on the device's thread. A driver's exception that comes
    // within the wait is thrown here, as from a call of the caller's own.
    TDeviceThread(TMake Open, TMake StandIn) : FShared(std::make_shared<TShared>())
    {
        FThread = std::thread([S = FShared, Open = std::move(Open), StandIn = std::move(StandIn)] {
            S->Run(Open, StandIn);
            auto Finished = S->Finished;
            Finished->store(true);
        });
        std::unique_lock L(FShared->Lock);
        {
            TWindowWaitAllowed allowed("AudioDevice");
            WaitConditionFor(FShared->Changed, L, std::chrono::milliseconds(WindowWaitMs), "TDeviceThread::Open",
                             [this] { return FShared->Answered; });
        }
        if (!FShared->Answered) {
            FShared->WentOn = true;
            return;
        }
        FRefused = !FShared->Stream;
        if (std::exception_ptr Failure = FShared->Failure) {
            FShared->Closing = true;
            FShared->Changed.notify_all();
            L.unlock();
            ReapThread(std::move(FThread), FShared->Finished);
            std::rethrow_exception(Failure);
        }
    }
    ~TDeviceThread()
    {
        std::unique_lock L(FShared->Lock);
        FShared->Closing = true;
        FShared->Changed.notify_all();
        bool Ended = false;
        {
            TWindowWaitAllowed allowed("AudioDevice");
            Ended = WaitConditionFor(FShared->Changed, L, std::chrono::milliseconds(WindowWaitMs),
                                     "TDeviceThread::Close", [this] { return FShared->Ended; });
        }
        L.unlock();
        if (Ended) {
            // Nothing is left of it but its return.
            TWindowWaitAllowed allowed("AudioDevice");
            JoinThread(FThread, "TDeviceThread::Close");
        } else {
            ReapThread(std::move(FThread), FShared->Finished);
        }
    }
    TDeviceThread(const TDeviceThread &) = delete;
    TDeviceThread &operator=(const TDeviceThread &) = delete;

    // The open was refused within the caller's wait (an open still under
    // way is not refused).
    bool Refused() const { return FRefused; }
    // Fn(stream or nullptr) under the device's lock.
    template <class F> auto With(F Fn) const
    {
        std::lock_guard L(FShared->Lock);
        return Fn(static_cast<const TStream *>(FShared->Stream.get()));
    }

private:
    struct TShared {
        std::mutex Lock;
        std::condition_variable Changed;
        bool Answered = false;
        std::exception_ptr Failure;
        bool WentOn = false;  // the caller stopped waiting for the open
        bool Closing = false; // the owner is gone: close and end
        bool Ended = false;
        std::unique_ptr<TStream> Stream;
        std::shared_ptr<std::atomic<bool>> Finished = std::make_shared<std::atomic<bool>>(false);

        // The device's thread: opens, waits for the close, closes.
        void Run(const TMake &Open, const TMake &StandIn)
        {
            std::unique_ptr<TStream> Opened;
            std::exception_ptr Thrown;
            try {
                Opened = Open();
            } catch (...) {
                Thrown = std::current_exception();
            }
            {
                std::unique_lock L(Lock);
                if (!Opened && WentOn && !Closing && StandIn)
                    Opened = StandIn();
                Answered = true;
                Failure = Thrown;
                Stream = std::move(Opened);
                Changed.notify_all();
                WaitCondition(Changed, L, "TDeviceThread::Device", [this] { return Closing; });
                Opened = std::move(Stream);
            }
            Opened.reset();
            {
                std::lock_guard L(Lock);
                Ended = true;
            }
            Changed.notify_all();
        }
    };
    std::shared_ptr<TShared> FShared;
    std::thread FThread;
    bool FRefused = false;
};
