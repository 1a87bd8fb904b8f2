#pragma once
// The song-request dialog's calls to the playout system, each off the
// window's thread; a change (add, delete, clear) is a job of the program's
// end, which waits for its answer. The answer comes back on the window's
// thread while this object lives; a list that a newer list overtook is
// dropped.

#include "backend/backendintf.h"
#include "backend/requests/songrequest.h"
#include "core/endjoblist.h"

#include <QObject>
#include <functional>

class TSongReqCalls : public QObject {
public:
    // Ctl: taken on the window's thread (GetBackend()->Requests()).
    explicit TSongReqCalls(ISongRequestControlPtr Ctl, QObject *Parent = nullptr);

    // NoAnswer: the playout system did not answer (a time-out), as against a
    // list it refused or sent unreadable.
    void List(bool Local, std::function<void(bool Ok, bool NoAnswer, const TSongRequests &Reqs)> Done);
    // NoAnswer, here and below: the playout system did not answer, so
    // nothing is known of the outcome (as against a refusal).
    void Add(const QString &DrivePath, const QString &Message, bool Local,
             std::function<void(bool Ok, bool NoAnswer)> Done);
    // One delete per request, in order; a request without id fails. The
    // first one without an answer ends the run: the rest would wait as long
    // each and are not sent.
    void Delete(const TSongRequests &Reqs, bool Local,
                std::function<void(int Deleted, int Failed, bool NoAnswer)> Done);
    void Clear(bool Local, std::function<void(bool Ok, bool NoAnswer)> Done);
    // Calls sent and not yet answered.
    int Pending() const { return FPending; }

private:
    // Writes: a change the end waits for; else a list it does not.
    template <typename T> void Run(bool Writes, std::function<T()> Work, std::function<void(const T &)> Done);
    ISongRequestControlPtr FCtl;
    int FPending = 0;
    quint64 FListGen = 0;
    TEndJobList FJobs;
};
