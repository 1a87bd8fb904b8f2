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
    QPointer<TSongReqCalls> self = this;
    if (!Writes) {
        TEndJobs::StartShort([self, Work = std::move(Work), Done = std::move(Done)] {
            const T result = Guarded<T>(Work, T{});
            if (AnswersClosed())
                return;
            QMetaObject::invokeMethod(
                qApp,
                [self, result, Done] {
                    if (!self)
                        return;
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
    const quint64 gen = ++FListGen;
    ISongRequestControlPtr ctl = FCtl;
    QPointer<TSongReqCalls> self = this;
    Run<TResult>(
        false, [ctl, Local] {
            TSongRequests reqs;
            const bool ok = ctl && ctl->List(reqs, TargetOf(Local));
            return TResult{ok, ctl && !ok && BOSS_LastNoAnswer(), ok ? reqs : TSongRequests()};
        },
        [self, gen, Done](const TResult &R) {
            if (self && gen == self->FListGen && Done)
                Done(R.Ok, R.NoAnswer, R.Reqs);
        });
}

void TSongReqCalls::Add(const QString &DrivePath, const QString &Message, bool Local,
                        std::function<void(bool)> Done) {
    ISongRequestControlPtr ctl = FCtl;
    Run<bool>(true, [ctl, DrivePath, Message, Local] { return ctl && ctl->Add(DrivePath, Message, TargetOf(Local)); },
              [Done](const bool &Ok) {
                  if (Done)
                      Done(Ok);
              });
}

void TSongReqCalls::Delete(const TSongRequests &Reqs, bool Local, std::function<void(int, int)> Done) {
    using TResult = std::pair<int, int>;
    ISongRequestControlPtr ctl = FCtl;
    Run<TResult>(
        true, [ctl, Reqs, Local] {
            int ok = 0, failed = 0;
            for (const TSongRequest &r : Reqs) {
                if (!r.Id.isEmpty() && ctl && ctl->Delete(r.Id, TargetOf(Local)))
                    ++ok;
                else
                    ++failed;
            }
            return TResult{ok, failed};
        },
        [Done](const TResult &R) {
            if (Done)
                Done(R.first, R.second);
        });
}

void TSongReqCalls::Clear(bool Local, std::function<void(bool)> Done) {
    ISongRequestControlPtr ctl = FCtl;
    Run<bool>(true, [ctl, Local] { return ctl && ctl->Clear(TargetOf(Local)); },
              [Done](const bool &Ok) {
                  if (Done)
                      Done(Ok);
              });
}
