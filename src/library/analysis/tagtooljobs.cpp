/*
 * Runs the tag tools' analyses and lookups on threads, one per job, and delivers their answers on
 * this object's thread. Start records a job in FJobs and launches it; the thread posts its result
 * back, and Finish joins it, removes the job and calls Done unless the job was dropped. Dropping
 * is a mark plus an abort flag and does not wait.
 */
#include "tagtooljobs.h"
#include "core/threadwait.h"

#include <QMetaObject>

TTagToolJobs::TTagToolJobs(QObject *Parent) : QObject(Parent), FGet(&CurlServiceGet) {}

TTagToolJobs::~TTagToolJobs()
{
    // All jobs are told to stop before the first join, so they wind down side by side.
    for (TJob &J : FJobs) {
        J.Dropped = true;
        J.Abort->store(true);
    }
    // The threads may still post their answers; those die with this object.
    TWindowWaitAllowed allowed("TagToolJobEnd");
    for (TJob &J : FJobs)
        JoinThread(J.Thread, "TTagToolJobs::~TTagToolJobs");
}

void TTagToolJobs::FileChanged()
{
    for (TJob &J : FJobs) {
        J.Dropped = true;
        J.Abort->store(true);
    }
}

// The job stays in FJobs until its thread has answered; Finish then removes it without delivering.
void TTagToolJobs::Abort(TTagJobKind Kind)
{
    for (TJob &J : FJobs)
        if (J.Kind == Kind) {
            J.Dropped = true;
            J.Abort->store(true);
        }
}

// Dropped jobs don't count, so a new one of the same kind can start while the old thread is still
// ending.
bool TTagToolJobs::Running(TTagJobKind Kind) const
{
    for (const TJob &J : FJobs)
        if (J.Kind == Kind && !J.Dropped)
            return true;
    return false;
}

template <typename R>
quint64 TTagToolJobs::Start(TTagJobKind Kind, std::function<R(const std::atomic<bool> *)> Work,
                            std::function<void(const R &)> Done)
{
    // A new wave job replaces the running one; for the other kinds a second start is refused with
    // 0.
    if (Kind == TTagJobKind::Wave) {
        for (TJob &J : FJobs)
            if (J.Kind == Kind) {
                J.Dropped = true;
                J.Abort->store(true);
            }
    } else if (Running(Kind)) {
        return 0;
    }
    FJobs.emplace_back();
    TJob &J = FJobs.back();
    J.Id = FNextId++;
    J.Kind = Kind;
    J.Abort = std::make_shared<std::atomic<bool>>(false);
    const quint64 Id = J.Id;
    // The thread holds its own share of the abort flag and finds its job again by Id, so it
    // doesn't touch FJobs.
    J.Thread = std::thread([this, Id, Abort = J.Abort, Work = std::move(Work), Done = std::move(Done)] {
        R Result = Work(Abort.get());
        // The answer travels as a value; the object is alive until this
        // thread has been joined.
        QMetaObject::invokeMethod(
            this, [this, Id, Result = std::move(Result), Done] { Finish(Id, [&] { Done(Result); }); },
            Qt::QueuedConnection);
    });
    return Id;
}

void TTagToolJobs::Finish(quint64 Id, const std::function<void()> &Deliver)
{
    for (auto It = FJobs.begin(); It != FJobs.end(); ++It) {
        if (It->Id != Id)
            continue;
        const bool Deliverable = !It->Dropped;
        {
            // It has posted its answer: its last step.
            TWindowWaitAllowed allowed("TagToolJobEnd");
            JoinThread(It->Thread, "TTagToolJobs::Finish");
        }
        // Erased before delivery, so that Done can start another job of this kind. It is invalid
        // from here on, which is why Deliverable was read earlier and the loop is left by return.
        FJobs.erase(It);
        if (Deliverable && Deliver)
            Deliver();
        return;
    }
}

quint64 TTagToolJobs::StartWave(const QString &LocalFile, std::function<void(const TWaveAnalysis &)> Done)
{
    return Start<TWaveAnalysis>(
        TTagJobKind::Wave, [LocalFile](const std::atomic<bool> *Abort) { return AnalyseWave(LocalFile, Abort); },
        std::move(Done));
}

quint64 TTagToolJobs::StartBpm(const QString &LocalFile, double AnalysisSeconds,
                               std::function<void(const TBpmResult &)> Done)
{
    return Start<TBpmResult>(
        TTagJobKind::Bpm,
        [LocalFile, AnalysisSeconds](const std::atomic<bool> *Abort) {
            return DetectBpm(LocalFile, AnalysisSeconds, Abort);
        },
        std::move(Done));
}

quint64 TTagToolJobs::StartYear(const TYearQuery &Query, const TYearServices &Services,
                                std::function<void(const TYearResult &)> Done)
{
    // Query, services and the getter are copied into the job, because it outlives this call.
    return Start<TYearResult>(
        TTagJobKind::Year,
        [Query, Services, Get = FGet](const std::atomic<bool> *Abort) {
            return RunYearLookup(Query, Services, Get, Abort);
        },
        std::move(Done));
}
