#pragma once
// The program-wide backend object and its access functions.

#include "backendintf.h"

#include <functional>

class TRadioBOSSBackend : public IBackend {
public:
    TRadioBOSSBackend();
    IPlayoutControlPtr Playout() override;
    ISchedulerControlPtr Scheduler() override;
    ISongRequestControlPtr Requests() override;
    ITagControlPtr Tags() override;

private:
    IPlayoutControlPtr FPlayout;
};

// The scheduler, song-request and tag controls live in their own library,
// which builds on this one; it hands its factories over here (once, at start,
// before the first GetBackend call needs them). Each control is created once,
// on first use, and then shared.
struct TBackendControlFactories {
    std::function<ISchedulerControlPtr()> Scheduler;
    std::function<ISongRequestControlPtr()> Requests;
    std::function<ITagControlPtr()> Tags;
};
void RegisterBackendControls(const TBackendControlFactories &Factories);

IBackendPtr GetBackend();
// A playout control of its own for a pool task; none for a kind without implementation.
IPlayoutControlPtr CreatePlayout(TBackendKind Kind);
