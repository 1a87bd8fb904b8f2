#pragma once
// Restoring scheduler events from a backup file, without widgets: the
// backup's events judged against the live list of one instance (fixed when
// the dialog opens), restoring one or all, and what is said about it.
//
// A restore is refused while the live list cannot be read: judged against
// nothing, every event would count as missing and the whole backup would
// be added again. Restoring all judges each event against the live list as
// the loop has changed it, so look-alikes are not added twice.
//
// Every request runs on a worker of the network pool; the window stays live
// and says what it waits for. Restoring all says its progress event by
// event, Cancel ends it after the event in hand, and the first request that
// gets no answer at all ends it too; what was left is "not tried". The
// questions (all, and each live event of the same Id under another name) are
// asked before the worker starts. After a write that failed or got no
// answer, the live list is read again before any restore judges what is
// missing: an add that the playout system took without answering is never
// sent twice.

#include "schedcontext.h"
#include "schedworker.h"

#include "backend/scheduler/schedevents.h"
#include "core/endjobs.h"

#include <QList>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

// rsRenamed: a live event has the backup event's Id under another name; the
// presenter is asked, naming both, before it is overwritten.
enum TRestoreState { rsExists, rsDuplicate, rsMissing, rsUnknown, rsRenamed };

class TSchedRestoreState {
public:
    // A larger file is no backup of ours and is not read.
    static constexpr qint64 MaxBackupBytes = 32ll * 1024 * 1024;

    TSchedRestoreState(const TSchedContext &Ctx, bool Local) : FCtx(Ctx), FLocal(Local) {}
    ~TSchedRestoreState();
    TSchedRestoreState(const TSchedRestoreState &) = delete;
    TSchedRestoreState &operator=(const TSchedRestoreState &) = delete;

    // Reads the backup file (UTF-8, a byte-order mark skipped). False with
    // Error (for the log) when it cannot be read or is too large.
    bool LoadFile(const QString &File, QString &Error);
    // Reads the live list on a worker; while it cannot be read every state is unknown.
    void LoadLive();
    bool LiveOk() const { return FLiveOk; }
    // A live list or a single restore is on its way; Waiting says what for.
    bool Busy() const { return !FWaiting.isEmpty(); }
    QString Waiting() const { return FWaiting; }

    int Count() const { return FBackup.Count(); }
    const TSchedEvent *BackupAt(int Row) const { return Row >= 0 && Row < FBackup.Count() ? FBackup[Row] : nullptr; }
    TRestoreState StateOf(int Row) const;
    // The live event's name for a backup event of the same Id (empty when none).
    QString LiveNameOf(int Row) const;
    static QString StateText(TRestoreState State);
    // The state of Row as the window shows and says it: until the live list
    // has first been answered, that it is still being read (no state).
    QString StateTextOf(int Row) const;
    // The live list has been answered (read or not) at least once.
    bool LiveAnswered() const { return FLiveAnswered; }
    int MissingCount() const;
    // Raised whenever the states may have changed: the dialog fills its list again.
    int Generation() const { return FGeneration; }
    QString LoadedMessage() const;
    QString SelectionSpeech(int Row) const;

    // Restores the event of Row (reports the outcome).
    void RestoreRow(int Row);
    // Asks, then restores every event in file order on a worker and reports
    // the counts when it has ended. Returns at once.
    void RestoreAll();
    bool Running() const { return FRun != nullptr; }
    // A single restore's write is on its way: the window waits for its answer.
    bool Writing() const { return FWriting; }
    // Ends a running restore after the event in hand (said).
    void Cancel();
    bool DidRestore() const { return FChanged; }
    // A restore was sent, answered or not: the event list is read again.
    bool Attempted() const { return FAttempted; }
    // Called on the window's thread when a request starts, after each step of
    // a running restore, and when an answer was taken.
    std::function<void()> OnProgress;

    struct TCounts {
        int Restored = 0, Skipped = 0, Failed = 0, NotTried = 0;
        bool Cancelled = false, NoAnswer = false, NoBackup = false;
    };
    TCounts LastCounts() const { return FLast; }

private:
    TRestoreState Judge(const TSchedEvent &Ev) const;
    // The question before a live event of another name is overwritten; true for Yes.
    bool AskRenamed(const TSchedEvent &Ev);
    // Then, once the live list is known; said when it cannot be read.
    void NeedLive(std::function<void()> Then);
    void RestoreJudged(int Row);
    void StartRun();
    struct TAnswer;
    // A request starts: Waiting says WaitKey's text meanwhile.
    void Begin(const QString &WaitKey);
    std::function<void()> Answer(const std::shared_ptr<TAnswer> &A, std::function<void(TAnswer &)> Then);
    // A read on a worker, with the read face only, and Then with its answer.
    void Read(const QString &WaitKey, std::function<void(TAnswer &, const TSchedReads &)> Job,
              std::function<void(TAnswer &)> Then);
    // A write: one of the program end's jobs (What: for its log).
    void Write(const QString &What, std::function<void(TAnswer &, TSchedWrites &)> Job, std::function<void(TAnswer &)> Then);
    // The live list from an answer: read, or unknown until it is read again.
    void TakeLive(TAnswer &A);
    // Says what the window waits for; true while anything runs.
    bool StillBusy();
    TTarget Target() const { return TargetOf(FLocal); }

    struct TRun;
    // The worker's end, on the window's thread.
    void RunEnded(const std::shared_ptr<TRun> &Run);

    TSchedContext FCtx;
    bool FLocal;
    std::shared_ptr<TRun> FRun;
    // Answers of a worker reach this object only while it lives.
    std::shared_ptr<int> FAlive = std::make_shared<int>(0);
    TSchedEvents FBackup, FLive;
    bool FLiveOk = false;
    bool FLiveAnswered = false;
    QString FWaiting;
    int FAsked = 0; // the request whose waiting may be said
    bool FChanged = false;
    bool FAttempted = false;
    bool FWriting = false;
    int FGeneration = 0;
    TCounts FLast;
    // A single write or Restore all on its way: one of the end's jobs.
    TEndJob FJob;
};
