#include "endjobs.h"

#include "log.h"
#include "netpool.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <QMetaObject>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <thread>
#include <utility>

namespace {
qint64 NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A job's progress, written by its worker and read by the end.
struct TProgress {
    std::atomic<qint64> LastMs{NowMs()};
    std::atomic<quint64> Moves{0};
};
// The progress of the job whose work runs on this thread.
thread_local TProgress *tMoving = nullptr;

struct TEntry {
    QString What;
    TEndJobCaption Said;
    std::function<void()> Then;
    std::function<void()> GiveUp;
    std::shared_ptr<TProgress> Progress;
};
quint64 gNextId = 0;
std::map<quint64, TEntry> &Entries() {
    static auto *e = new std::map<quint64, TEntry>; // never destroyed: answers may come at exit
    return *e;
}
QStringList &Record() {
    static auto *r = new QStringList;
    return *r;
}

// The work has returned (main thread): the job ends here, its answer given
// unless it was given up or forgotten.
void Answered(quint64 Id) {
    auto it = Entries().find(Id);
    if (it == Entries().end())
        return;
    const std::function<void()> then = std::move(it->second.Then);
    Entries().erase(it);
    if (then)
        then();
}

quint64 Run(QThreadPool &Pool, TEndJobCaption Said, TEndJobSpec Spec) {
    const quint64 id = ++gNextId;
    auto progress = std::make_shared<TProgress>();
    Entries().insert_or_assign(
        id, TEntry{std::move(Spec.What), std::move(Said), std::move(Spec.Then), std::move(Spec.GiveUp), progress});
    auto work = [id, progress, Work = std::move(Spec.Work)] {
        // What the sessions report on this thread is this job's progress;
        // the pool's thread is another job's next.
        progress->LastMs = NowMs();
        TProgress *const was = std::exchange(tMoving, progress.get());
        if (Work)
            Work();
        tMoving = was;
        // Past the event loop nothing would take it: dropped here.
        if (AnswersClosed() || !QCoreApplication::instance())
            return;
        QMetaObject::invokeMethod(QCoreApplication::instance(), [id] { Answered(id); }, Qt::QueuedConnection);
    };
    if (Spec.Place == TEndJobPlace::OwnThread)
        std::thread(std::move(work)).detach();
    else
        Pool.start(std::move(work));
    return id;
}
} // namespace

TEndJob TEndJobs::Start(TEndJobCaption Said, TEndJobSpec Spec) {
    return TEndJob(Run(TNetPool::Pool(), std::move(Said), std::move(Spec)));
}

void TEndJobs::StartShort(std::function<void()> Work) { TNetPool::Pool().start(std::move(Work)); }

int TEndJobs::Running() { return int(Entries().size()); }

QStringList TEndJobs::RunningNames() {
    QStringList out;
    for (const auto &[id, e] : Entries())
        out << e.What;
    return out;
}

QList<TEndJobCaption> TEndJobs::RunningCaptions() {
    QList<TEndJobCaption> out;
    for (const auto &[id, e] : Entries())
        out << e.Said;
    return out;
}

QStringList TEndJobs::GiveUpAll() {
    // A give-up may start or end other jobs: the list first.
    std::map<quint64, TEntry> jobs = std::exchange(Entries(), {});
    QStringList out;
    for (auto &[id, e] : jobs) {
        WriteLog(false, QStringLiteral("ProgramEnd"), QStringLiteral("Step"),
                 QStringLiteral("a job was given up at the end: ") + e.What);
        Record() << e.What;
        out << e.What;
        if (e.GiveUp)
            e.GiveUp();
    }
    return out;
}

QStringList TEndJobs::GivenUp() { return Record(); }

void TEndJobs::Moved() {
    if (TProgress *p = tMoving) {
        p->LastMs.store(NowMs(), std::memory_order_relaxed);
        p->Moves.fetch_add(1, std::memory_order_relaxed);
    }
}

qint64 TEndJobs::StillMs() {
    if (Entries().empty())
        return 0;
    qint64 last = 0;
    for (const auto &[id, e] : Entries())
        last = qMax(last, e.Progress->LastMs.load(std::memory_order_relaxed));
    return qMax<qint64>(0, NowMs() - last);
}

quint64 TEndJobs::Moves() {
    quint64 n = 0;
    for (const auto &[id, e] : Entries())
        n += e.Progress->Moves.load(std::memory_order_relaxed);
    return n;
}

void TEndJobs::ClearRecord() { Record().clear(); }

TEndJob::~TEndJob() { Forget(); }

TEndJob::TEndJob(TEndJob &&Other) noexcept : FId(std::exchange(Other.FId, 0)) {}

TEndJob &TEndJob::operator=(TEndJob &&Other) noexcept {
    if (this != &Other) {
        Forget();
        FId = std::exchange(Other.FId, 0);
    }
    return *this;
}

bool TEndJob::Running() const { return FId != 0 && Entries().count(FId) > 0; }

void TEndJob::Forget() {
    if (const quint64 id = std::exchange(FId, 0))
        if (auto it = Entries().find(id); it != Entries().end())
            it->second.Then = nullptr;
}
