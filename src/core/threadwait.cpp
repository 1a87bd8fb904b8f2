/*
 * Blocks on threads, Qt conditions, semaphores, processes and pools with the caller's routine
 * marked for the length of the wait. The mark is a local object set before the blocking call, so
 * it ends on each way out.
 */
#include "threadwait.h"

#include <QMetaObject>
#include <QMutex>
#include <QObject>
#include <QProcess>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <QWaitCondition>

void JoinThread(std::thread &Thread, const char *Routine) {
    // Joining a thread that is not joinable would throw; this also makes a second call for the
    // same thread harmless.
    if (!Thread.joinable())
        return;
    TBlockingCall mark(Routine);
    Thread.join();
}

bool WaitThreadEnd(QThread &Thread, const char *Routine, QDeadlineTimer Deadline) {
    TBlockingCall mark(Routine);
    return Thread.wait(Deadline);
}

bool WaitCondition(QWaitCondition &Condition, QMutex &Locked, const char *Routine, QDeadlineTimer Deadline) {
    TBlockingCall mark(Routine);
    return Condition.wait(&Locked, Deadline);
}

bool WaitSemaphore(QSemaphore &Semaphore, const char *Routine, int TimeoutMs) {
    TBlockingCall mark(Routine);
    // Any negative time-out waits without limit, while 0 tries once and returns.
    if (TimeoutMs < 0) {
        Semaphore.acquire();
        return true;
    }
    return Semaphore.tryAcquire(1, TimeoutMs);
}

bool WaitProcessEnd(QProcess &Process, int Ms, const char *Routine) {
    TBlockingCall mark(Routine);
    return Process.waitForFinished(Ms);
}

bool WaitProcessStarted(QProcess &Process, int Ms, const char *Routine) {
    TBlockingCall mark(Routine);
    return Process.waitForStarted(Ms);
}

bool WaitProcessWritten(QProcess &Process, int Ms, const char *Routine) {
    TBlockingCall mark(Routine);
    return Process.waitForBytesWritten(Ms);
}

bool WaitPoolDone(QThreadPool &Pool, int Ms, const char *Routine) {
    TBlockingCall mark(Routine);
    return Pool.waitForDone(Ms);
}

void CallAndWait(QObject *Context, const std::function<void()> &Fn, const char *Routine) {
    // A blocking queued call to the current thread would deadlock, so Fn runs directly here.
    if (QThread::currentThread() == Context->thread()) {
        Fn();
        return;
    }
    TBlockingCall mark(Routine);
    // Capturing Fn by reference works because this call returns only after the lambda has run.
    QMetaObject::invokeMethod(Context, [&Fn] { Fn(); }, Qt::BlockingQueuedConnection);
}
