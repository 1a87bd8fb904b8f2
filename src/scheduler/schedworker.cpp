#include "schedworker.h"

#include "core/windowask.h"

#include <QCoreApplication>
#include <QTimer>

void SchedOnWindowThread(const std::weak_ptr<int> &Alive, std::function<void()> Fn) {
    NetOnWindowThread(Alive, std::move(Fn));
}

void SchedAsk(const std::weak_ptr<int> &Alive, std::function<void()> Job, std::function<void()> Then) {
    NetAsk(Alive, std::move(Job), std::move(Then));
}

void SchedAfter(const std::weak_ptr<int> &Alive, int Ms, std::function<void()> Fn) {
    QTimer::singleShot(Ms, QCoreApplication::instance(), [Alive, Fn = std::move(Fn)] {
        if (Alive.lock())
            Fn();
    });
}
