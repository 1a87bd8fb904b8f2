/*
 * Passes commands to the speech thread in the order they were pushed, under one lock with two
 * conditions: FNotFull wakes a waiting Push, FNotEmpty a waiting Pop. Close drops what is queued
 * and ends the waits on both sides.
 */
#include "speakqueue.h"
#include "core/threadwait.h"

#include <chrono>

bool TSpeakQueue::Push(const TSpeakCmd &Cmd, int TimeoutMs) {
    std::unique_lock<std::mutex> l(FLock);
    // The caller's bound: the queue's room is waited for briefly, never for the voice.
    TWindowWaitAllowed allowed("SpeechQueueRoom");
    if (!WaitConditionFor(FNotFull, l, std::chrono::milliseconds(TimeoutMs), "TSpeakQueue::Push",
                          [this] { return FClosed || int(FItems.size()) < FDepth; }))
        return false;
    // Closing also ends the wait, so the reason for waking is checked before anything is added.
    if (FClosed)
        return false;
    FItems.push_back(Cmd);
    FNotEmpty.notify_one();
    return true;
}

bool TSpeakQueue::Pop(TSpeakCmd &Cmd, int TimeoutMs) {
    std::unique_lock<std::mutex> l(FLock);
    if (!WaitConditionFor(FNotEmpty, l, std::chrono::milliseconds(TimeoutMs), "TSpeakQueue::Pop",
                          [this] { return FClosed || !FItems.empty(); }))
        return false;
    // Woken by Close with nothing left to hand out.
    if (FItems.empty())
        return false;
    Cmd = std::move(FItems.front());
    FItems.pop_front();
    FNotFull.notify_one();
    return true;
}

void TSpeakQueue::Close() {
    std::lock_guard<std::mutex> l(FLock);
    FClosed = true;
    FItems.clear();
    // All waiters are woken here, since each must see FClosed; one new item or one free place
    // needs only one.
    FNotFull.notify_all();
    FNotEmpty.notify_all();
}

bool TSpeakQueue::Closed() const {
    std::lock_guard<std::mutex> l(FLock);
    return FClosed;
}

int TSpeakQueue::Size() const {
    std::lock_guard<std::mutex> l(FLock);
    return int(FItems.size());
}
