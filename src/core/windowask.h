#pragma once
// A window's requests to a peer, made off the window's thread (the scheduler
// window's way): each runs on the network pool and its answer comes back on
// the window's thread, only while the window lives and only when no newer
// request of the same window was made since (a stale answer is dropped).
// Meanwhile the window says what it waits for.
//
// Typical use (a window's state struct owns the TWindowAsk):
//   FAsk.Ask<TAnswer>(Tr(<the waiting text>),
//       [Target](TAnswer &A) { A.Ok = ReadOnAWorker(Target, A.Rows); },   // worker: values only
//       [this](TAnswer &A) { Take(A); });                                 // window's thread

#include "endjobs.h"

#include <QString>
#include <functional>
#include <memory>

// Runs Job on the network pool, then Then on the window's thread while the
// owner of Alive lives.
void NetAsk(const std::weak_ptr<int> &Alive, std::function<void()> Job, std::function<void()> Then);
// Runs Fn on the window's thread while the owner of Alive lives.
void NetOnWindowThread(const std::weak_ptr<int> &Alive, std::function<void()> Fn);

class TWindowAsk {
public:
    TWindowAsk() = default;
    TWindowAsk(const TWindowAsk &) = delete;
    TWindowAsk &operator=(const TWindowAsk &) = delete;

    // Job runs on a worker with a fresh answer; Then takes it on the
    // window's thread, unless a newer Ask or Forget came first or this
    // object was freed. Waiting: what the window waits for meanwhile.
    template <class TAnswer>
    void Ask(const QString &Waiting, std::function<void(TAnswer &)> Job, std::function<void(TAnswer &)> Then) {
        auto a = std::make_shared<TAnswer>();
        const int asked = ++FAsked;
        FWaiting = Waiting;
        NetAsk(
            FAlive, [a, Job = std::move(Job)] { Job(*a); },
            [this, a, asked, Then = std::move(Then)] {
                if (asked != FAsked)
                    return;
                FWaiting.clear();
                Then(*a);
            });
    }
    // As Ask, for a long job the program's end must know of (a save): it
    // starts through the end's registry (Said: the words the end says for
    // its wait); the caller holds the handle.
    template <class TAnswer>
    [[nodiscard]] TEndJob AskJob(const QString &What, const QString &Waiting, TEndJobCaption Said,
                                 std::function<void(TAnswer &)> Job, std::function<void(TAnswer &)> Then) {
        auto a = std::make_shared<TAnswer>();
        const int asked = ++FAsked;
        FWaiting = Waiting;
        return TEndJobs::Start(std::move(Said), {What, [a, Job = std::move(Job)] { Job(*a); },
                                [this, alive = std::weak_ptr<int>(FAlive), a, asked, Then = std::move(Then)] {
                                    if (!alive.lock() || asked != FAsked)
                                        return;
                                    FWaiting.clear();
                                    Then(*a);
                                },
                                {}});
    }
    bool Busy() const { return !FWaiting.isEmpty(); }
    QString Waiting() const { return FWaiting; }
    // The answer on its way is dropped when it comes.
    void Forget() {
        ++FAsked;
        FWaiting.clear();
    }
    // For answers that come in more than one step: alive while this object is.
    std::weak_ptr<int> Alive() const { return FAlive; }

private:
    int FAsked = 0;
    QString FWaiting;
    std::shared_ptr<int> FAlive = std::make_shared<int>(0);
};
