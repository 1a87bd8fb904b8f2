/*
 * Provides the process-wide backend and the controls reached through it. RegisterBackendControls
 * stores the factories and empties the three slots, and the accessors refill a slot on demand
 * through Shared, all under gLock. CreatePlayout stands apart and makes a new control per call.
 */
#include "radiobossbackend.h"

#include "radiobosscontrol.h"

#include <QMutex>
#include <QMutexLocker>

namespace {
QMutex gLock;
TBackendControlFactories gFactories;
ISchedulerControlPtr gScheduler;
ISongRequestControlPtr gRequests;
ITagControlPtr gTags;

// The factory runs with gLock held, so it must not ask for another shared control or register
// factories: QMutex is not recursive by default and would deadlock.
template <typename T, typename F> T Shared(T &Slot, const F &Factory) {
    QMutexLocker l(&gLock);
    if (!Slot && Factory)
        Slot = Factory();
    return Slot;
}
} // namespace

void RegisterBackendControls(const TBackendControlFactories &Factories) {
    QMutexLocker l(&gLock);
    gFactories = Factories;
    gScheduler.reset();
    gRequests.reset();
    gTags.reset();
}

TRadioBOSSBackend::TRadioBOSSBackend() : FPlayout(std::shared_ptr<TRadioBOSSControl>(new TRadioBOSSControl())) {}

IPlayoutControlPtr TRadioBOSSBackend::Playout() { return FPlayout; }

ISchedulerControlPtr TRadioBOSSBackend::Scheduler() { return Shared(gScheduler, gFactories.Scheduler); }

ISongRequestControlPtr TRadioBOSSBackend::Requests() { return Shared(gRequests, gFactories.Requests); }

ITagControlPtr TRadioBOSSBackend::Tags() { return Shared(gTags, gFactories.Tags); }

IBackendPtr GetBackend() {
    static const IBackendPtr global = std::make_shared<TRadioBOSSBackend>();
    return global;
}

IPlayoutControlPtr CreatePlayout(TBackendKind Kind) {
    if (Kind == bkRadioBOSS)
        return std::shared_ptr<TRadioBOSSControl>(new TRadioBOSSControl());
    return nullptr;
}
