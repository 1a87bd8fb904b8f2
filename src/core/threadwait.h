#pragma once
// Waits on another thread: a join, a condition, a future, a thread's end, a
// process's end, a semaphore, a call queued to another thread and waited for.
// A thread that the window's thread waits on may itself wait on a peer, so
// every such wait in the program goes through one of these: each carries the
// blocking-call mark (TBlockingCall) with the caller's routine, and the thread
// guard trips when one runs on the window's thread outside a named exception
// (TWindowWaitAllowed, the one list in threadwatch.cpp). Off the window's
// thread they simply wait. The raw forms fail the configure anywhere else in
// src/ (src/CMakeLists.txt).

#include "core/threadwatch.h"

#include <QDeadlineTimer>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

class QObject;
class QThread;
class QMutex;
class QWaitCondition;
class QSemaphore;
class QProcess;
class QThreadPool;

// Joins Thread (when joinable).
void JoinThread(std::thread &Thread, const char *Routine);

// Waits for a QThread to end; false when the deadline came first.
bool WaitThreadEnd(QThread &Thread, const char *Routine,
                   QDeadlineTimer Deadline = QDeadlineTimer(QDeadlineTimer::Forever));

// Waits on a condition until Ready holds.
template <class Cv, class Lock, class Pred>
void WaitCondition(Cv &Condition, Lock &Locked, const char *Routine, Pred Ready) {
    TBlockingCall mark(Routine);
    Condition.wait(Locked, std::move(Ready));
}

// Waits on a condition until Ready holds or For has passed; Ready's last value.
template <class Cv, class Lock, class Pred>
bool WaitConditionFor(Cv &Condition, Lock &Locked, std::chrono::milliseconds For, const char *Routine, Pred Ready) {
    TBlockingCall mark(Routine);
    return Condition.wait_for(Locked, For, std::move(Ready));
}

// One wake-up of a condition (the caller checks its own state after it).
template <class Cv, class Lock> void WaitWakeUp(Cv &Condition, Lock &Locked, const char *Routine) {
    TBlockingCall mark(Routine);
    Condition.wait(Locked);
}

// A Qt condition: one wake-up or the deadline; false when the deadline came.
bool WaitCondition(QWaitCondition &Condition, QMutex &Locked, const char *Routine,
                   QDeadlineTimer Deadline = QDeadlineTimer(QDeadlineTimer::Forever));

// A future's value.
template <class T> T WaitFuture(std::future<T> &Future, const char *Routine) {
    TBlockingCall mark(Routine);
    return Future.get();
}

// Takes one from a semaphore; false when TimeoutMs (-1: none) passed first.
bool WaitSemaphore(QSemaphore &Semaphore, const char *Routine, int TimeoutMs = -1);

// Waits up to Ms for a process to end (QProcess::waitForFinished).
bool WaitProcessEnd(QProcess &Process, int Ms, const char *Routine);

// Waits up to Ms for a process to start (QProcess::waitForStarted).
bool WaitProcessStarted(QProcess &Process, int Ms, const char *Routine);
// Waits up to Ms for a process to take what was written to it.
bool WaitProcessWritten(QProcess &Process, int Ms, const char *Routine);

// Waits up to Ms (-1: none) for every task of a pool to return.
bool WaitPoolDone(QThreadPool &Pool, int Ms, const char *Routine);

// Socket waits, up to Ms each (a QAbstractSocket or a QTcpServer).
template <class Socket> bool WaitSocketConnected(Socket &S, int Ms, const char *Routine) {
    TBlockingCall mark(Routine);
    return S.waitForConnected(Ms);
}
template <class Socket> bool WaitSocketReadable(Socket &S, int Ms, const char *Routine) {
    TBlockingCall mark(Routine);
    return S.waitForReadyRead(Ms);
}
template <class Socket> bool WaitSocketWritten(Socket &S, int Ms, const char *Routine) {
    TBlockingCall mark(Routine);
    return S.waitForBytesWritten(Ms);
}
template <class Server> bool WaitNewConnection(Server &S, int Ms, const char *Routine) {
    TBlockingCall mark(Routine);
    return S.waitForNewConnection(Ms);
}

// One pause of a loop that polls another thread's state or paces itself.
inline void PauseFor(int Ms, const char *Routine) {
    TBlockingCall mark(Routine);
    std::this_thread::sleep_for(std::chrono::milliseconds(Ms > 0 ? Ms : 0));
}

// Runs Fn on Context's thread and waits for it (at once on that thread).
void CallAndWait(QObject *Context, const std::function<void()> &Fn, const char *Routine);
