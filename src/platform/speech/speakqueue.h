#pragma once
// The bounded queue between the callers and the speech thread. A push waits
// while the queue is full, but only for a bounded time, and then drops its
// command; a closed queue (the speech thread is gone) refuses at once.

#include "speakcmd.h"

#include <condition_variable>
#include <deque>
#include <mutex>

class TSpeakQueue {
public:
    explicit TSpeakQueue(int Depth = 100) : FDepth(Depth) {}
    // False when the command was dropped (still full after TimeoutMs, or closed).
    bool Push(const TSpeakCmd &Cmd, int TimeoutMs);
    // False when nothing arrived within TimeoutMs (or the queue is closed and empty).
    bool Pop(TSpeakCmd &Cmd, int TimeoutMs);
    void Close();
    bool Closed() const;
    int Size() const;
    int Depth() const { return FDepth; }

private:
    const int FDepth;
    mutable std::mutex FLock;
    std::condition_variable FNotFull, FNotEmpty;
    std::deque<TSpeakCmd> FItems;
    bool FClosed = false;
};
