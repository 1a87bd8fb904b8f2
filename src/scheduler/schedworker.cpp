#include "schedworker.h"

#include "core/netpool.h"

#include <QCoreApplication>
#include <QMetaObject>

void SchedOnWindowThread(const std::weak_ptr<int> &Alive, std::function<void()> Fn) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [Alive, Fn = std::move(Fn)] {
            if (Alive.lock())
                Fn();
        },
        Qt::QueuedConnection);
}

void SchedAsk(const std::weak_ptr<int> &Alive, std::function<void()> Job, std::function<void()> Then) {
    NetPool().start([Alive, Job = std::move(Job), Then = std::move(Then)]() mutable {
        Job();
        SchedOnWindowThread(Alive, std::move(Then));
    });
}
