/*
 * Hands out the installed clock, or a system clock made on first use.
 */
#include "clock.h"

#include <atomic>

namespace {
TSystemClock &SystemClock() {
    static TSystemClock c;
    return c;
}
std::atomic<IClock *> gClock{nullptr};
} // namespace

IClock &Clock() {
    IClock *c = gClock.load();
    return c ? *c : SystemClock();
}

void SetClockForTests(IClock *C) { gClock.store(C); }
