#include "schedstation.h"

#include "schedcontrol.h"

#include <atomic>

namespace {
std::atomic<int> gEpoch{0};
} // namespace

void SchedStationsChanged() { ++gEpoch; }

TSchedStation TSchedStation::Now(TTarget Target) {
    // The epoch first: a profile loaded while the rest is read makes it Gone.
    const int epoch = gEpoch.load();
    return TSchedStation(Target, BossInstance(IsLocal(Target)), SchedProfileName(), epoch);
}

bool TSchedStation::Gone() const { return gEpoch.load() != FEpoch; }
