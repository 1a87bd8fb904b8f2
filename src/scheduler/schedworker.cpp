#include "schedworker.h"

#include "core/windowask.h"

void SchedOnWindowThread(const std::weak_ptr<int> &Alive, std::function<void()> Fn) {
    NetOnWindowThread(Alive, std::move(Fn));
}

void SchedAsk(const std::weak_ptr<int> &Alive, std::function<void()> Job, std::function<void()> Then) {
    NetAsk(Alive, std::move(Job), std::move(Then));
}
