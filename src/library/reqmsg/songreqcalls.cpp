/*
 * Runs the request calls in the background and hands their results back as plain values. Each
 * public method copies the control pointer and its arguments into a work function, and Run starts
 * it in one of two ways: a list as a short job whose answer is posted to the application object, a
 * change as an end job held in FJobs. FPending goes up when a call starts and down just before its
 * answer is delivered. List also numbers its calls, so that only the newest one reports.
 */
#include "songreqcalls.h"

#include "backend/bossadapter.h"
#include "core/log.h"
#include "core/endjobs.h"
#include "core/netpool.h"

#include <QCoreApplication>
#include <QPointer>
#include <exception>
#include <memory>

namespace {
const QString Unit = QStringLiteral("SongReqFrm");

// An exception must not leave the background job, so it is logged and becomes Failed. Run passes
// T{}, which makes the default values of a result type the answer to a call that threw.
template <typename T> T Guarded(const std::function<T()> &Work, const T &Failed) {
    try {
        return Work();
    } catch (const std::exception &E) {
        WriteLog(false, Unit, QStringLiteral("Request"), QString::fromUtf8(E.what()));
        return Failed;
    }
}
} // namespace

TSongReqCalls::TSongReqCalls(ISongRequestControlPtr Ctl, QObject *Parent) : QObject(Parent), FCtl(std::move(Ctl)) {}

template <typename T>
void TSongReqCalls::Run(bool Writes, std::function<T()> Work, std::function<void(const T &)> Done) {
    ++FPending;
    // Taken here and tested only in the posted function, so the check and the use of the object
    // happen on the same thread and it cannot vanish between them.
    QPointer<TSongReqCalls> self = this;
    if (!Writes) {
        TEndJobs::StartShort([self, Work = std::move(Work), Done = std::move(Done)] {
            const T result = Guarded<T>(Work, T{});
            if (AnswersClosed())
                return;
            // Posted to qApp because this object may be gone by the time the work ends; the posted
            // function then finds self null and drops the answer.
            QMetaObject::invokeMethod(
                qApp,
                [self, result, Done] {
                    if (!self)
                        return;
                    // Lowered before Done, so a Done that asks Pending() no longer counts its own
                    // call.
                    --self->FPending;
                    if (Done)
                        Done(result);
                },
                Qt::QueuedConnection);
        });
        return;
    }
    // A change of the requests: the end waits for the playout's answer.
    auto result = std::make_shared<T>();
    FJobs.Hold(TEndJobs::Start(TEndJobCaption(QStringLiteral("Req-Send-Close-Wait-Spk")),
                               {QStringLiteral("song request change"),
                                [result, Work = std::move(Work)] { *result = Guarded<T>(Work, T{}); },
                                [this, result, Done = std::move(Done)] {
                                    --FPending;
                                    if (Done)
                                        Done(*result);
                                },
                                {}}));
}

void TSongReqCalls::List(bool Local, std::function<void(bool, bool, const TSongRequests &)> Done) {
    struct TResult {
        bool Ok = false, NoAnswer = false;
        TSongRequests Reqs;
    };
    // Of two lists under way with numbers 1 and 2, the first finds FListGen at 2 when it returns
    // and its Done is never called, whichever of them answers first. Run still lowers FPending for
    // it.
    const quint64 gen = ++FListGen;
    ISongRequestControlPtr ctl = FCtl;
    QPointer<TSongReqCalls> self = this;
    Run<TResult>(
        false, [ctl, Local] {
            TSongRequests reqs;
            const bool ok = ctl && ctl->List(reqs, TargetOf(Local));
            // BOSS_LastNoAnswer tells of the last call, so it is asked within the same job right
            // after the failure. Without a control both flags stay false, and a failed call hands
            // out an empty list.
            return TResult{ok, ctl && !ok && BOSS_LastNoAnswer(), ok ? reqs : TSongRequests()};
        },
        [self, gen, Done](const TResult &R) {
            if (self && gen == self->FListGen && Done)
                Done(R.Ok, R.NoAnswer, R.Reqs);
        });
}

namespace {
// Both flags false reads as a refusal, which is also what a call that threw reports.
struct TCallResult {
    bool Ok = false, NoAnswer = false;
};
} // namespace

void TSongReqCalls::Add(const QString &DrivePath, const QString &Message, bool Local,
                        std::function<void(bool, bool)> Done) {
    ISongRequestControlPtr ctl = FCtl;
    Run<TCallResult>(
        true, [ctl, DrivePath, Message, Local] {
            const bool ok = ctl && ctl->Add(DrivePath, Message, TargetOf(Local));
            return TCallResult{ok, ctl && !ok && BOSS_LastNoAnswer()};
        },
        [Done](const TCallResult &R) {
            if (Done)
                Done(R.Ok, R.NoAnswer);
        });
}

void TSongReqCalls::Delete(const TSongRequests &Reqs, bool Local, std::function<void(int, int, bool)> Done) {
    struct TResult {
        int Ok = 0, Failed = 0;
        bool NoAnswer = false;
    };
    ISongRequestControlPtr ctl = FCtl;
    Run<TResult>(
        true, [ctl, Reqs, Local] {
            TResult r;
            // With four requests where the first is deleted, the second has no id and the third
            // gets no answer, the result is Ok 1, Failed 2, NoAnswer true. The fourth is in
            // neither count, so the two can add up to less than the number of requests.
            for (const TSongRequest &q : Reqs) {
                if (!q.Id.isEmpty() && ctl && ctl->Delete(q.Id, TargetOf(Local))) {
                    ++r.Ok;
                    continue;
                }
                ++r.Failed;
                if (!q.Id.isEmpty() && ctl && BOSS_LastNoAnswer()) {
                    r.NoAnswer = true;
                    break;
                }
            }
            return r;
        },
        [Done](const TResult &R) {
            if (Done)
                Done(R.Ok, R.Failed, R.NoAnswer);
        });
}

void TSongReqCalls::Clear(bool Local, std::function<void(bool, bool)> Done) {
    ISongRequestControlPtr ctl = FCtl;
    Run<TCallResult>(
        true, [ctl, Local] {
            // Reported as in Add: no answer is told apart from a refusal only when there is a
            // control and the call failed.
            const bool ok = ctl && ctl->Clear(TargetOf(Local));
            return TCallResult{ok, ctl && !ok && BOSS_LastNoAnswer()};
        },
        [Done](const TCallResult &R) {
            if (Done)
                Done(R.Ok, R.NoAnswer);
        });
}
