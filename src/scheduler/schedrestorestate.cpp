#include "schedrestorestate.h"

#include "schedtexts.h"
#include "schedworker.h"

#include "backend/scheduler/schedevent.h"
#include "backend/scheduler/schedstation.h"
#include "core/netpool.h"
#include "core/texts/texts.h"

#include <QCoreApplication>
#include <QFile>
#include <QVector>

namespace {
// The state of a backup event against a live list.
TRestoreState JudgeAgainst(const TSchedEvents &Live, const TSchedEvent &Ev) {
    if (const TSchedEvent *live = Live.FindById(Ev.Id()))
        return live->TaskName() == Ev.TaskName() ? rsExists : rsRenamed;
    const QString task = Ev.TaskName(), time = Ev.Get(QStringLiteral("Time")), days = Ev.Get(QStringLiteral("Days"));
    for (int i = 0; i < Live.Count(); ++i) {
        const TSchedEvent *l = Live[i];
        if (l->TaskName() == task && l->Get(QStringLiteral("Time")) == time && l->Get(QStringLiteral("Days")) == days)
            return rsDuplicate;
    }
    return rsMissing;
}

void CopyEvents(const TSchedEvents &From, TSchedEvents &To) {
    To.Clear();
    for (int i = 0; i < From.Count(); ++i)
        To.Add(new TSchedEvent)->Assign(From[i]);
}

void OnWindowThread(const std::weak_ptr<int> &Alive, std::function<void()> Fn) { SchedOnWindowThread(Alive, std::move(Fn)); }
} // namespace

// What a worker of a single request brought back.
struct TSchedRestoreState::TAnswer {
    TSchedOutcome Outcome = TSchedOutcome::Refused;
    bool Listed = false, ListOk = false;
    TSchedEvents Live;
    // The state the event had against the list read just before its write.
    TRestoreState Judged = rsUnknown;
    bool Written = false; // the write went out
    void List(const TSchedReads &R) {
        Listed = true;
        ListOk = R.List(&Live);
    }
};

// One run of "restore all": the worker's own copy of the backup, the live
// list it reads itself at its start; what it found goes back as values.
struct TSchedRestoreState::TRun {
    TSchedEvents Backup, Live;
    bool LiveOk = false;
    QVector<bool> Approved; // live events of another name the presenter allowed to overwrite
    std::atomic<bool> Cancel{false};
    // Written by the worker, read on the window's thread after its end.
    TCounts Counts;
    bool Changed = false;
};

bool TSchedRestoreState::LoadFile(const QString &File, QString &Error) {
    QFile f(File);
    if (!f.open(QIODevice::ReadOnly)) {
        Error = f.errorString();
        return false;
    }
    // Read one byte beyond the cap: a file that grows meanwhile is caught too.
    const QByteArray data = f.read(MaxBackupBytes + 1);
    if (f.error() != QFileDevice::NoError) {
        Error = f.errorString();
        return false;
    }
    if (data.size() > MaxBackupBytes) {
        Error = QStringLiteral("file larger than %1 bytes").arg(MaxBackupBytes);
        return false;
    }
    QString text = QString::fromUtf8(data);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    ParseSchedList(text, &FBackup);
    ++FGeneration;
    return true;
}

void TSchedRestoreState::Begin(const QString &WaitKey) {
    FWaiting = Tr(WaitKey);
    if (OnProgress)
        OnProgress();
    // A wait longer than a moment is said, not only shown in the title.
    const int asked = ++FAsked;
    SchedAfter(FAlive, SchedWaitSpeechMs, [this, asked] {
        if (asked == FAsked && Busy())
            FCtx.Announce(FWaiting);
    });
}

std::function<void()> TSchedRestoreState::Answer(const std::shared_ptr<TAnswer> &A, std::function<void(TAnswer &)> Then) {
    return [this, A, Then = std::move(Then)] {
        FWaiting.clear();
        Then(*A);
        if (OnProgress)
            OnProgress();
    };
}

void TSchedRestoreState::Read(const QString &WaitKey, std::function<void(TAnswer &, const TSchedReads &)> Job,
                              std::function<void(TAnswer &)> Then) {
    auto a = std::make_shared<TAnswer>();
    const TSchedReads reads(FCtx.Sched(), TSchedStation::Now(Target()));
    if (!reads.Present()) {
        Then(*a);
        if (OnProgress)
            OnProgress();
        return;
    }
    Begin(WaitKey);
    SchedRead(FAlive, reads, [a, Job](const TSchedReads &R) { Job(*a, R); }, Answer(a, Then));
}

void TSchedRestoreState::Write(const QString &What, std::function<void(TAnswer &, TSchedWrites &)> Job,
                               std::function<void(TAnswer &)> Then) {
    auto a = std::make_shared<TAnswer>();
    const ISchedulerControlPtr sched = FCtx.Sched();
    if (!sched) {
        Then(*a);
        if (OnProgress)
            OnProgress();
        return;
    }
    Begin(QStringLiteral("Sched-Wait-Send-Msg"));
    FJob = SchedWrite(TEndJobCaption(QStringLiteral("Sched-Wait-Send-Msg")), What, sched, TSchedStation::Now(Target()),
                      [a, Job](TSchedWrites &W) { Job(*a, W); }, Answer(a, Then));
}

void TSchedRestoreState::TakeLive(TAnswer &A) {
    FLive.Clear();
    FLiveOk = A.Listed && A.ListOk;
    FLiveAnswered = true;
    if (FLiveOk)
        FLive = std::move(A.Live);
    ++FGeneration;
}

void TSchedRestoreState::LoadLive() {
    if (Busy() || FRun)
        return;
    Read(QStringLiteral("Sched-Wait-List-Msg"), [](TAnswer &A, const TSchedReads &R) { A.List(R); },
         [this](TAnswer &A) { TakeLive(A); });
}

bool TSchedRestoreState::StillBusy() {
    if (FRun) {
        FCtx.Report(Tr(QStringLiteral("Sched-Rest-Busy-Msg")));
        return true;
    }
    if (!Busy())
        return false;
    FCtx.SayNew(FWaiting);
    return true;
}

TRestoreState TSchedRestoreState::Judge(const TSchedEvent &Ev) const {
    if (!FLiveOk)
        return rsUnknown;
    return JudgeAgainst(FLive, Ev);
}

TRestoreState TSchedRestoreState::StateOf(int Row) const {
    const TSchedEvent *ev = BackupAt(Row);
    return ev ? Judge(*ev) : rsUnknown;
}

QString TSchedRestoreState::LiveNameOf(int Row) const {
    const TSchedEvent *ev = BackupAt(Row);
    const TSchedEvent *live = ev && FLiveOk ? FLive.FindById(ev->Id()) : nullptr;
    return live ? live->TaskName() : QString();
}

QString TSchedRestoreState::StateText(TRestoreState State) {
    switch (State) {
    case rsExists: return Tr(QStringLiteral("Sched-Rest-St-Exists"));
    case rsRenamed: return Tr(QStringLiteral("Sched-Rest-St-Renamed"));
    case rsDuplicate: return Tr(QStringLiteral("Sched-Rest-St-Dup"));
    case rsMissing: return Tr(QStringLiteral("Sched-Rest-St-Missing"));
    case rsUnknown: break;
    }
    return Tr(QStringLiteral("Sched-Rest-St-Unknown"));
}

QString TSchedRestoreState::StateTextOf(int Row) const {
    if (!FLiveAnswered && !FLiveOk)
        return Tr(QStringLiteral("Sched-Rest-St-Reading"));
    return StateText(StateOf(Row));
}

int TSchedRestoreState::MissingCount() const {
    int n = 0;
    for (int i = 0; i < FBackup.Count(); ++i)
        n += StateOf(i) == rsMissing ? 1 : 0;
    return n;
}

QString TSchedRestoreState::LoadedMessage() const {
    if (Busy())
        return FWaiting;
    QString s = TrCount(FBackup.Count(), QStringLiteral("Sched-Rest-Loaded-Msg"), {FBackup.Count()});
    // What is missing is known only against the live list.
    if (!FLiveOk)
        return s + QStringLiteral(". ") + Tr(QStringLiteral("Sched-Rest-NoLive-Msg"));
    const int missing = MissingCount();
    return s + QStringLiteral(", ") + TrCount(missing, QStringLiteral("Sched-Rest-Missing-Msg"), {missing});
}

QString TSchedRestoreState::SelectionSpeech(int Row) const {
    const TSchedEvent *ev = BackupAt(Row);
    if (!ev)
        return QString();
    return TransLang(QStringLiteral("Sched-Rest-Sel-Msg"),
                     {ev->TaskName(), TimeText(ev), DaysText(ev->Get(QStringLiteral("Days"))), StateTextOf(Row)});
}

void TSchedRestoreState::NeedLive(std::function<void()> Then) {
    // The list as it is when the presenter acts, not as it was when the
    // window opened: another hand may have changed it since.
    Read(QStringLiteral("Sched-Wait-List-Msg"), [](TAnswer &A, const TSchedReads &R) { A.List(R); },
            [this, Then](TAnswer &A) {
                TakeLive(A);
                if (FLiveOk)
                    Then();
                else
                    FCtx.Report(Tr(QStringLiteral("Sched-Rest-NoLive-Msg")));
            });
}

bool TSchedRestoreState::AskRenamed(const TSchedEvent &Ev) {
    const TSchedEvent *live = FLive.FindById(Ev.Id());
    const QString liveName = live ? live->TaskName() : QString();
    if (FCtx.Ask(TransLang(QStringLiteral("Sched-Rest-Renamed-Qry"), {liveName, Ev.TaskName()}), mbNo))
        return true;
    FCtx.Announce(TransLang(QStringLiteral("Sched-Rest-Renamed-Kept-Msg"), {liveName}));
    return false;
}

TSchedRestoreState::~TSchedRestoreState() {
    // A running worker ends after its request in hand; its answers are dropped.
    if (FRun)
        FRun->Cancel.store(true);
}

void TSchedRestoreState::RestoreRow(int Row) {
    if (StillBusy())
        return;
    if (!BackupAt(Row)) {
        FCtx.Report(Tr(QStringLiteral("Sched-NoSel-Msg")));
        return;
    }
    NeedLive([this, Row] { RestoreJudged(Row); });
}

void TSchedRestoreState::RestoreJudged(int Row) {
    const TSchedEvent *ev = BackupAt(Row);
    const TRestoreState state = StateOf(Row);
    const QString task = ev->TaskName();
    if (state == rsDuplicate) {
        FCtx.Report(TransLang(QStringLiteral("Sched-Rest-Skip-Msg"), {task}));
        return;
    }
    if (state != rsExists && state != rsRenamed && state != rsMissing) {
        FCtx.Report(Tr(QStringLiteral("Sched-Err-Msg")));
        return;
    }
    if (state == rsRenamed && !AskRenamed(*ev))
        return;
    auto sent = std::make_shared<TSchedEvent>();
    sent->Assign(ev);
    const bool approved = state == rsRenamed;
    FWriting = true;
    Write(
        QStringLiteral("restore of scheduler event ") + task,
        [sent, approved](TAnswer &A, TSchedWrites &W) {
            // Judged again against the list as it is just before the write:
            // what another hand did since the question counts.
            A.List(W);
            if (!A.ListOk) {
                A.Outcome = TSchedOutcome::NoAnswer;
                return;
            }
            A.Judged = JudgeAgainst(A.Live, *sent);
            if (A.Judged == rsDuplicate || (A.Judged == rsRenamed && !approved))
                return;
            A.Written = true;
            A.Outcome = W.Write(sent.get(), A.Judged != rsMissing);
            // Whatever the answer, even none (the event may have been
            // written): the live list as it is now judges the next restore.
            A.List(W);
        },
        [this, task](TAnswer &A) {
            FWriting = false;
            FAttempted = FAttempted || A.Written;
            TakeLive(A);
            if (!A.Written) {
                // Another hand made it a look-alike, or renamed the event,
                // since; or the list could not be read: nothing was sent.
                FCtx.Report(A.ListOk ? TransLang(QStringLiteral("Sched-Rest-Skip-Msg"), {task})
                                     : Tr(QStringLiteral("Sched-Rest-NoLive-Msg")));
                return;
            }
            if (A.Outcome != TSchedOutcome::Done) {
                FCtx.Report(SchedFailureText(A.Outcome, task, A.Listed && A.ListOk));
                return;
            }
            FChanged = true;
            FCtx.Report(A.Judged == rsMissing ? TransLang(QStringLiteral("Sched-Rest-Add-Msg"), {task})
                                              : TransLang(QStringLiteral("Sched-Rest-OK-Msg"), {task}));
        });
}

void TSchedRestoreState::RestoreAll() {
    if (StillBusy())
        return;
    if (!FCtx.Ask(TransLang(QStringLiteral("Sched-Rest-All-Qry"), {FBackup.Count()}), mbNo))
        return;
    NeedLive([this] { StartRun(); });
}

void TSchedRestoreState::StartRun() {
    const ISchedulerControlPtr sched = FCtx.Sched();
    auto run = std::make_shared<TRun>();
    CopyEvents(FBackup, run->Backup);
    run->Approved.fill(false, FBackup.Count());
    for (int i = 0; i < FBackup.Count(); ++i)
        if (Judge(*FBackup[i]) == rsRenamed)
            run->Approved[i] = AskRenamed(*FBackup[i]);
    FRun = run;
    const std::weak_ptr<int> alive = FAlive;
    // One of the end's jobs: given up, it stops after the event in hand.
    FJob = SchedWrite(TEndJobCaption(QStringLiteral("Sched-Wait-Send-Msg")), QStringLiteral("restore of scheduler events"),
                      sched, TSchedStation::Now(Target()), [this, run, alive](TSchedWrites &W) {
        const int n = run->Backup.Count();
        TCounts &c = run->Counts;
        int i = 0;
        // Judged against the list as it is when the run starts, after the
        // questions: another hand's look-alike added since is not added twice.
        if (!W.List(&run->Live)) {
            c.NoAnswer = true;
            c.NotTried = n;
            run->LiveOk = false;
            return;
        }
        for (; i < n; ++i) {
            if (run->Cancel.load()) {
                c.Cancelled = true;
                break;
            }
            const TSchedEvent &ev = *run->Backup[i];
            const TRestoreState state = JudgeAgainst(run->Live, ev);
            if (state == rsDuplicate || (state == rsRenamed && !run->Approved.value(i))) {
                ++c.Skipped;
                continue;
            }
            const QString task = ev.TaskName();
            OnWindowThread(alive, [this, i, n, task] {
                // Given up at the program's end: nothing more is said.
                if (!FJob.Running())
                    return;
                FCtx.SayNew(TransLang(QStringLiteral("Sched-Rest-Progress-Msg"), {i + 1, n, task}));
                // A step RadioBOSS keeps waiting says so, as every request does.
                const int step = ++FAsked;
                SchedAfter(FAlive, SchedWaitSpeechMs, [this, step] {
                    if (step == FAsked && FRun)
                        FCtx.Announce(Tr(QStringLiteral("Sched-Wait-Send-Msg")));
                });
                if (OnProgress)
                    OnProgress();
            });
            const TSchedOutcome out = W.Write(&ev, state != rsMissing);
            if (out == TSchedOutcome::Done) {
                ++c.Restored;
                run->Changed = true;
                if (TSchedEvent *live = run->Live.FindById(ev.Id()); live && state != rsMissing)
                    live->Assign(&ev);
                else
                    run->Live.Add(new TSchedEvent)->Assign(&ev);
                OnWindowThread(alive, [this] { FChanged = true; });
                continue;
            }
            ++c.Failed;
            if (out == TSchedOutcome::NoBackup) {
                // Nothing goes out without a backup of the list it changes.
                c.NoBackup = true;
                ++i;
                break;
            }
            if (out == TSchedOutcome::NoAnswer) {
                // The peer is gone: asking it about the rest would only add wait upon wait.
                c.NoAnswer = true;
                ++i;
                break;
            }
        }
        c.NotTried = n - i;
        // The live list as the playout system now has it, also after a
        // write that got no answer (it may have been taken). Without it the
        // loop's own copy would be a guess: the states stay unknown until
        // it is read again.
        run->LiveOk = false;
        TSchedEvents now;
        if (W.List(&now)) {
            run->Live = std::move(now);
            run->LiveOk = true;
        }
    }, [this, run] { RunEnded(run); }, [run] { run->Cancel = true; });
}

void TSchedRestoreState::Cancel() {
    if (!FRun || FRun->Cancel.exchange(true))
        return;
    FCtx.SayNew(Tr(QStringLiteral("Sched-Rest-Cancel-Spk")));
}

void TSchedRestoreState::RunEnded(const std::shared_ptr<TRun> &Run) {
    if (FRun != Run)
        return;
    FRun.reset();
    const TCounts c = Run->Counts;
    FAttempted = FAttempted || c.Restored + c.Failed > 0;
    FLast = c;
    FChanged = FChanged || Run->Changed;
    FLive = std::move(Run->Live);
    FLiveOk = Run->LiveOk;
    ++FGeneration;
    if (c.NoAnswer)
        FCtx.Report(TransLang(QStringLiteral("Sched-Rest-Stopped-Msg"), {c.Restored, c.Skipped, c.Failed, c.NotTried}));
    else if (c.NoBackup)
        FCtx.Report(TransLang(QStringLiteral("Sched-Rest-NoBackup-Msg"), {c.Restored, c.Skipped, c.NotTried}));
    else if (c.Cancelled)
        FCtx.Report(TransLang(QStringLiteral("Sched-Rest-Cancelled-Msg"), {c.Restored, c.Skipped, c.Failed, c.NotTried}));
    else
        FCtx.Report(TransLang(QStringLiteral("Sched-Rest-Done-Msg"), {c.Restored, c.Skipped, c.Failed}));
    if (OnProgress)
        OnProgress();
}
