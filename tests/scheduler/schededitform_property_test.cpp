// The real event editor, offscreen, opened by the scheduler window's state on
// an event of a playout system in memory whose answers come only when let
// through: random edits of the name, OK, lines added in the command wizard
// and paths chosen in the picker while a write's answer comes in, Escape
// with its question answered Yes or No (an answer coming while it is open),
// writes taken, refused, lost or taken without an answer, let through in
// any order. Throughout: "verworfen" is never said while a write of the
// change is on its way, a wizard's line is said taken only into an editor
// still open; at the end the playout system holds the presenter's last edit
// unless the presenter dropped it (and was told so).
#include "backend/scheduler/schedevent.h"
#include "backend/scheduler/schedevents.h"
#include "backend/scheduler/schedstation.h"
#include "core/netpool.h"
#include "core/texts/texts.h"
#include "fakesched.h"
#include "scheduler/schededitdoc.h"
#include "scheduler/schedformstate.h"
#include "scheduler/ui/schededitform.h"
#include "support/testsupport.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QMutex>
#include <QMutexLocker>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSemaphore>
#include <atomic>
#include <memory>
#include <rapidcheck/gtest.h>

namespace {
enum TMode { mdApplied, mdRefused, mdSilent, mdAppliedNoAnswer };
bool Applies(int M) { return M == mdApplied || M == mdAppliedNoAnswer; }

// One station in memory; a write waits until it is let through and then
// takes the mode set for it when it was sent.
class TGatedStation : public ISchedulerControl {
public:
    TGatedStation() {
        TSchedEvent e;
        e.Put(QStringLiteral("Id"), QStringLiteral("1"));
        e.Put(QStringLiteral("TaskName"), QStringLiteral("News"));
        e.Put(QStringLiteral("EnabledEvent"), QStringLiteral("True"));
        e.Put(QStringLiteral("TimeType"), QStringLiteral("0"));
        e.Put(QStringLiteral("Time"), QStringLiteral("2025-01-01 10:00:00"));
        e.Put(QStringLiteral("Days"), QStringLiteral("1111111"));
        e.Put(QStringLiteral("FileName"), QStringLiteral("D:\\Jingles\\a.mp3"));
        FEvents.append(e);
    }
    std::atomic<int> NextMode{mdApplied};
    std::atomic<int> InFlight{0}; // writes sent, not answered
    std::atomic<int> Sent{0};
    std::atomic<bool> Free{false}; // every write goes through at once
    QSemaphore Gate;

    bool List(TSchedEvents *Out, const TSchedStation &) override {
        QMutexLocker l(&FLock);
        Out->Clear();
        for (const TSchedEvent &e : FEvents) {
            auto *c = Out->Add(new TSchedEvent);
            c->Assign(&e);
        }
        return true;
    }
    bool State(bool &IsOn, const TSchedStation &) override { return IsOn = true; }
    bool SetState(bool, const TSchedStation &) override { return false; }
    bool Run(const QString &, bool, const TSchedStation &) override { return false; }
    bool Delete(const QString &, const TSchedStation &) override { return false; }
    bool Update(const TSchedEvent *, const TSchedStation &) override { return false; }
    bool Add(const TSchedEvent *, const TSchedStation &) override { return false; }
    TSchedOutcome Write(const TSchedEvent *Ev, bool Exists, const TSchedStation &) override {
        const int mode = NextMode.exchange(mdApplied);
        ++InFlight;
        ++Sent;
        while (!Free && !Gate.tryAcquire(1, 5)) {
        }
        {
            QMutexLocker l(&FLock);
            if (Applies(mode) && Exists) {
                for (TSchedEvent &e : FEvents)
                    if (e.Id() == Ev->Id())
                        e.Assign(Ev);
            } else if (Applies(mode)) {
                FEvents.append(TSchedEvent());
                FEvents.last().Assign(Ev);
                FEvents.last().Put(QStringLiteral("Id"), QString::number(100 + FEvents.size()));
            }
        }
        --InFlight;
        return mode == mdApplied ? TSchedOutcome::Done : mode == mdRefused ? TSchedOutcome::Refused : TSchedOutcome::NoAnswer;
    }
    TSchedOutcome Remove(const QString &, const TSchedStation &) override { return TSchedOutcome::Refused; }
    // The event edited: the first one, or the one added last.
    TSchedEvent Stored() {
        QMutexLocker l(&FLock);
        return FEvents.last();
    }
    int Count() {
        QMutexLocker l(&FLock);
        return int(FEvents.size());
    }

private:
    QMutex FLock;
    QList<TSchedEvent> FEvents;
};

// What the presenter does, one step at a time.
enum TStepKind { skName, skOk, skWizard, skPicker, skEscape, skLetThrough, skMode };
struct TStep {
    TStepKind Kind = skName;
    int Mode = mdApplied;  // skMode: how the next write is taken
    bool Yes = false;      // skEscape: the drop question's answer; skWizard/skPicker: OK (else Cancel)
    bool During = false;   // an answer comes while the wizard, the picker or the question is open
};
std::ostream &operator<<(std::ostream &Os, const TStep &S) {
    static const char *const kinds[] = {"name", "ok", "wizard", "picker", "escape", "let through", "mode"};
    Os << kinds[S.Kind];
    if (S.Kind == skMode)
        Os << ' ' << S.Mode;
    if (S.Kind == skEscape || S.Kind == skWizard || S.Kind == skPicker)
        Os << (S.Yes ? " yes" : " no") << (S.During ? " answered meanwhile" : "");
    return Os;
}
} // namespace

namespace rc {
template <> struct Arbitrary<TStep> {
    static Gen<TStep> arbitrary() {
        return gen::build<TStep>(
            gen::set(&TStep::Kind, gen::weightedElement<TStepKind>({{3, skName}, {3, skOk}, {2, skWizard}, {1, skPicker},
                                                                   {2, skEscape}, {3, skLetThrough}, {2, skMode}})),
            gen::set(&TStep::Mode, gen::inRange(0, 4)), gen::set(&TStep::Yes, gen::arbitrary<bool>()),
            gen::set(&TStep::During, gen::arbitrary<bool>()));
    }
};
} // namespace rc

namespace {
// The presenter's hands and ears on the window's state and its editor.
class TEditorRun : public IDialogService {
public:
    TEditorRun(std::vector<TStep> Steps, bool New) : FSteps(std::move(Steps)), FNew(New) {
        Ctx.Scheduler = [this] { return Peer; };
        Ctx.Voice = &Voice;
        Ctx.Dialogs = this;
        Ctx.EditCommandLine = [this](QString &Line) { return SubDialog([&Line, this] { Line = NextLine(); }); };
        Ctx.PickPath = [this](QString &Path, bool) {
            return SubDialog([&Path, this] { Path = QStringLiteral("D:\\Art\\p%1.jpg").arg(++FSerial); });
        };
        Voice.Heard = [this](const QString &Line) { Heard(Line); };
        SetBossInstance(false, {QStringLiteral("http://a.invalid"), QString(), QStringLiteral("pw")});
        SchedStationsChanged();
        State = std::make_unique<TSchedFormState>(Ctx);
        State->EditEvent = [this](TSchedEvent &Ev, const QStringList &Groups, bool IsNew, TSchedEditDoc &Doc) {
            return Editor(Ev, Groups, IsNew, Doc);
        };
        State->Reload(QString());
        Settle();
    }
    ~TEditorRun() override {
        Peer->Free = true;
        State.reset();
        TNetPool::Idle(10000);
        Pump();
        SetBossInstance(false, {});
    }

    // Opens the editor on the event and works through the steps; then every
    // write goes through, and an editor still open (or opened again) sends
    // what it holds.
    void Run() {
        if (FNew)
            State->NewEvent(0);
        else
            State->EditEventAt(0);
        Finish();
        Settle();
        for (const QString &f : Faults)
            RC_FAIL(f.toStdString() + " / said: " + Voice.Said.join(QStringLiteral(" | ")).toStdString());
        // A new event is added once at most.
        RC_ASSERT(Peer->Count() <= 2);
        if (FNew && Peer->Count() == 1) {
            if (!FDroppedLast)
                RC_FAIL("the new event is not there / said: " + Voice.Said.join(QStringLiteral(" | ")).toStdString());
            return;
        }
        // The presenter's last edit is what the playout system holds, unless
        // it was dropped on the presenter's word.
        if (!FDroppedLast) {
            const TSchedEvent stored = Peer->Stored();
            const TSchedEditState held = Normal(Normal(stored), stored);
            if (!(held == FLast))
                RC_FAIL(("holds " + held.Name + " [" + held.Actions.join(u',') + "] " + held.ArtworkFN + ", edited " +
                         FLast.Name + " [" + FLast.Actions.join(u',') + "] " + FLast.ArtworkFN + " / said: " +
                         Voice.Said.join(QStringLiteral(" | ")))
                            .toStdString());
        }
    }

    // IDialogService: the drop question; an answer may come while it is open.
    TModalResult MessageDlg(const QString &, const QString &Text, TMsgDlgType, TMsgDlgButtons, TMsgDlgBtn) override {
        if (Text == Tr(QStringLiteral("Sched-Ed-Drop-Qry"))) {
            if (FAnswerDuring)
                LetOneThrough();
            return FYes ? mrYes : mrNo;
        }
        return mrNo;
    }
    bool InputQuery(const QString &, const QString &, QString &) override { return false; }
    bool SaveFileDlg(const QString &, QString &) override { return false; }
    bool OpenFileDlg(const QString &, QString &) override { return false; }
    bool ShowModal(const QString &, const std::function<bool()> &) override { return false; }

private:
    // The values an event carries as OK would store them and the editor shows them back.
    static TSchedEditState Normal(const TSchedEvent &Ev) {
        TSchedEditState s;
        s.Load(Ev);
        return s;
    }
    static TSchedEditState Normal(const TSchedEditState &Values, const TSchedEvent &Base) {
        TSchedEvent ev;
        ev.Assign(&Base);
        Values.Store(ev, false, [](const QString &) { return false; });
        return Normal(ev);
    }

    void Heard(const QString &Line) {
        if (Line == Tr(QStringLiteral("Sched-Ed-Dropped-Msg"))) {
            if (Peer->InFlight > 0 || State->Writing())
                Faults << QStringLiteral("said dropped while its write is on its way");
            FDropSaid = true;
        }
        // Said saved: the playout system holds the event under the name said.
        const QString saved = TransLang(QStringLiteral("Sched-Ed-Saved-Msg"), {QStringLiteral("\x01")});
        const QString before = saved.section(QChar(1), 0, 0), after = saved.section(QChar(1), 1);
        if (Line.startsWith(before) && Line.endsWith(after) &&
            Line.mid(before.size(), Line.size() - before.size() - after.size()) != Peer->Stored().TaskName())
            Faults << QStringLiteral("said saved, but the playout system holds another name: ") + Line;
        const QString taken = TransLang(QStringLiteral("Sched-Ed-Wiz-OK-Msg"), {987654});
        if (Line.startsWith(taken.left(taken.indexOf(QStringLiteral("987654")))) &&
            (!FForm || !FForm->isVisible()))
            Faults << QStringLiteral("a wizard's line said taken into an editor that is closed");
    }

    // A dialog of the editor's own: an answer may come while it is open.
    bool SubDialog(const std::function<void()> &Fill) {
        if (FAnswerDuring)
            LetOneThrough();
        if (!FYes)
            return false;
        Fill();
        return true;
    }
    QString NextLine() { return QStringLiteral("D:\\Jingles\\w%1.mp3").arg(++FSerial); }

    static void Pump() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    }
    void Settle() {
        const QDeadlineTimer deadline(10000);
        int quiet = 0;
        while (quiet < 5 && !deadline.hasExpired()) {
            Pump();
            quiet = State->Busy() ? 0 : quiet + 1;
        }
        RC_ASSERT(!State->Busy());
    }
    // A held write is answered, and its answer taken by the window.
    void LetOneThrough() {
        if (Peer->InFlight == 0)
            return;
        Peer->Gate.release();
        const QDeadlineTimer deadline(10000);
        while (State->Writing() && !deadline.hasExpired())
            Pump();
        Pump();
    }

    bool Editor(TSchedEvent &Ev, const QStringList &Groups, bool IsNew, TSchedEditDoc &Doc) {
        TSchedEditForm form(Ctx, &Ev, Doc, Groups, IsNew);
        FForm = &form;
        form.show();
        // A new event gets its name, its time and one action line first.
        if (IsNew && !Doc.Changed()) {
            form.findChild<QLineEdit *>(QStringLiteral("EdName"))->setText(QStringLiteral("Neu"));
            form.findChild<QLineEdit *>(QStringLiteral("EdTime"))->setText(QStringLiteral("10:00:00"));
            form.Memo()->setPlainText(QStringLiteral("D:\\Jingles\\neu.mp3"));
        }
        const TSchedEvent base = Ev;
        while (form.isVisible() && FNext < FSteps.size())
            Do(form, FSteps[FNext++]);
        // The presenter is done: every write goes through, and what the
        // editor still holds is sent.
        for (int i = 0; i < 5 && form.isVisible(); ++i) {
            Peer->Free = true;
            Peer->Gate.release(100);
            Settle();
            if (form.isVisible() && form.Changed())
                form.BtnOK()->click();
            Settle();
            if (form.isVisible() && !form.Changed())
                form.BtnCancel()->click();
        }
        FLast = Normal(form.State(), base);
        FDroppedLast = FDropSaid;
        FForm = nullptr;
        return form.result() == QDialog::Accepted;
    }

    void Do(TSchedEditForm &Form, const TStep &S) {
        FYes = S.Yes;
        FAnswerDuring = S.During;
        switch (S.Kind) {
        case skName:
            Form.findChild<QLineEdit *>(QStringLiteral("EdName"))->setText(QStringLiteral("N%1").arg(++FSerial));
            FDropSaid = false;
            break;
        case skOk: {
            // The write reaches the station before the next step: it takes
            // the mode set before it.
            const int before = Peer->Sent;
            const bool busy = State->Busy();
            Form.BtnOK()->click();
            const QDeadlineTimer deadline(10000);
            while (!busy && State->Writing() && Peer->Sent == before && !deadline.hasExpired())
                Pump();
            break;
        }
        case skWizard:
            FDropSaid = FDropSaid && !S.Yes;
            Form.findChild<QPushButton *>(QStringLiteral("BtnWizNew"))->click();
            break;
        case skPicker:
            FDropSaid = FDropSaid && !S.Yes;
            if (QCheckBox *on = Form.findChild<QCheckBox *>(QStringLiteral("ChkArtwork")); on && !on->isChecked())
                on->click();
            Form.findChild<QPushButton *>(QStringLiteral("BtnArtwork"))->click();
            break;
        case skEscape:
            Form.reject();
            break;
        case skLetThrough:
            LetOneThrough();
            break;
        case skMode:
            Peer->NextMode = S.Mode;
            break;
        }
        Pump();
    }

    void Finish() {
        Peer->Free = true;
        Peer->Gate.release(100);
        Settle();
    }

public:
    std::shared_ptr<TGatedStation> Peer = std::make_shared<TGatedStation>();
    TSchedContext Ctx;
    THeardVoice Voice;
    std::unique_ptr<TSchedFormState> State;

private:
    std::vector<TStep> FSteps;
    bool FNew = false;
    size_t FNext = 0;
    int FSerial = 0;
    bool FYes = false, FAnswerDuring = false;
    TSchedEditForm *FForm = nullptr;
    TSchedEditState FLast;
    bool FDroppedLast = false, FDropSaid = false;
    QStringList Faults;
};
} // namespace

RC_GTEST_PROP(SchedEditFormProps, NoEditLostNothingSaidDroppedOrTakenThatWasNot,
              (const std::vector<TStep> &Steps, bool New)) {
    TProgramDir dir;
    dir.InstallLanguageFiles();
    RC_ASSERT(LoadTransTable(QStringLiteral("de")));
    {
        TEditorRun run(Steps, New);
        run.Run();
    }
    ResetTextsForTests();
}
