#pragma once
// Calls handed from any thread to the main thread through a queue of their
// own: a list guarded by a mutex, drained on the main thread, which an event
// descriptor wakes. Nothing the posting thread makes passes through Qt's
// event queue, whose lock ThreadSanitizer cannot see (Qt is not built with
// it): the hand-over is the mutex, and the tools that check threads see it.
// The posting thread holds the lock only for an append and writes 8 bytes.

#include <QObject>
#include <QPointer>
#include <deque>
#include <functional>
#include <mutex>

class QSocketNotifier;

class TMainThreadQueue {
public:
    // The program's one queue. It is watched from the start of the
    // application object (on the main thread) until its end.
    static TMainThreadQueue &Instance();

    // Fn runs on the main thread once its event loop comes round, in the
    // order posted. With a Context: not at all when it is gone by then, and
    // on its thread when that is another one.
    void Post(std::function<void()> Fn, const QPointer<QObject> &Context = {}, bool HasContext = false);

    // Runs what is queued now (main thread).
    void Drain();
    // Watches the queue from the main thread's event loop; done by itself as
    // each application object starts.
    void Watch();

private:
    struct TCall {
        std::function<void()> Fn;
        QPointer<QObject> Context;
        bool HasContext = false;
    };

    TMainThreadQueue();

    std::mutex FLock;
    std::deque<TCall> FCalls;
    int FWake = -1; // counts posts that found the queue empty
    QPointer<QSocketNotifier> FNotifier; // main thread only
};
