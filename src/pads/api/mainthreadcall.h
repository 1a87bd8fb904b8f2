#pragma once
// Small jobs that the API's connection thread runs on the main thread and
// waits for. The wait is bounded, and closing drops every job that has not
// started: the waiter returns at once with False and the job never runs.
// Jobs run on the main thread, so a close (also on the main thread) never
// meets one half done.

#include <functional>

namespace ApiMainThread {
// Runs Job on the main thread and waits for it, at most TimeoutMs. False
// when closed, dropped or timed out, else the job's own result. On the main
// thread itself the job runs at once.
bool Call(const std::function<bool()> &Job, int TimeoutMs);
// Calls are taken (again).
void Open();
// Calls are refused from now on; every waiting one returns False now.
void Close();
bool Closed();
// Calls waiting now (for tests).
int Waiting();
} // namespace ApiMainThread
