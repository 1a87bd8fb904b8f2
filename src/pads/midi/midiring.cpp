/*
 * Hands timed messages from one thread to another in order. FHead marks the oldest slot and FCount
 * the number queued; Push writes behind them and Pop takes from the head, both under FLock.
 */
#include "pads/midi/midiring.h"

void TMidiRing::Push(TMidiShort AShort, quint64 ATick) {
    std::lock_guard<std::mutex> g(FLock);
    if (FCount == Capacity) {
        FHead = (FHead + 1) % Capacity;
        --FCount;
        ++FDropped;
    }
    // Wraps at the end: head 1020 with 10 queued writes slot 6.
    const quint32 slot = (FHead + FCount) % Capacity;
    FShort[slot] = AShort;
    FTick[slot] = ATick;
    ++FCount;
}

bool TMidiRing::Pop(TMidiShort &AShort, quint64 &ATick) {
    std::lock_guard<std::mutex> g(FLock);
    if (FCount == 0)
        return false;
    AShort = FShort[FHead];
    ATick = FTick[FHead];
    FHead = (FHead + 1) % Capacity;
    --FCount;
    return true;
}

void TMidiRing::Clear() {
    std::lock_guard<std::mutex> g(FLock);
    FHead = 0;
    FCount = 0;
}

int TMidiRing::Count() const {
    std::lock_guard<std::mutex> g(FLock);
    return int(FCount);
}

quint32 TMidiRing::Dropped() const {
    std::lock_guard<std::mutex> g(FLock);
    return FDropped;
}
