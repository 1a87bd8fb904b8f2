#pragma once
// The scheduler windows' requests run on the network pool, never on the
// window's thread: a playout system that does not answer must not stop the
// clock, the keys or the voice guide. The answer comes back on the window's
// thread, and only while its window still lives (core/windowask.h).
//
// A request is a read or a write by its type. A read job gets the read face
// of the playout's scheduler, which has no call that changes anything; the
// write face adds the changes and is made only by the end's writing runner
// (TEndJobs::StartWriting, through SchedWrite), so a change runs nowhere but
// in a job the program's end knows of and waits for.

#include "backend/backendintf.h"
#include "backend/scheduler/schedstation.h"
#include "core/endjobs.h"

#include <concepts>
#include <functional>
#include <memory>
#include <type_traits>

class TSchedEvent;
class TSchedEvents;

// What a read may ask, all of it of one station.
class TSchedReads {
public:
    TSchedReads(ISchedulerControlPtr Sched, const TSchedStation &At) : FSched(std::move(Sched)), FAt(At) {}
    // There is a scheduler to ask.
    bool Present() const { return FSched != nullptr; }
    bool List(TSchedEvents *Events) const { return FSched && FSched->List(Events, FAt); }
    bool State(bool &IsOn) const { return FSched && FSched->State(IsOn, FAt); }
    const TSchedStation &Station() const { return FAt; }

protected:
    ISchedulerControlPtr FSched;
    TSchedStation FAt;
};

// What a write may do besides reading; only inside a job of the end.
class TSchedWrites : public TSchedReads {
public:
    TSchedWrites(const TSchedWrites &) = delete;
    TSchedWrites &operator=(const TSchedWrites &) = delete;
    TSchedOutcome Write(const TSchedEvent *Ev, bool Exists) const {
        return FSched ? FSched->Write(Ev, Exists, FAt) : TSchedOutcome::Refused;
    }
    TSchedOutcome Remove(const QString &Id) const { return FSched ? FSched->Remove(Id, FAt) : TSchedOutcome::Refused; }
    TSchedOutcome Switch(bool TurnOn) const { return FSched ? FSched->Switch(TurnOn, FAt) : TSchedOutcome::Refused; }
    TSchedOutcome Start(const QString &Id, bool SkipNext) const {
        return FSched ? FSched->Start(Id, SkipNext, FAt) : TSchedOutcome::Refused;
    }

private:
    friend class TEndJobs;
    TSchedWrites(ISchedulerControlPtr Sched, const TSchedStation &At) : TSchedReads(std::move(Sched), At) {}
};

// A face through which an event can be written.
template <class TFace>
concept SchedFaceWrites = requires(TFace &F, const TSchedEvent *Ev) { F.Write(Ev, true); };
static_assert(!SchedFaceWrites<const TSchedReads>, "a read job cannot carry a write");
static_assert(SchedFaceWrites<TSchedWrites>);
static_assert(!std::is_constructible_v<TSchedWrites, ISchedulerControlPtr, const TSchedStation &>,
              "a write face comes only from the end's writing runner");
static_assert(!std::is_copy_constructible_v<TSchedWrites> && !std::is_move_constructible_v<TSchedWrites>,
              "a write face stays inside its job");

// A read on the network pool (a short job the end does not wait for), then
// Then on the window's thread while the owner of Alive lives.
void SchedRead(const std::weak_ptr<int> &Alive, const TSchedReads &Reads, std::function<void(const TSchedReads &)> Job,
               std::function<void()> Then);
// A write: one of the end's jobs (Said: the words for the end's wait),
// Then on the window's thread unless the end gave it up or the handle went.
[[nodiscard]] TEndJob SchedWrite(TEndJobCaption Said, QString What, ISchedulerControlPtr Sched, const TSchedStation &At,
                                 std::function<void(TSchedWrites &)> Job, std::function<void()> Then,
                                 std::function<void()> GiveUp = {});

// Runs Fn on the window's thread while the owner of Alive lives.
void SchedOnWindowThread(const std::weak_ptr<int> &Alive, std::function<void()> Fn);

// A wait on the playout system is said this soon (a quick answer says nothing of it).
inline constexpr int SchedWaitSpeechMs = 600;
// Runs Fn on the window's thread after Ms, while the owner of Alive lives.
void SchedAfter(const std::weak_ptr<int> &Alive, int Ms, std::function<void()> Fn);
