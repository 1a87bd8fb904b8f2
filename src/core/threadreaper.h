#pragma once
// Threads that have been told to stop but may still need a moment (a
// network call that notices its abort within a second): the caller hands
// them over instead of waiting, so the window's thread never waits for a
// peer. They are joined once they have finished, at the latest when the
// program ends.

#include <atomic>
#include <memory>
#include <thread>

// Finished is set by the thread as its very last step (after it has let go
// of everything it shared).
void ReapThread(std::thread Thread, std::shared_ptr<std::atomic<bool>> Finished);
// How many handed-over threads have not been joined yet (for tests).
int ThreadsToReap();
