#include "mainthreadqueue.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>
#include <cerrno>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {
void WatchAtStart() { TMainThreadQueue::Instance().Watch(); }
} // namespace
// Every application object, as it is made, on the main thread.
Q_COREAPP_STARTUP_FUNCTION(WatchAtStart)

TMainThreadQueue &TMainThreadQueue::Instance() {
    // Never destroyed: threads may post until the program ends.
    static TMainThreadQueue *Q = new TMainThreadQueue;
    return *Q;
}

TMainThreadQueue::TMainThreadQueue() : FWake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

void TMainThreadQueue::Watch() {
    QCoreApplication *app = QCoreApplication::instance();
    if (FWake < 0 || FNotifier || !app || QThread::currentThread() != app->thread())
        return;
    // Goes with the application object; a later one watches anew.
    FNotifier = new QSocketNotifier(FWake, QSocketNotifier::Read, app);
    QObject::connect(FNotifier, &QSocketNotifier::activated, FNotifier, [this] { Drain(); });
    // What was posted before is run at the first turn of the loop.
    Drain();
}

void TMainThreadQueue::Post(std::function<void()> Fn, const QPointer<QObject> &Context, bool HasContext) {
    bool first;
    {
        std::lock_guard L(FLock);
        first = FCalls.empty();
        FCalls.push_back({std::move(Fn), Context, HasContext});
    }
    // One wake for a queue that was empty: the drain takes all that came since.
    if (first && FWake >= 0) {
        const uint64_t one = 1;
        while (::write(FWake, &one, sizeof one) < 0 && errno == EINTR) {
        }
    }
}

void TMainThreadQueue::Drain() {
    if (FWake >= 0) {
        uint64_t n;
        while (::read(FWake, &n, sizeof n) < 0 && errno == EINTR) {
        }
    }
    std::deque<TCall> calls;
    {
        std::lock_guard L(FLock);
        calls.swap(FCalls);
    }
    QThread *main = QCoreApplication::instance() ? QCoreApplication::instance()->thread() : QThread::currentThread();
    for (TCall &c : calls) {
        if (!c.HasContext) {
            c.Fn();
        } else if (QObject *to = c.Context.data()) {
            if (to->thread() == main)
                c.Fn();
            else
                QMetaObject::invokeMethod(to, std::move(c.Fn), Qt::QueuedConnection);
        }
    }
}
