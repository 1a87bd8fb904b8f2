#pragma once
// The scheduler windows' requests run on the network pool, never on the
// window's thread: a playout system that does not answer must not stop the
// clock, the keys or the voice guide. The answer comes back on the window's
// thread, and only while its window still lives (core/windowask.h).

#include <functional>
#include <memory>

// Runs Job on the network pool, then Then on the window's thread while the
// owner of Alive lives (a window closed meanwhile drops the answer).
void SchedAsk(const std::weak_ptr<int> &Alive, std::function<void()> Job, std::function<void()> Then);

// Runs Fn on the window's thread while the owner of Alive lives.
void SchedOnWindowThread(const std::weak_ptr<int> &Alive, std::function<void()> Fn);

// A wait on the playout system is said this soon (a quick answer says nothing of it).
inline constexpr int SchedWaitSpeechMs = 600;
// Runs Fn on the window's thread after Ms, while the owner of Alive lives.
void SchedAfter(const std::weak_ptr<int> &Alive, int Ms, std::function<void()> Fn);
