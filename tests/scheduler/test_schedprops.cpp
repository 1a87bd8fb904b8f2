// The scheduler window's state against a small model of two playout
// stations: random adds, edits and deletes, each answered as applied,
// refused, lost (silent) or applied without an answer, an editor that is
// confirmed again after a failure, Escape while a write is on its way, the
// window opened again, and a profile switch to the other station. No event is
// ever doubled, lost, or written to the station that was not asked.

#include "backend/scheduler/schedevent.h"
#include "backend/scheduler/schedevents.h"
#include "backend/scheduler/schedstation.h"
#include "backend/scheduler/schedtemplate.h"
#include "core/netpool.h"
#include "core/texts/texts.h"
#include "fakesched.h"
#include "scheduler/schedformstate.h"
#include "support/testsupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QMutex>
#include <QMutexLocker>
#include <QTimer>
#include <map>
#include <rapidcheck/gtest.h>
#include <rapidcheck/state.h>

namespace {
enum TMode { mdApplied, mdRefused, mdSilent, mdAppliedNoAnswer };
bool Applies(int M) { return M == mdApplied || M == mdAppliedNoAnswer; }

// Two playout stations in memory, told apart by the address of the station a
// request names. A listing fills what a real one computes itself (the next
// run); each write takes the mode set for it.
class TTwoStations : public ISchedulerControl {
public:
    int NextMode = mdApplied;

    bool List(TSchedEvents *Out, const TSchedStation &At) override {
        QMutexLocker l(&FLock);
        Out->Clear();
        for (const TSchedEvent &e : FEvents[At.Instance().Site]) {
            auto *c = Out->Add(new TSchedEvent);
            c->Assign(&e);
            c->Put(QStringLiteral("NextRunStr"), QStringLiteral("2026-12-17 %1").arg(++FTick));
            c->Put(QStringLiteral("TimeToStart"), QString::number(FTick));
        }
        return true;
    }
    bool State(bool &IsOn, const TSchedStation &) override { return IsOn = true; }
    bool SetState(bool, const TSchedStation &) override { return false; }
    bool Run(const QString &, bool, const TSchedStation &) override { return false; }
    bool Delete(const QString &, const TSchedStation &) override { return false; }
    bool Update(const TSchedEvent *, const TSchedStation &) override { return false; }
    bool Add(const TSchedEvent *, const TSchedStation &) override { return false; }
    TSchedOutcome Write(const TSchedEvent *Ev, bool Exists, const TSchedStation &At) override {
        QMutexLocker l(&FLock);
        const int mode = Take();
        if (Applies(mode)) {
            QList<TSchedEvent> &evs = FEvents[At.Instance().Site];
            if (Exists) {
                for (TSchedEvent &e : evs)
                    if (e.Id() == Ev->Id())
                        Keep(e, *Ev, e.Id());
            } else {
                evs.append(TSchedEvent());
                Keep(evs.last(), *Ev, QString::number(++FNextId));
            }
        }
        return Outcome(mode);
    }
    TSchedOutcome Remove(const QString &Id, const TSchedStation &At) override {
        QMutexLocker l(&FLock);
        const int mode = Take();
        if (Applies(mode))
            FEvents[At.Instance().Site].removeIf([&Id](const TSchedEvent &E) { return E.Id() == Id; });
        return Outcome(mode);
    }
    // The task names of a station.
    QStringList Tasks(const QString &Site) {
        QMutexLocker l(&FLock);
        QStringList t;
        for (const TSchedEvent &e : FEvents[Site])
            t << e.TaskName();
        std::sort(t.begin(), t.end());
        return t;
    }

private:
    int Take() { return std::exchange(NextMode, int(mdApplied)); }
    static TSchedOutcome Outcome(int M) {
        return M == mdApplied ? TSchedOutcome::Done : M == mdRefused ? TSchedOutcome::Refused : TSchedOutcome::NoAnswer;
    }
    // What a playout system keeps of a write: never what the client sent for
    // the attributes it computes itself.
    static void Keep(TSchedEvent &Into, const TSchedEvent &Sent, const QString &Id) {
        Into.Clear();
        for (int i = 0; i < Sent.Count(); ++i)
            if (!IsPeerComputedAttr(Sent.NameAt(i)))
                Into.Put(Sent.NameAt(i), Sent.ValueAt(i));
        Into.Put(QStringLiteral("Id"), Id);
    }
    QMutex FLock;
    std::map<QString, QList<TSchedEvent>> FEvents;
    int FNextId = 0, FTick = 0;
};

const QString SiteA = QStringLiteral("http://a.invalid"), SiteB = QStringLiteral("http://b.invalid");

// What must hold: the tasks of each station.
struct TModel {
    std::map<QString, QStringList> Tasks{{SiteA, {}}, {SiteB, {}}};
    QString Current = SiteA;
    int Named = 0; // task names given so far
    QStringList &Here() { return Tasks[Current]; }
};

// The window's state over the two stations; the editor's answers come from the command.
struct TSut {
    TSut() {
        Ctx.Scheduler = [this] { return Peer; };
        Ctx.Voice = &Voice;
        Ctx.Dialogs = &Dialogs;
        SetBossInstance(false, {SiteA, QString(), QStringLiteral("pw")});
        SchedStationsChanged();
        // New events come from a template that learned the attributes a
        // station computes itself, with empty values.
        TSchedEvent tpl;
        SetDefaultEventAttrs(&tpl);
        tpl.Put(QStringLiteral("NextRunStr"), QString());
        tpl.Put(QStringLiteral("TimeToStart"), QString());
        RC_ASSERT(SchedSaveTemplate(&tpl));
        Open();
    }
    ~TSut() {
        State.reset();
        TNetPool::Idle(10000);
        Pump();
        SetBossInstance(false, {});
    }
    void Open() {
        State = std::make_unique<TSchedFormState>(Ctx);
        State->EditEvent = [this](TSchedEvent &Ev, const QStringList &, bool, TSchedEditDoc &) { return Editor(Ev); };
        State->Reload(QString());
        Settle();
    }
    // The event loop runs until nothing waits (bounded); then the posted reopenings of the editor.
    void Settle() {
        const QDeadlineTimer deadline(10000);
        int quiet = 0;
        while (quiet < 5 && !deadline.hasExpired()) {
            Pump();
            quiet = State && State->Busy() ? 0 : quiet + 1;
        }
        RC_ASSERT(!(State && State->Busy()));
    }
    // Answers posted by a worker, and what they post in turn (the editor opened again).
    static void Pump() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    }
    int RowOf(const QString &Task) const {
        for (int i = 0; i < State->Rows().size(); ++i)
            if (State->Rows().at(i).Task == Task)
                return i;
        return -1;
    }
    bool Editor(TSchedEvent &Ev) {
        ++Opens;
        if (Opens == 1) {
            Ev.Put(QStringLiteral("TaskName"), Name);
            Ev.Put(QStringLiteral("Time"), QStringLiteral("2025-01-01 12:00:00"));
            return true;
        }
        // Opened again after a failure: OK once more with the retry's mode, or Cancel.
        if (Opens == 2 && Retry) {
            Peer->NextMode = RetryMode;
            return true;
        }
        return false;
    }

    std::shared_ptr<TTwoStations> Peer = std::make_shared<TTwoStations>();
    TSchedContext Ctx;
    TRecVoice Voice;
    TScriptedDialogs Dialogs;
    std::unique_ptr<TSchedFormState> State;
    QString Name;
    int Opens = 0;
    bool Retry = false;
    int RetryMode = mdApplied;
};

using TCmd = rc::state::Command<TModel, TSut>;

// After Cmd: each station holds what the model says, each task once.
void Check(const TCmd &Cmd, const TModel &Before, TSut &S) {
    TModel after = Before;
    Cmd.apply(after);
    for (const auto &[site, tasks] : after.Tasks) {
        QStringList want = tasks;
        std::sort(want.begin(), want.end());
        const QStringList have = S.Peer->Tasks(site);
        if (have != want)
            RC_FAIL((site + QStringLiteral(": has ") + have.join(u',') + QStringLiteral(", wants ") + want.join(u',') +
                     QStringLiteral(" / said ") + S.Voice.Said.join(QStringLiteral(" | ")))
                        .toStdString());
    }
}

// A new event from the editor; a failure opens it again and the presenter
// may confirm once more (Retry). Escape: the window closes while it is sent.
struct TNew : TCmd {
    int Mode = *rc::gen::inRange(0, 4);
    bool Retry = *rc::gen::arbitrary<bool>();
    int RetryMode = *rc::gen::inRange(0, 4);
    bool Esc = *rc::gen::weightedElement<bool>({{4, false}, {1, true}});
    void apply(TModel &M) const override {
        const QString name = QStringLiteral("T%1").arg(++M.Named);
        if (Applies(Mode) || (!Esc && Mode != mdAppliedNoAnswer && Retry && Applies(RetryMode)))
            M.Here() << name;
    }
    void run(const TModel &M, TSut &S) const override {
        S.Name = QStringLiteral("T%1").arg(M.Named + 1);
        S.Opens = 0;
        S.Retry = Retry;
        S.RetryMode = RetryMode;
        S.Peer->NextMode = Mode;
        S.Dialogs.Answers = {mrNo}; // the template's values
        S.State->NewEvent(-1);
        if (Esc) {
            S.State.reset();
            TNetPool::Idle(10000);
            S.Pump();
            S.Open();
        }
        S.Settle();
        Check(*this, M, S);
    }
    void show(std::ostream &Os) const override {
        Os << "New mode " << Mode << (Retry ? " retry " : " ") << RetryMode << (Esc ? " esc" : "");
    }
};

// Deletes one listed event of the current station.
struct TDelete : TCmd {
    int Mode = *rc::gen::inRange(0, 4);
    int Pick = *rc::gen::inRange(0, 1000);
    void checkPreconditions(const TModel &M) const override {
        RC_PRE(!M.Tasks.at(M.Current).isEmpty());
    }
    QString Task(const TModel &M) const {
        QStringList t = M.Tasks.at(M.Current);
        std::sort(t.begin(), t.end());
        return t.at(Pick % t.size());
    }
    void apply(TModel &M) const override {
        if (Applies(Mode))
            M.Here().removeOne(Task(M));
    }
    void run(const TModel &M, TSut &S) const override {
        const int row = S.RowOf(Task(M));
        RC_ASSERT(row >= 0);
        S.Peer->NextMode = Mode;
        S.Dialogs.Answers = {mrYes};
        S.State->DeleteEvent(row);
        S.Settle();
        Check(*this, M, S);
    }
    void show(std::ostream &Os) const override { Os << "Delete " << Pick << " mode " << Mode; }
};

// Another profile, naming the other station; the window is opened again on it.
struct TSwitch : TCmd {
    void apply(TModel &M) const override { M.Current = M.Current == SiteA ? SiteB : SiteA; }
    void run(const TModel &M, TSut &S) const override {
        S.State.reset();
        SetBossInstance(false, {M.Current == SiteA ? SiteB : SiteA, QString(), QStringLiteral("pw")});
        SchedStationsChanged();
        TNetPool::Idle(10000);
        S.Pump();
        S.Open();
        Check(*this, M, S);
    }
    void show(std::ostream &Os) const override { Os << "Switch"; }
};
} // namespace

RC_GTEST_PROP(SchedFormProps, NoEventIsDoubledLostOrWrittenToTheOtherStation, ()) {
    TProgramDir dir;
    dir.InstallLanguageFiles();
    RC_ASSERT(LoadTransTable(QStringLiteral("de")));
    TModel model;
    TSut sut;
    rc::state::check(model, sut, rc::state::gen::execOneOfWithArgs<TNew, TDelete, TSwitch>());
    ResetTextsForTests();
}
