#pragma once
// The pool that network work runs on. It is never Qt's global pool: Qt's own
// drawing code waits for threads of the global pool, so requests that hang
// there on a stalled peer would freeze the window.

class QThreadPool;

// The pool itself is the runner's (core/endjobs.h): work starts there and
// nowhere else, so that the end knows every job that writes or transfers.
class TNetPool {
public:
    TNetPool() = delete;
    // Waits up to WaitMs for every task on the pool to return; true when idle.
    static bool Idle(int WaitMs);
    static int Active();
    static int Size();

private:
    friend class TEndJobs;
    static QThreadPool &Pool();
};

// Set while the program closes: transports give up what they are waiting
// for, so the close never waits for a stalled peer.
bool NetAborting();
void SetNetAborting(bool On);

// Lets the pool's running tasks end: tells the transports to give up, waits
// at most WaitMs for the pool and sets the flag back as it was. True when
// the pool is idle.
bool DrainNetPool(int WaitMs);

// The program's end has one budget for every wait it makes (jobs, threads,
// sessions): from StartEndBudget on, each wait takes at most what is left of
// it, so that the bounds never add up past the whole. Before an end every
// wait has its own bound.
void StartEndBudget(int TotalMs); // negative: no end runs (again)
// OwnMs, or less: what the end's budget still leaves (0 once it is spent).
int EndBound(int OwnMs);
// Set once the event loop has ended: an answer handed to the window's
// thread from then on is dropped where it is made, not queued for an event
// loop that will not come round again.
void CloseAnswers();
bool AnswersClosed();

// Hands memory that the heap keeps after a large reply back to the system
// (glibc keeps freed small blocks otherwise); a no-op elsewhere.
void ReleaseFreeMemory();
