#pragma once
// The cue editor's background work: the waveform analysis, BPM detection
// and the release-year lookup, each on a thread of its own. Answers come
// back on this object's thread, and only while the same file is loaded: a
// new file or the panel closed (FileChanged) breaks every job off, and no
// answer of theirs is delivered. The end of this object breaks off every
// job. (A trim is one of the program end's jobs: it starts through
// TEndJobs, not here.)

#include "bpmdetect.h"
#include "trimencode.h"
#include "waveanalysis.h"
#include "yearlookup.h"

#include <QObject>
#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <thread>

enum class TTagJobKind { Wave, Bpm, Year };

class TTagToolJobs : public QObject {
public:
    explicit TTagToolJobs(QObject *Parent = nullptr);
    // Breaks every job off and waits for it (each stops within moments).
    ~TTagToolJobs() override;

    // The player's file changed or the panel closed: running jobs are
    // broken off and their answers dropped.
    void FileChanged();

    // Each returns the job's id, 0 when not started. A new waveform analysis
    // replaces one that runs; BPM and year run one at a time each (a
    // second start while one runs is refused).
    quint64 StartWave(const QString &LocalFile, std::function<void(const TWaveAnalysis &)> Done);
    quint64 StartBpm(const QString &LocalFile, double AnalysisSeconds, std::function<void(const TBpmResult &)> Done);
    quint64 StartYear(const TYearQuery &Query, const TYearServices &Services,
                      std::function<void(const TYearResult &)> Done);

    bool Running(TTagJobKind Kind) const;
    // Breaks the running jobs of Kind off and drops their answers; their
    // threads end within moments.
    void Abort(TTagJobKind Kind);
    // Jobs whose threads have not been reaped yet (dropped ones included).
    int Pending() const { return int(FJobs.size()); }
    // The request function of the year lookup (default: the real HTTPS client).
    void SetServiceGet(TServiceGet Get) { FGet = std::move(Get); }

private:
    struct TJob {
        quint64 Id = 0;
        TTagJobKind Kind = TTagJobKind::Wave;
        std::shared_ptr<std::atomic<bool>> Abort;
        bool Dropped = false;
        std::thread Thread;
    };
    template <typename R>
    quint64 Start(TTagJobKind Kind, std::function<R(const std::atomic<bool> *)> Work, std::function<void(const R &)> Done);
    void Finish(quint64 Id, const std::function<void()> &Deliver);

    std::list<TJob> FJobs;
    quint64 FNextId = 1;
    TServiceGet FGet;
};
