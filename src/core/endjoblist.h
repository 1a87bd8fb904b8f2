#pragma once
// The jobs one owner (a panel, a fetcher, a window's state) started through
// TEndJobs::Start: each handle is held until its job ended, and all go with
// the owner, whose answers are dropped from then on (the end still waits for
// the work itself). Main thread only.
//
//   FJobs.Hold(TEndJobs::Start(TEndJobCaption(...), {...}));

#include "endjobs.h"

#include <memory>
#include <vector>

class TEndJobList {
public:
    TEndJobList() = default;
    TEndJobList(const TEndJobList &) = delete;
    TEndJobList &operator=(const TEndJobList &) = delete;

    // Keeps Job's handle (handles of jobs that ended meanwhile go).
    void Hold(TEndJob Job);
    // A job of this owner has not answered yet.
    bool Running() const;
    // Alive while the list is: for an answer that opens a question of its
    // own, and looks again after it whether its owner is still there.
    std::weak_ptr<int> Alive() const { return FAlive; }

private:
    std::vector<TEndJob> FJobs;
    std::shared_ptr<int> FAlive = std::make_shared<int>(0);
};
