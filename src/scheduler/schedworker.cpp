/*
 * Hands the scheduler windows' reads and writes to the shared network and end-job runners, and
 * runs delayed calls while their owner lives.
 */
#include "schedworker.h"

#include "core/windowask.h"

#include <QCoreApplication>
#include <QTimer>

void SchedOnWindowThread(const std::weak_ptr<int> &Alive, std::function<void()> Fn) {
    NetOnWindowThread(Alive, std::move(Fn));
}

void SchedRead(const std::weak_ptr<int> &Alive, const TSchedReads &Reads, std::function<void(const TSchedReads &)> Job,
               std::function<void()> Then) {
    NetAsk(Alive, [Reads, Job = std::move(Job)] { Job(Reads); }, std::move(Then));
}

TEndJob SchedWrite(TEndJobCaption Said, QString What, ISchedulerControlPtr Sched, const TSchedStation &At,
                   std::function<void(TSchedWrites &)> Job, std::function<void()> Then, std::function<void()> GiveUp) {
    return TEndJobs::StartWriting<TSchedWrites>(std::move(Said), std::move(What), std::move(Job), std::move(Then),
                                                std::move(GiveUp), std::move(Sched), At);
}

void SchedAfter(const std::weak_ptr<int> &Alive, int Ms, std::function<void()> Fn) {
    // The timer hangs on the application object, so it fires even after the window has gone; the
    // handle tested at that moment is what keeps Fn from running then.
    QTimer::singleShot(Ms, QCoreApplication::instance(), [Alive, Fn = std::move(Fn)] {
        if (Alive.lock())
            Fn();
    });
}
