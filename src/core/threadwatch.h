#pragma once
// The window's thread never waits on a peer. Two things keep it so:
//
// - Each call that may wait on a peer (a RadioBOSS request, a file-server
//   session call, a database query) carries a TBlockingCall with its
//   routine's name. While the thread guard is on (the end-to-end runs and
//   the tests of the real main window switch it on), such a call on the
//   window's thread fails loudly, unless a named exception
//   (TWindowWaitAllowed) covers it. The exceptions stand on one list, in
//   threadwatch.cpp; a name that is not on it fails as well.
// - The watchdog: a heartbeat on the window's thread and a watcher thread.
//   Every stall over a second is written to the log with the marked calls
//   that held the thread (or, where none was marked, its stack). With
//   KV_STALL_TRACE set, each stall is also written to that file as
//   "STALL <ms> <routines>" (the end-to-end harness reads it).

#include <QString>
#include <functional>

// Marks a call that may wait on a peer, for as long as it lives.
class TBlockingCall {
public:
    explicit TBlockingCall(const char *Routine);
    ~TBlockingCall();
    TBlockingCall(const TBlockingCall &) = delete;
    TBlockingCall &operator=(const TBlockingCall &) = delete;

private:
    bool FMain = false;
};

// A bounded wait the design keeps on the window's thread, by its name on the
// list of exceptions; blocking calls inside it pass the guard.
class TWindowWaitAllowed {
public:
    explicit TWindowWaitAllowed(const char *Name);
    ~TWindowWaitAllowed();
    TWindowWaitAllowed(const TWindowWaitAllowed &) = delete;
    TWindowWaitAllowed &operator=(const TWindowWaitAllowed &) = delete;

private:
    bool FMain = false;
    const char *FPrev = nullptr;
};

// The names on the list of exceptions.
QStringList WindowWaitExceptions();

// True on the thread that owns the application object (the window's thread).
bool OnWindowThread();

// The guard: on, a blocking call on the window's thread outside an exception
// calls the handler (by default: it logs, says so on stderr and aborts).
void SetThreadGuard(bool On);
bool ThreadGuardOn();
// Tests put their own handler in place (empty: the default again).
void SetThreadGuardHandler(std::function<void(const QString &Message)> Handler);

// Starts the watchdog (once, on the window's thread; the application object
// must exist). It watches from the call on: the time until the event loop's
// first heartbeat counts as held. StallMs: the shortest stall that is reported.
void StartWatchdog(int StallMs = 1000);
// Ends the watcher thread (at the program's end; idempotent).
void StopWatchdog();
