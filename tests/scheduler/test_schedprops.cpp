// The real scheduler window and its real event editor, offscreen, against a
// model of two playout stations whose writes wait until let through: random
// new events and edits (a field half filled so that OK refuses it, an action
// "CueNextOnEnd" whose question is answered Yes or No), each write applied,
// refused, lost (silent) or applied without an answer; Escape twice in the
// editor and twice in the window before the answer; an end with nobody to
// ask at any of these moments; deletes; a profile switch to the other
// station. Throughout: no edit is ever lost (it stands on the station, in the
// editor, or in a copy that holds the form as the presenter left it, unless
// the presenter dropped it and was told so), nothing is said that did not
// happen, no event is doubled or written to the station that was not asked.

#include "backend/scheduler/schedevent.h"
#include "backend/scheduler/schedevents.h"
#include "backend/scheduler/schedstation.h"
#include "backend/scheduler/schedtemplate.h"
#include "core/netpool.h"
#include "core/texts/texts.h"
#include "fakesched.h"
#include "halffilled.h"
#include "scheduler/schededitdoc.h"
#include "scheduler/schedformstate.h"
#include "scheduler/ui/schededitform.h"
#include "scheduler/ui/schedform.h"
#include "support/testsupport.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QMutex>
#include <QMutexLocker>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSemaphore>
#include <atomic>
#include <map>
#include <optional>
#include <rapidcheck/gtest.h>

namespace {
enum TMode { mdApplied, mdRefused, mdSilent, mdAppliedNoAnswer };
bool Applies(int M) { return M == mdApplied || M == mdAppliedNoAnswer; }

// Two playout stations in memory, told apart by the address of the station a
// request names. A listing fills what a real one computes itself (the next
// run); each write takes the mode set for it, and waits while the gate is shut.
class TTwoStations : public ISchedulerControl {
public:
    std::atomic<int> NextMode{mdApplied};
    std::atomic<bool> Shut{false};
    std::atomic<int> InFlight{0};
    QSemaphore Gate;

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
        const int mode = NextMode.exchange(mdApplied);
        ++InFlight;
        while (Shut && !Gate.tryAcquire(1, 5)) {
        }
        {
            QMutexLocker l(&FLock);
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
        }
        --InFlight;
        return Outcome(mode);
    }
    TSchedOutcome Remove(const QString &Id, const TSchedStation &At) override {
        QMutexLocker l(&FLock);
        const int mode = NextMode.exchange(mdApplied);
        if (Applies(mode))
            FEvents[At.Instance().Site].removeIf([&Id](const TSchedEvent &E) { return E.Id() == Id; });
        return Outcome(mode);
    }
    // Writes wait from now on, until Open.
    void Close() {
        Gate.tryAcquire(Gate.available());
        Shut = true;
    }
    void Open() {
        Shut = false;
        Gate.release(100);
    }
    // The task names of a station, sorted.
    QStringList Tasks(const QString &Site) {
        QMutexLocker l(&FLock);
        QStringList t;
        for (const TSchedEvent &e : FEvents[Site])
            t << e.TaskName();
        std::sort(t.begin(), t.end());
        return t;
    }

private:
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

// What the presenter does once OK has sent the write.
enum TAfter { afWait, afEditorEscTwice, afWindowEscTwiceToo };
// When an end with nobody to ask comes: not in this step, in the editor
// after OK, or once the editor (and, as chosen, the window) has closed.
enum TEndAt { enNone, enInEditor, enAfterEditor };
enum TKind { ckEdit, ckDelete, ckSwitch };

struct TStep {
    TKind Kind = ckEdit;
    bool New = true;
    int Pick = 0;
    int Half = hfNone;
    bool Cue = false, CueYes = false;
    int Mode = mdApplied;
    int After = afWait;
    int EndAt = enNone;
};
std::ostream &operator<<(std::ostream &Os, const TStep &S) {
    static const char *const kinds[] = {"edit", "delete", "switch"};
    Os << kinds[S.Kind];
    if (S.Kind == ckSwitch)
        return Os;
    Os << " pick " << S.Pick << " mode " << S.Mode;
    if (S.Kind == ckEdit)
        Os << (S.New ? " new" : " existing") << " half " << S.Half << (S.Cue ? (S.CueYes ? " cue yes" : " cue no") : "")
           << " after " << S.After << " end " << S.EndAt;
    return Os;
}
} // namespace

namespace rc {
template <> struct Arbitrary<TStep> {
    static Gen<TStep> arbitrary() {
        return gen::build<TStep>(
            gen::set(&TStep::Kind, gen::weightedElement<TKind>({{6, ckEdit}, {2, ckDelete}, {1, ckSwitch}})),
            gen::set(&TStep::New, gen::arbitrary<bool>()), gen::set(&TStep::Pick, gen::inRange(0, 1000)),
            gen::set(&TStep::Half, gen::weightedElement<int>({{6, hfNone}, {1, hfHourless}, {1, hfDayless}, {1, hfWeekless},
                                                              {1, hfBadExpiryTime}, {1, hfNumberTooLarge}})),
            gen::set(&TStep::Cue, gen::weightedElement<bool>({{3, false}, {1, true}})),
            gen::set(&TStep::CueYes, gen::arbitrary<bool>()), gen::set(&TStep::Mode, gen::inRange(0, 4)),
            gen::set(&TStep::After, gen::inRange(0, 3)),
            gen::set(&TStep::EndAt, gen::weightedElement<int>({{8, enNone}, {1, enInEditor}, {1, enAfterEditor}})));
    }
};
} // namespace rc

namespace {
// The presenter's hands and ears on the real window and its editor.
class TWindowRun : public IDialogService {
public:
    TWindowRun() {
        Ctx.Scheduler = [this] { return Peer; };
        Ctx.Voice = &Voice;
        Ctx.Dialogs = this;
        Ctx.Copies = &Copies;
        Voice.Heard = [this](const QString &Line) { Heard(Line); };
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
    ~TWindowRun() override {
        Peer->Open();
        Settle();
        delete Window.data();
        TNetPool::Idle(10000);
        Pump();
        SetBossInstance(false, {});
    }

    void Run(const std::vector<TStep> &Steps) {
        for (const TStep &s : Steps) {
            if (Ended)
                break;
            Step = s;
            switch (s.Kind) {
            case ckEdit: Edit(); break;
            case ckDelete: Remove(); break;
            case ckSwitch: Switch(); break;
            }
            for (const QString &f : Faults)
                RC_FAIL(f.toStdString() + " / said: " + Voice.Said.join(QStringLiteral(" | ")).toStdString());
        }
    }

    // IDialogService: the questions the window and its editor ask.
    TModalResult MessageDlg(const QString &, const QString &Text, TMsgDlgType, TMsgDlgButtons, TMsgDlgBtn) override {
        if (Text.contains(Tr(QStringLiteral("Sched-Ed-CueEnd-Ask"))))
            return Step.CueYes ? mrYes : mrNo;
        if (Text == Tr(QStringLiteral("Sched-Ed-Drop-Qry"))) {
            if (Peer->InFlight > 0)
                Faults << QStringLiteral("asked to drop an edit whose write is on its way");
            return mrYes;
        }
        if (Text.startsWith(Tr(QStringLiteral("Sched-New-Init-Qry"))))
            return mrNo; // the template's values
        return mrYes;    // a delete's question
    }
    bool InputQuery(const QString &, const QString &, QString &) override { return false; }
    bool SaveFileDlg(const QString &, QString &) override { return false; }
    bool OpenFileDlg(const QString &, QString &) override { return false; }
    bool ShowModal(const QString &, const std::function<bool()> &) override { return false; }

private:
    static void Pump() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    }
    bool Quiet() const {
        return Peer->InFlight == 0 && (!Window || !Window->State().Busy()) && (!Left || !Left->State().Busy());
    }
    // The event loop runs until nothing waits (bounded): answers, and the
    // editor opened again from the event loop.
    void Settle() {
        const QDeadlineTimer deadline(10000);
        int quiet = 0;
        while (quiet < 5 && !deadline.hasExpired()) {
            Pump();
            quiet = Quiet() ? quiet + 1 : 0;
        }
        RC_ASSERT(Quiet());
    }
    void Open() {
        Window = new TSchedForm(Ctx);
        Window->State().EditEvent = [this](TSchedEvent &Ev, const QStringList &Groups, bool IsNew, TSchedEditDoc &Doc) {
            return Editor(Ev, Groups, IsNew, Doc);
        };
        Window->show();
        Settle();
    }
    QString Site() const { return Current; }
    int RowOf(const QString &Task) const {
        for (int i = 0; i < Window->State().Rows().size(); ++i)
            if (Window->State().Rows().at(i).Task == Task)
                return i;
        return -1;
    }

    // What is said must have happened, at the moment it is said.
    void Heard(const QString &Line) {
        if (Line == Tr(QStringLiteral("Sched-Ed-Dropped-Msg"))) {
            if (Peer->InFlight > 0)
                Faults << QStringLiteral("said dropped while its write is on its way");
            DroppedSaid = true;
        }
        for (const char *key : {"Sched-Ed-Added-Msg", "Sched-Ed-Saved-Msg", "Sched-Ed-Added-Late-Msg", "Sched-Ed-Saved-Late-Msg"}) {
            if (Line == TransLang(QLatin1String(key), {Name}) && !Peer->Tasks(Site()).contains(Name))
                Faults << QStringLiteral("said written, but the station does not hold it: ") + Line;
        }
        for (const char *key : {"Sched-NoAnswer-Add-Msg", "Sched-NoAnswer-Upd-Msg"})
            if (Line == TransLang(QLatin1String(key), {Name}) && Step.Mode != mdSilent && Step.Mode != mdAppliedNoAnswer)
                Faults << QStringLiteral("said no answer to a write that was answered: ") + Line;
        const QString kept = TransLang(QStringLiteral("Sched-Ed-Kept-Copy-Msg"), {Name, QStringLiteral("\x01")});
        if (Line.startsWith(kept.section(QChar(1), 0, 0))) {
            const std::optional<TSchedKeptEdit> last =
                Copies.Kept.isEmpty() ? std::nullopt : ReadSchedKeptCopy(Copies.Kept.last());
            if (!last || last->Form.Name != Name)
                Faults << QStringLiteral("said kept, but no copy holds it: ") + Line;
        }
    }

    // An end with nobody to ask, now: what it keeps must hold the
    // presenter's last form, unless the station holds that already or the
    // presenter dropped it.
    void End() {
        Ended = true;
        const QList<QByteArray> copies = Copies.End();
        if (DroppedSaid || Written())
            return;
        for (const QByteArray &c : copies)
            if (const std::optional<TSchedKeptEdit> k = ReadSchedKeptCopy(c); k && k->Form == Last)
                return;
        Faults << QStringLiteral("an end keeps no copy of the edit ") + Last.Name +
                      QStringLiteral(" (copies: %1)").arg(copies.size());
    }
    // The station holds the presenter's last edit (its name stands for it).
    bool Written() { return Peer->Tasks(Site()).contains(Name); }

    bool Editor(TSchedEvent &Ev, const QStringList &Groups, bool IsNew, TSchedEditDoc &Doc) {
        TSchedEditForm form(Ctx, &Ev, Doc, Groups, IsNew);
        form.show();
        const bool first = ++Opens == 1;
        if (first) {
            form.findChild<QLineEdit *>(QStringLiteral("EdName"))->setText(Name);
            if (IsNew) {
                form.findChild<QRadioButton *>(QStringLiteral("RbFixed"))->click();
                form.findChild<QLineEdit *>(QStringLiteral("EdTime"))->setText(QStringLiteral("12:00:00"));
                form.Memo()->setPlainText(QStringLiteral("D:\\Jingles\\neu.mp3"));
            }
            RC_ASSERT(HalfFill(&form, THalfFilled(Step.Half)));
            if (Step.Cue) {
                form.Memo()->setPlainText(form.Memo()->toPlainText() + QStringLiteral("\nCueNextOnEnd"));
                for (const char *n : {"ChkImm", "ChkAbove"})
                    if (auto *c = form.findChild<QCheckBox *>(QLatin1String(n)); c && c->isChecked())
                        c->click();
            }
            Last = form.State();
            Peer->NextMode = Step.Mode;
            Peer->Close();
            form.BtnOK()->click();
            Pump();
            Sent = Window->State().Writing();

            if (Step.EndAt == enInEditor) {
                End();
                form.hide();
                return false;
            }
            if (Sent && Step.After != afWait) {
                // Escape twice: the second hands the write over and closes.
                form.reject();
                form.reject();
                if (form.isVisible())
                    Faults << QStringLiteral("a second Escape left the editor open on its write");
                return form.result() == QDialog::Accepted;
            }
            if (Sent) {
                Peer->Open();
                const QDeadlineTimer deadline(10000);
                while (Window->State().Busy() && !deadline.hasExpired())
                    Pump();
            }
        } else {
            Last = form.State();
        }
        // Opened again on the edit, or left open by a refusal or its own
        // check: the presenter drops it (and is told so).
        if (form.isVisible()) {
            form.reject();
            Pump();
        }
        form.hide();
        return form.result() == QDialog::Accepted;
    }

    void Edit() {
        const QStringList before = Peer->Tasks(Site());
        const QString other = Site() == SiteA ? SiteB : SiteA;
        const QStringList otherBefore = Peer->Tasks(other);
        if (!Step.New && before.isEmpty())
            return;
        const QString old = Step.New ? QString() : before.at(Step.Pick % before.size());
        Name = QStringLiteral("T%1").arg(++Named);
        Opens = 0;
        Sent = false;
        DroppedSaid = false;
        Copies.Kept.clear();
        if (Step.New)
            Window->State().NewEvent(-1);
        else
            Window->State().EditEventAt(RowOf(old));
        if (Ended)
            return;
        bool closed = false;
        if (Sent && Step.After == afWindowEscTwiceToo && Window->State().Writing()) {
            // Escape twice in the window: hidden at once, gone after the answer.
            static_cast<QDialog *>(Window.data())->reject();
            static_cast<QDialog *>(Window.data())->reject();
            if (Window->isVisible())
                Faults << QStringLiteral("a second Escape left the window open");
            Left = Window.data();
            Window->Closed();
            Window = nullptr;
            closed = true;
        }
        if (Step.EndAt == enAfterEditor) {
            End();
            return;
        }
        Peer->Open();
        Settle();
        if (closed)
            Open();
        // No edit lost: on the station, or in a copy, unless dropped on the presenter's word.
        const QStringList after = Peer->Tasks(Site());
        if (!DroppedSaid && !after.contains(Name)) {
            bool inCopy = false;
            for (const QByteArray &c : Copies.Kept)
                if (const std::optional<TSchedKeptEdit> k = ReadSchedKeptCopy(c); k && k->Form == Last)
                    inCopy = true;
            if (!inCopy)
                Faults << QStringLiteral("the edit ") + Name + QStringLiteral(" is lost");
        }
        // Nothing else changed, nothing doubled, the other station untouched.
        QStringList want = before;
        if (!old.isEmpty() && after.contains(Name))
            want.removeOne(old);
        if (after.contains(Name))
            want << Name;
        std::sort(want.begin(), want.end());
        if (after != want)
            Faults << QStringLiteral("the station holds ") + after.join(u',') + QStringLiteral(", wants ") + want.join(u',');
        if (Peer->Tasks(other) != otherBefore)
            Faults << QStringLiteral("the other station was written");
    }

    void Remove() {
        const QStringList before = Peer->Tasks(Site());
        if (before.isEmpty())
            return;
        const QString task = before.at(Step.Pick % before.size());
        Peer->NextMode = Step.Mode;
        Window->State().DeleteEvent(RowOf(task));
        Settle();
        QStringList want = before;
        if (Applies(Step.Mode))
            want.removeOne(task);
        if (Peer->Tasks(Site()) != want)
            Faults << QStringLiteral("delete: the station holds ") + Peer->Tasks(Site()).join(u',');
    }

    void Switch() {
        static_cast<QDialog *>(Window.data())->reject();
        Window->Closed();
        Window = nullptr;
        Current = Current == SiteA ? SiteB : SiteA;
        SetBossInstance(false, {Current, QString(), QStringLiteral("pw")});
        SchedStationsChanged();
        TNetPool::Idle(10000);
        Pump();
        Open();
    }

    std::shared_ptr<TTwoStations> Peer = std::make_shared<TTwoStations>();
    TSchedContext Ctx;
    THeardVoice Voice;
    TMemCopies Copies;
    QPointer<TSchedForm> Window, Left;
    QString Current = SiteA;
    TStep Step;
    QString Name;
    int Named = 0, Opens = 0;
    bool Sent = false, DroppedSaid = false, Ended = false;
    TSchedEditState Last;
    QStringList Faults;
};
} // namespace

RC_GTEST_PROP(SchedFormProps, NoEditIsLostNothingSaidThatDidNotHappen, (const std::vector<TStep> &Steps)) {
    TProgramDir dir;
    dir.InstallLanguageFiles();
    RC_ASSERT(LoadTransTable(QStringLiteral("de")));
    {
        TWindowRun run;
        run.Run(Steps);
    }
    ResetTextsForTests();
}
