#pragma once
// Carries input from the driver's thread to the main thread. Fixed slots, so
// a push never allocates; when full, the oldest message makes room.

#include "pads/midi/midimessages.h"

#include <array>
#include <mutex>

class TMidiRing {
public:
    static constexpr int Capacity = 1024;

    void Push(TMidiShort AShort, quint64 ATick);
    bool Pop(TMidiShort &AShort, quint64 &ATick);
    // Forgets what is queued (Dropped keeps counting from where it was).
    void Clear();
    int Count() const;
    quint32 Dropped() const;

private:
    mutable std::mutex FLock;
    std::array<TMidiShort, Capacity> FShort{};
    std::array<quint64, Capacity> FTick{};
    quint32 FHead = 0;
    quint32 FCount = 0;
    quint32 FDropped = 0;
};
