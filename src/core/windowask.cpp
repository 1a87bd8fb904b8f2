#include "windowask.h"

#include "netpool.h"

#include <QCoreApplication>
#include <QMetaObject>

void NetOnWindowThread(const std::weak_ptr<int> &Alive, std::function<void()> Fn) {
    // Past the event loop nothing would run it: it goes here, not inside
    // the application object's end.
    if (AnswersClosed())
        return;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [Alive, Fn = std::move(Fn)] {
            if (Alive.lock())
                Fn();
        },
        Qt::QueuedConnection);
}

void NetAsk(const std::weak_ptr<int> &Alive, std::function<void()> Job, std::function<void()> Then) {
    TEndJobs::StartShort([Alive, Job = std::move(Job), Then = std::move(Then)]() mutable {
        Job();
        NetOnWindowThread(Alive, std::move(Then));
    });
}
