/*
 * Keeps the settings of both instances and the missing-settings hook behind one mutex and hands
 * out copies.
 */
#include "bossinstances.h"

#include <QMutex>
#include <QMutexLocker>

namespace {
QMutex gLock;
TBossInstance gInstances[2];
std::function<void()> gReaction;
} // namespace

bool OnAirLocal = false;

void SetBossInstance(bool Local, const TBossInstance &Instance) {
    QMutexLocker l(&gLock);
    gInstances[Local ? 1 : 0] = Instance;
}

TBossInstance BossInstance(bool Local) {
    QMutexLocker l(&gLock);
    return gInstances[Local ? 1 : 0];
}

void SetMissingConfigReaction(std::function<void()> Reaction) {
    QMutexLocker l(&gLock);
    gReaction = std::move(Reaction);
}

// The copy lets the caller run the hook after gLock, which is not recursive, has been released.
std::function<void()> MissingConfigReaction() {
    QMutexLocker l(&gLock);
    return gReaction;
}
