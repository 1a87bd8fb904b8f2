#include "schedformstate.h"

#include "schedcolors.h"
#include "schededitstate.h"
#include "schedtexts.h"
#include "schedworker.h"

#include "backend/bossadapter.h"
#include "backend/scheduler/schedevent.h"
#include "backend/scheduler/schedstation.h"
#include "backend/scheduler/schedtemplate.h"
#include "core/texts/texts.h"

#include <algorithm>
#include <utility>

TSchedRow SchedRowOf(const TSchedEvent &Ev, int Index) {
    TSchedRow r;
    r.Id = Ev.Id();
    r.Index = Index;
    r.Task = Ev.TaskName();
    r.Time = TimeText(&Ev);
    r.Days = DaysText(Ev.Get(QStringLiteral("Days")));
    r.Group = GroupDisplayName(&Ev);
    r.State = TrBool(Ev.Enabled(), QStringLiteral("Sched-State"));
    r.Action = ActionText(&Ev);
    const TSchedRowColors c = SchedRowColors(&Ev, QColor(), QColor());
    r.Back = c.Back;
    r.Font = c.Font;
    return r;
}

// What a worker brought back: the outcome of a change, the listing and the
// scheduler's state, each only when it was asked. Every request of one
// action goes to the station the action was made for (its face holds it).
struct TSchedFormState::TAnswer {
    TSchedOutcome Outcome = TSchedOutcome::Refused;
    bool Listed = false, ListOk = false;
    bool ListNoAnswer = false; // the listing failed because RadioBOSS did not answer
    TSchedEvents Events;
    bool StateOk = false, On = false;
    QString Adopted; // a retried add found its event in the list: this Id
    bool Ambiguous = false; // more than one listed event could be an unanswered add
    bool Sent = false; // the change itself went out
    // The listing and then the state, as a reload reads them.
    void List(const TSchedReads &R) {
        Listed = true;
        ListOk = R.List(&Events);
        ListNoAnswer = !ListOk && BOSS_LastNoAnswer();
        if (ListOk)
            StateOk = R.State(On);
    }
    // The outcome of a change. One that got no answer may have been made:
    // the list and the state are read again, so that the window shows what
    // holds; ReadDone: one that was made is read again too.
    void Took(TSchedOutcome O, const TSchedReads &R, bool ReadDone) {
        Outcome = O;
        if (O == TSchedOutcome::NoAnswer || (ReadDone && O == TSchedOutcome::Done))
            List(R);
    }
};

int TSchedFormState::BeginRequest(const QString &WaitKey, bool Write, bool SayWait) {
    const int asked = ++FAsked;
    FWaiting = Tr(WaitKey);
    FWrite = Write;
    if (OnChanged)
        OnChanged();
    if (SayWait)
        SchedAfter(FAlive, SchedWaitSpeechMs, [this, asked] {
            if (asked == FAsked && Busy())
                FCtx.Announce(FWaiting);
        });
    return asked;
}

void TSchedFormState::Read(const QString &WaitKey, std::function<void(TAnswer &, const TSchedReads &)> Job,
                           std::function<void(TAnswer &)> Then, bool SayWait) {
    auto a = std::make_shared<TAnswer>();
    const TSchedReads reads(FCtx.Sched(), TSchedStation::Now(Target()));
    if (!reads.Present()) {
        Then(*a);
        if (OnChanged)
            OnChanged();
        return;
    }
    const int asked = BeginRequest(WaitKey, false, SayWait);
    SchedRead(FAlive, reads, [a, Job](const TSchedReads &R) { Job(*a, R); }, [this, a, asked, Then] {
        if (asked != FAsked)
            return;
        FWaiting.clear();
        Then(*a);
        if (OnChanged)
            OnChanged();
        if (FKeptToOpen && !Busy())
            OpenKept();
    });
}

void TSchedFormState::Write(std::function<void(TAnswer &, TSchedWrites &)> Job, std::function<void(TAnswer &)> Then,
                            TEndJob *Holder, std::function<void(TAnswer &)> Orphaned, std::function<void()> GiveUp) {
    auto a = std::make_shared<TAnswer>();
    const ISchedulerControlPtr sched = FCtx.Sched();
    if (!sched) {
        Then(*a);
        if (OnChanged)
            OnChanged();
        return;
    }
    const int asked = BeginRequest(QStringLiteral("Sched-Wait-Send-Msg"), true, true);

    // A change: the end waits for RadioBOSS's answer. Its answer reaches the
    // window while it lives; else whoever holds the write takes it (Orphaned).
    const std::weak_ptr<int> alive = FAlive;
    TEndJob job = SchedWrite(
        TEndJobCaption(QStringLiteral("Sched-Send-Close-Wait-Spk")), QStringLiteral("scheduler change"), sched,
        TSchedStation::Now(Target()), [a, Job](TSchedWrites &W) { Job(*a, W); },
        [this, alive, a, asked, Then, Orphaned] {
            if (!alive.lock()) {
                if (Orphaned)
                    Orphaned(*a);
                return;
            }
            if (asked != FAsked)
                return;
            FWaiting.clear();
            FWrite = false;
            Then(*a);
            if (OnChanged)
                OnChanged();
        },
        std::move(GiveUp));
    (Holder ? *Holder : FSend) = std::move(job);
}

bool TSchedFormState::StillBusy() const {
    if (!Busy())
        return false;
    FCtx.SayNew(FWaiting);
    return true;
}

void TSchedFormState::Reload(const QString &KeepId) {
    if (StillBusy())
        return;
    FCtx.Announce(Tr(QStringLiteral("Sched-Wait-List-Msg")));
    Read(QStringLiteral("Sched-Wait-List-Msg"), [](TAnswer &A, const TSchedReads &R) { A.List(R); },
         [this, KeepId](TAnswer &A) { TakeReread(A, KeepId); }, false);
}

bool TSchedFormState::AskClose() {
    if (!Writing() || FCloseAsked)
        return true;
    FCloseAsked = true;
    FCtx.SayNew(Tr(QStringLiteral("Sched-WaitEsc-Msg")));
    return false;
}

void TSchedFormState::Detach() {
    EditEvent = nullptr;
    CurrentId = nullptr;
    FDetached = true;
}

void TSchedFormState::TakeReread(TAnswer &A, const QString &KeepId) {
    if (!A.Listed)
        return;
    // The presenter may have moved on while it was read: that row stays.
    const QString now = CurrentId ? CurrentId() : QString();
    TakeListing(A, now.isEmpty() ? KeepId : now);
}

QString TSchedFormState::StateWord() const {
    return FShown == ssUnknown ? Tr(QStringLiteral("Sched-State-Unknown")) : TrBool(FSchedOn, QStringLiteral("Sched-State"));
}

void TSchedFormState::TakeListing(TAnswer &A, const QString &KeepId) {
    ++FGeneration;
    FRows.clear();
    FSelect = -1;
    FListOk = A.ListOk;
    if (!A.ListOk) {
        FEvents.Clear();
        if (OnChanged)
            OnChanged(); // the rows go before the box is shown
        FCtx.Report(Tr(A.ListNoAnswer ? QStringLiteral("Sched-Load-NoAnswer-Msg") : QStringLiteral("Sched-Load-Err-Msg")));
        return;
    }
    FEvents = std::move(A.Events);
    FRows.reserve(FEvents.Count());
    for (int i = 0; i < FEvents.Count(); ++i) {
        FRows.append(SchedRowOf(*FEvents[i], i));
        if (!KeepId.isEmpty() && FRows.last().Id.compare(KeepId, Qt::CaseInsensitive) == 0)
            FSelect = i;
    }
    if (FSelect < 0 && !FRows.isEmpty())
        FSelect = 0;
    // An unreadable state is shown as unknown, never as "off".
    if (A.StateOk) {
        FSchedOn = A.On;
        FShown = A.On ? ssOn : ssOff;
    } else {
        FSchedOn = false;
        FShown = ssUnknown;
    }
    const QString loaded = TransLang(QStringLiteral("Sched-Loaded-Msg"), {int(FRows.size()), StateWord()});
    // A closed window's list is shown nowhere: not said either.
    if (FLoadedLater && !FDetached)
        FLoadedLine = loaded;
    else if (!FDetached)
        FCtx.Announce(loaded);
    // The list shows the new rows before an outcome's box comes up.
    if (OnChanged)
        OnChanged();
}

QString TSchedFormState::IdOfRow(int Row) const {
    return Row >= 0 && Row < FRows.size() ? FRows.at(Row).Id : QString();
}

const TSchedEvent *TSchedFormState::EventOfRow(int Row) const {
    if (Row < 0 || Row >= FRows.size())
        return nullptr;
    const TSchedRow &r = FRows.at(Row);
    if (r.Index < 0 || r.Index >= FEvents.Count())
        return nullptr;
    const TSchedEvent *ev = FEvents[r.Index];
    return ev->Id() == r.Id ? ev : nullptr;
}

QString TSchedFormState::StateCaption() const {
    if (FShown == ssUnknown)
        return Tr(QStringLiteral("Sched-State-Cap-U"));
    return TrBool(!FSchedOn, QStringLiteral("Sched-State-Cap"));
}

QString TSchedFormState::StateHint() const {
    if (FShown == ssUnknown)
        return Tr(QStringLiteral("Sched-State-Hnt-U"));
    return TrBool(!FSchedOn, QStringLiteral("Sched-State-Hnt"));
}

QString TSchedFormState::WindowCaption() const {
    if (Busy())
        return Tr(QStringLiteral("Sched-Caption")) + QStringLiteral(" - ") + FWaiting;
    return Tr(QStringLiteral("Sched-Caption")) + QStringLiteral(" - ") + StateWord();
}

QString TSchedFormState::SelectionSpeech(int Row) const {
    const TSchedEvent *ev = EventOfRow(Row);
    if (!ev)
        return QString();
    return TransLang(QStringLiteral("Sched-Sel-Msg"), {ev->TaskName(), TimeText(ev), DaysText(ev->Get(QStringLiteral("Days"))),
                                          GroupSpeech(ev), TrBool(ev->Enabled(), QStringLiteral("Sched-State"))});
}

QStringList TSchedFormState::GroupNames() const {
    QStringList out;
    for (int i = 0; i < FEvents.Count(); ++i) {
        const QString g = FEvents[i]->GroupName().trimmed();
        if (!g.isEmpty() && !out.contains(g))
            out << g;
    }
    std::sort(out.begin(), out.end());
    return out;
}

bool TSchedFormState::NeedRow(int Row) const {
    if (EventOfRow(Row))
        return true;
    FCtx.Report(Tr(QStringLiteral("Sched-NoSel-Msg")));
    return false;
}

void TSchedFormState::ReportOutcome(bool Ok, const QString &Done) { FCtx.Report(Ok ? Done : Tr(QStringLiteral("Sched-Err-Msg"))); }

void TSchedFormState::ToggleScheduler() {
    if (StillBusy())
        return;
    if (!FCtx.Sched()) {
        FCtx.Report(Tr(QStringLiteral("Sched-Err-Msg")));
        return;
    }
    // Switching from an unknown state would guess: the state is read first.
    if (FShown != ssUnknown) {
        SwitchScheduler();
        return;
    }
    Read(QStringLiteral("Sched-Wait-State-Msg"), [](TAnswer &A, const TSchedReads &R) { A.StateOk = R.State(A.On); },
        [this](TAnswer &A) {
            if (!A.StateOk) {
                FCtx.Report(Tr(QStringLiteral("Sched-Err-Msg")));
                return;
            }
            FSchedOn = A.On;
            FShown = A.On ? ssOn : ssOff;
            SwitchScheduler();
        });
}

void TSchedFormState::SwitchScheduler() {
    if (FSchedOn && !FCtx.Ask(Tr(QStringLiteral("Sched-State-Off-Qry")), mbNo))
        return;
    const bool on = !FSchedOn;
    Write([on](TAnswer &A, TSchedWrites &W) { A.Took(W.Switch(on), W, false); },
        [this, on](TAnswer &A) {
            if (A.Outcome == TSchedOutcome::NoAnswer) {
                // Switched or not: the state read again says which.
                TakeReread(A, QString());
                FCtx.Report(TransLang(QStringLiteral("Sched-State-Maybe-Msg"), {StateWord()}));
                return;
            }
            if (A.Outcome != TSchedOutcome::Done) {
                FCtx.Report(Tr(QStringLiteral("Sched-Err-Msg")));
                return;
            }
            FSchedOn = on;
            FShown = on ? ssOn : ssOff;
            FCtx.Report(TrBool(FSchedOn, QStringLiteral("Sched-State-Msg")));
        });
}

void TSchedFormState::ToggleEvent(int Row) {
    if (StillBusy() || !NeedRow(Row))
        return;
    // Everything the report needs is copied before the reload frees the listing.
    auto ev = std::make_shared<TSchedEvent>();
    ev->Assign(EventOfRow(Row));
    const QString id = ev->Id(), task = ev->TaskName();
    const bool on = !ev->Enabled();
    ev->SetEnabled(on);
    const std::weak_ptr<int> alive = FAlive;
    Write(
        [this, alive, ev, task, on](TAnswer &A, TSchedWrites &W) {
            A.Outcome = W.Write(ev.get(), true);
            // The outcome is said now, at the answer or at the time-out.
            SchedOnWindowThread(alive, [this, out = A.Outcome, task, on] {
                FCtx.Report(out == TSchedOutcome::Done       ? TrBool(on, QStringLiteral("Sched-Toggle-OK-Msg"), {task})
                            : out == TSchedOutcome::NoAnswer ? TransLang(QStringLiteral("Sched-NoAnswer-Upd-Msg"), {task})
                                                             : SchedFailureText(out, task, false));
            });
            // Whatever the answer, even none (it may have been made): the
            // list is read again, so the row shows the real state.
            A.List(W);
        },
        [this, id, task, on](TAnswer &A) {
            if (A.Listed)
                TakeListing(A, id);
            if (A.Outcome != TSchedOutcome::NoAnswer || !A.Listed || !A.ListOk)
                return;
            // No answer: the list read again says whether it was made.
            const TSchedEvent *now = FEvents.FindById(id);
            if (now && now->Enabled() == on)
                FCtx.Report(TrBool(on, QStringLiteral("Sched-Toggle-OK-Msg"), {task}));
            else
                FCtx.Announce(TransLang(QStringLiteral("Sched-NotListed-Upd-Msg"), {task}));
        });
}

void TSchedFormState::RunEvent(int Row, bool SkipNext) {
    if (StillBusy() || !NeedRow(Row))
        return;
    const QString id = EventOfRow(Row)->Id(), task = EventOfRow(Row)->TaskName();
    const QString q = SkipNext ? TransLang(QStringLiteral("Sched-RunSkip-Qry"), {task})
                               : TransLang(QStringLiteral("Sched-Run-Qry"), {task});
    if (!FCtx.Ask(q, mbNo))
        return;
    Write([id, SkipNext](TAnswer &A, TSchedWrites &W) { A.Took(W.Start(id, SkipNext), W, false); },
        [this, id, task](TAnswer &A) {
            if (A.Outcome == TSchedOutcome::NoAnswer) {
                TakeReread(A, id);
                FCtx.Report(TransLang(QStringLiteral("Sched-Run-Maybe-Msg"), {task}));
                return;
            }
            ReportOutcome(A.Outcome == TSchedOutcome::Done, TransLang(QStringLiteral("Sched-Run-OK-Msg"), {task}));
        });
}

void TSchedFormState::NewEvent(int Row) {
    if (StillBusy())
        return;
    auto ev = std::make_shared<TSchedEvent>();
    // Without a template (nothing listed yet) the event starts from the
    // built-in defaults, so the first event can be made.
    if (NewEventAttrs(ev.get())) {
        const QString q = Tr(QStringLiteral("Sched-New-Init-Qry")) + QStringLiteral("\r\n") + Tr(QStringLiteral("Sched-New-Opt-Blank")) +
                          QStringLiteral("\r\n") + Tr(QStringLiteral("Sched-New-Opt-Keep")) + QStringLiteral("\r\n") +
                          Tr(QStringLiteral("Sched-New-Opt-Cancel"));
        FCtx.Announce(q);
        switch (FCtx.Dlg().MessageDlg(QString(), q, mtConfirmation, mbYes | mbNo | mbCancel, mbYes)) {
        case mrYes:
            SetDefaultEventAttrs(ev.get());
            break;
        case mrNo:
            break;
        default:
            FCtx.Announce(Tr(QStringLiteral("Sched-New-Abrt-Msg")));
            return;
        }
    }
    auto e = std::make_shared<TEditing>();
    e->Ev = ev;
    e->Doc = std::make_shared<TSchedEditDoc>();
    e->IsNew = true;
    e->KeepId = IdOfRow(Row);
    e->Before = ListedIds();
    EditAndSend(e);
}

void TSchedFormState::EditAndSend(const std::shared_ptr<TEditing> &E) {
    if (!EditEvent) {
        // No window to open an editor in: the edit goes to a copy, said.
        KeepEdit(E);
        return;
    }
    // The editor's OK writes while it stays open; one write at a time.
    E->Doc->Send = [this, E] {
        if (StillBusy())
            return;
        E->SentByEditor = true;
        SendEdited(E);
    };
    const std::shared_ptr<TEditing> was = std::exchange(FEditorOn, E);
    const std::weak_ptr<int> alive = FAlive;
    const bool ok = EditEvent(*E->Ev, GroupNames(), E->IsNew, *E->Doc);
    E->Doc->Send = nullptr;
    // The window may have gone while its editor was open.
    if (!alive.lock())
        return;
    FEditorOn = was;
    if (!ok) {
        // Dropped in the editor: nothing of it is to be kept or opened again.
        E->Dropped = true;
        E->Hold.reset();
        return;
    }
    if (!std::exchange(E->SentByEditor, false))
        SendEdited(E);
}

void TSchedFormState::HoldEdit(const std::shared_ptr<TEditing> &E) {
    if (E->Hold || !FCtx.Copies)
        return;
    // While no editor holds the edit and no write of it was confirmed, an
    // end with nobody to ask keeps it: the write owns it, not the window.
    E->Hold = FCtx.Copies->Hold([w = std::weak_ptr<TEditing>(E)]() -> QByteArray {
        const std::shared_ptr<TEditing> e = w.lock();
        if (!e || e->Dropped || e->Doc->EditorOpen() || !e->Doc->Changed() || e->Doc->KeptNow())
            return {};
        e->Doc->MarkKept();
        return SchedKeptCopy(*e->Ev, e->Doc->Values());
    }, [w = std::weak_ptr<TEditing>(E)] {
        if (const std::shared_ptr<TEditing> e = w.lock())
            e->Doc->CopyWritten();
    });
}

void TSchedFormState::KeepEdit(const std::shared_ptr<TEditing> &E) {
    KeepEditCopy(E, FCtx);
}

void TSchedFormState::KeepEditCopy(const std::shared_ptr<TEditing> &E, const TSchedContext &Ctx, bool Say) {
    if (E->Dropped || E->Doc->EditorOpen() || !E->Doc->Changed() || E->Doc->KeptNow())
        return;
    E->Doc->MarkKept();
    const QString copy = Ctx.Copies ? Ctx.Copies->Keep(SchedKeptCopy(*E->Ev, E->Doc->Values())) : QString();
    if (!copy.isEmpty())
        E->Doc->CopyWritten();
    if (!copy.isEmpty() && Say)
        Ctx.Announce(TransLang(QStringLiteral("Sched-Ed-Kept-Copy-Msg"), {E->Ev->TaskName(), copy}));
}

void TSchedFormState::EditKept(const TSchedKeptEdit &Kept, std::function<void()> Written,
                               std::function<void()> KeptAgain) {
    auto e = std::make_shared<TEditing>();
    e->Ev = std::make_shared<TSchedEvent>();
    e->Ev->Assign(&Kept.Event);
    e->Doc = std::make_shared<TSchedEditDoc>();
    e->Doc->OpenOnKept(Kept.Form);
    e->Doc->CopyStandsIn = std::move(KeptAgain);
    e->IsNew = e->Ev->Id().isEmpty();
    e->KeepId = e->Ev->Id();
    e->Written = std::move(Written);
    // A new event's add finds its Id against the list as it is read now.
    FKeptToOpen = e;
    if (!Busy())
        OpenKept();
}

void TSchedFormState::OpenKept() {
    const std::shared_ptr<TEditing> e = std::exchange(FKeptToOpen, nullptr);
    if (!e)
        return;
    e->Before = ListedIds();
    // From the event loop, as a button would open it.
    SchedOnWindowThread(FAlive, [this, e] { EditAndSend(e); });
}

QStringList TSchedFormState::ListedIds() const {
    QStringList ids;
    for (int i = 0; i < FEvents.Count(); ++i)
        ids << FEvents[i]->Id();
    return ids;
}

void TSchedFormState::EditEventAt(int Row) {
    if (StillBusy() || !NeedRow(Row))
        return;
    auto e = std::make_shared<TEditing>();
    e->Ev = std::make_shared<TSchedEvent>();
    e->Ev->Assign(EventOfRow(Row));
    e->Doc = std::make_shared<TSchedEditDoc>();
    e->KeepId = e->Ev->Id();
    EditAndSend(e);
}

namespace {
// Whether Listed holds every attribute the editor wrote into Sent. What the
// playout system fills itself (the Id, the next and last run) is left out:
// a listing never shows what was sent for it.
bool Carries(const TSchedEvent &Listed, const TSchedEvent &Sent) {
    for (int i = 0; i < Sent.Count(); ++i) {
        const QString name = Sent.NameAt(i);
        if (!IsPeerComputedAttr(name) && Listed.Get(name) != Sent.ValueAt(i))
            return false;
    }
    return true;
}

// The Ids of the events in Events that carry Sent and were not listed before
// (Before). More than one: which of them an unanswered add made is not known.
QStringList NewlyListed(const TSchedEvents &Events, const TSchedEvent &Sent, const QStringList &Before) {
    QStringList ids;
    for (int i = 0; i < Events.Count(); ++i)
        if (!Before.contains(Events[i]->Id(), Qt::CaseInsensitive) && Carries(*Events[i], Sent))
            ids << Events[i]->Id();
    return ids;
}

// The Id of the event a confirmed add made, as the listing read after it
// gives it: the one new event that carries Sent, else the only new event at
// all (empty: not known).
QString AddedId(const TSchedEvents &Events, const TSchedEvent &Sent, const QStringList &Before) {
    const QStringList carrying = NewlyListed(Events, Sent, Before);
    if (carrying.size() == 1)
        return carrying.first();
    if (!carrying.isEmpty())
        return {};
    QStringList fresh;
    for (int i = 0; i < Events.Count(); ++i)
        if (!Before.contains(Events[i]->Id(), Qt::CaseInsensitive))
            fresh << Events[i]->Id();
    return fresh.size() == 1 ? fresh.first() : QString();
}
} // namespace

// What follows an edit's outcome (the line of the list read with it) comes
// once the outcome was said whole, whichever of the two comes first.
struct TSchedFormState::TAfterOutcome {
    bool OutcomeSaid = false;
    QString Line;
    void Say(const TSchedContext &Ctx) {
        if (OutcomeSaid && !Line.isEmpty())
            Ctx.Announce(std::exchange(Line, QString()));
    }
};

void TSchedFormState::SendEdited(const std::shared_ptr<TEditing> &E) {
    // This write's own values: a later one may change what E holds.
    const std::shared_ptr<TSchedEvent> Ev = E->Ev;
    const std::shared_ptr<TSchedEditDoc> Doc = E->Doc;
    const bool IsNew = E->IsNew;
    const QString KeepId = E->KeepId;
    const std::shared_ptr<TSchedEvent> Maybe = E->Maybe;
    const QStringList Before = E->Before;
    const QString task = Ev->TaskName();
    const TSchedEditDoc::TSnapshot snap = Doc->BeginWrite();
    E->Ctx = FCtx;
    HoldEdit(E);
    // The worker sends its own copy: the editor may take this one again.
    auto sent = std::make_shared<TSchedEvent>();
    sent->Assign(Ev.get());
    auto after = std::make_shared<TAfterOutcome>();
    const std::weak_ptr<int> alive = FAlive;
    Write(
        // The worker holds values only: the edit itself (with its hold and
        // its job's handle) is never freed on its thread.
        [this, alive, we = std::weak_ptr<TEditing>(E), snap, sent, IsNew, Maybe, Before, task, after](TAnswer &A,
                                                                                                      TSchedWrites &W) {
            bool exists = !IsNew;
            if (IsNew && Maybe) {
                // An add before this one got no answer: it may have been
                // taken. The list is read first, and an event it added is
                // changed, never added a second time.
                A.List(W);
                if (!A.ListOk) {
                    A.Outcome = TSchedOutcome::NoAnswer;
                    return;
                }
                QStringList found = NewlyListed(A.Events, *Maybe, Before);
                if (found.isEmpty())
                    found = NewlyListed(A.Events, *sent, Before);
                if (found.size() > 1) {
                    // Which one it made is not known: nothing is added again.
                    A.Ambiguous = true;
                    return;
                }
                A.Adopted = found.value(0);
                if (!A.Adopted.isEmpty()) {
                    sent->Put(QStringLiteral("Id"), A.Adopted);
                    exists = true;
                }
                A.Listed = A.ListOk = false;
                A.Events.Clear();
            }
            A.Sent = true;
            A.Outcome = W.Write(sent.get(), exists);

            if (A.Outcome != TSchedOutcome::Done && A.Outcome != TSchedOutcome::NoAnswer)
                return;
            // The outcome is said now, at the answer or at the time-out; the
            // list read again after it (which may keep RadioBOSS silent as
            // long again) shows what holds.
            SchedOnWindowThread(alive, [this, we, snap, sent, IsNew, task, after, out = A.Outcome, adopted = A.Adopted] {
                if (const std::shared_ptr<TEditing> e = we.lock())
                    WriteAnswered(e, snap, sent, IsNew, task, after, out, adopted);
            });
            A.List(W);
        },
        [this, E, Ev, Doc, snap, sent, IsNew, KeepId, task, Maybe, Before, after](TAnswer &A) {
            const bool answered = A.Sent && (A.Outcome == TSchedOutcome::Done || A.Outcome == TSchedOutcome::NoAnswer);

            // What the list read with the answer shows; its line is said
            // after the outcome.
            QString id = IsNew ? A.Adopted : Ev->Id();
            bool late = false;
            if (A.Listed && A.ListOk) {
                if (A.Outcome == TSchedOutcome::NoAnswer && IsNew && id.isEmpty()) {
                    const QStringList found = NewlyListed(A.Events, *sent, Before);
                    A.Ambiguous = found.size() > 1;
                    id = found.size() == 1 ? found.first() : QString();
                }
                if (A.Outcome == TSchedOutcome::Done && IsNew && id.isEmpty())
                    id = AddedId(A.Events, *sent, Before);
                // An unanswered write that stands in the list was made.
                const TSchedEvent *now = id.isEmpty() ? nullptr : A.Events.FindById(id);
                late = A.Outcome == TSchedOutcome::NoAnswer && !A.Ambiguous && now && Carries(*now, *sent);
            }
            if (A.Listed) {
                FLoadedLater = true;
                TakeListing(A, A.Ambiguous || id.isEmpty() ? KeepId : id);
                FLoadedLater = false;
                after->Line = std::exchange(FLoadedLine, {});
            }
            if (A.Ambiguous) {
                // It was added, maybe twice: nothing is sent again. An editor
                // open on it stays on the edit, so that it goes only after
                // the presenter's word.
                Doc->NotWritten(snap);
                if (FEditorOn != E) {
                    E->Dropped = true;
                    E->Hold.reset();
                }
                SayOutcome(E, false, TransLang(QStringLiteral("Sched-Ed-Added-Twice-Msg"), {task}), after);
                return;
            }
            if (late) {
                Doc->Written(snap);
                if (IsNew)
                    TakeAdded(E, id);
                SayOutcome(E, true,
                           TransLang(IsNew ? QStringLiteral("Sched-Ed-Added-Late-Msg") : QStringLiteral("Sched-Ed-Saved-Late-Msg"),
                                     {task}),
                           after);
                return;
            }
            if (!answered) {
                // Refused, not backed up, or a retried add's first listing
                // without an answer: said now, the edit kept.
                Doc->NotWritten(snap);
                NotWritten(E, IsNew, A.Sent && A.Outcome == TSchedOutcome::NoAnswer ? sent : Maybe, A.Adopted);
                SayOutcome(E, false, SchedFailureText(A.Outcome, task, A.Listed && A.ListOk, IsNew), after);
                Reopen(E);
                return;
            }
            if (A.Outcome == TSchedOutcome::Done) {
                // An editor that stays open on a new event it added: its next
                // OK changes that event, never adds it again.
                if (IsNew && E->IsNew && !id.isEmpty())
                    TakeAdded(E, id);
                after->Say(FCtx);
                return;
            }
            // No answer, and the list read again does not show the change
            // (or could not be read): said, and the edit stays the presenter's.
            if (A.Listed && A.ListOk)
                FCtx.Announce(TransLang(IsNew ? QStringLiteral("Sched-NotListed-Add-Msg")
                                              : QStringLiteral("Sched-NotListed-Upd-Msg"),
                                        {task}));
            after->Say(FCtx);
            Reopen(E);
        },
        &E->Job,
        // The window went while the write was on its way: the write keeps
        // its edit and says its outcome itself.
        [E, snap, task, IsNew](TAnswer &A) {
            const bool done = A.Outcome == TSchedOutcome::Done;
            if (done) {
                E->Doc->Written(snap);
                E->Ctx.Report(TransLang(IsNew ? QStringLiteral("Sched-Ed-Added-Msg") : QStringLiteral("Sched-Ed-Saved-Msg"),
                                        {task}));
                return;
            }
            E->Doc->NotWritten(snap);
            E->Ctx.Report(SchedFailureText(A.Outcome, task, false, IsNew));
            KeepEditCopy(E, E->Ctx);
        },
        // Given up by the end: kept, unless an editor or a copy holds it;
        // nothing is said after the end's last words.
        [w = std::weak_ptr<TEditing>(E)] {
            if (const std::shared_ptr<TEditing> e = w.lock())
                KeepEditCopy(e, e->Ctx, false);
        });
}

void TSchedFormState::WriteAnswered(const std::shared_ptr<TEditing> &E, const TSchedEditDoc::TSnapshot &Snap,
                                    const std::shared_ptr<TSchedEvent> &Sent, bool IsNew, const QString &Task,
                                    const std::shared_ptr<TAfterOutcome> &After, TSchedOutcome Out,
                                    const QString &Adopted) {
    if (Out == TSchedOutcome::Done) {
        E->Doc->Written(Snap);
        if (IsNew && !Adopted.isEmpty())
            TakeAdded(E, Adopted);
        else if (IsNew)
            E->Maybe = Sent; // found again in the list by what it carries, until the list names it
        // The editor that sent it closes, unless it holds more since.
        SayOutcome(E, true,
                   TransLang(IsNew ? QStringLiteral("Sched-Ed-Added-Msg") : QStringLiteral("Sched-Ed-Saved-Msg"), {Task}),
                   After);
        return;
    }
    // No answer within the time-out: said now. The list read again next
    // tells whether it was made; the edit stays the presenter's meanwhile.
    E->Doc->NotWritten(Snap);
    NotWritten(E, IsNew, Sent, Adopted);
    SayOutcome(E, false,
               TransLang(IsNew ? QStringLiteral("Sched-NoAnswer-Add-Msg") : QStringLiteral("Sched-NoAnswer-Upd-Msg"), {Task}),
               After);
    // The window is gone: nobody opens the edit again, a copy keeps it.
    if (FDetached)
        KeepEdit(E);
}

void TSchedFormState::NotWritten(const std::shared_ptr<TEditing> &E, bool IsNew,
                                 const std::shared_ptr<TSchedEvent> &Maybe, const QString &Adopted) {
    // A new event whose add may have been taken remembers it for the retry.
    E->Maybe = IsNew ? Maybe : E->Maybe;
    E->IsNew = IsNew && Adopted.isEmpty() && E->IsNew;
    if (!E->IsNew) {
        E->Ev->Put(QStringLiteral("Id"), Adopted.isEmpty() ? E->Ev->Id() : Adopted);
        E->KeepId = E->Ev->Id();
    }
}

void TSchedFormState::Reopen(const std::shared_ptr<TEditing> &E) {
    // The presenter's edit is kept: the editor still open holds it, or it
    // opens again on it, from the event loop, as a button would open it;
    // with the window gone, a copy holds it.
    if (FEditorOn == E || E->Dropped)
        return;
    if (FDetached || !EditEvent) {
        KeepEdit(E);
        return;
    }
    SchedOnWindowThread(FAlive, [this, E] {
        if (FEditorOn != E && !E->Dropped)
            EditAndSend(E);
    });
}

void TSchedFormState::TakeAdded(const std::shared_ptr<TEditing> &E, const QString &Id) {
    E->IsNew = false;
    E->Maybe.reset();
    E->Ev->Put(QStringLiteral("Id"), Id);
    E->KeepId = Id;
}

void TSchedFormState::SayOutcome(const std::shared_ptr<TEditing> &E, bool Confirmed, const QString &Text,
                                 const std::shared_ptr<TAfterOutcome> &After) {
    const TSchedContext ctx = FCtx;
    if (Confirmed && E->Written)
        std::exchange(E->Written, nullptr)();
    const std::function<void()> say = [ctx, Text] { ctx.Report(Text); };
    const std::function<void()> then = [ctx, After] {
        After->OutcomeSaid = true;
        After->Say(ctx);
    };
    if (FEditorOn == E && E->Doc->Answered) {
        E->Doc->Answered(Confirmed, say, then);
        return;
    }
    say();
    then();
}

void TSchedFormState::DeleteEvent(int Row) {
    if (StillBusy() || !NeedRow(Row))
        return;
    const QString id = EventOfRow(Row)->Id(), task = EventOfRow(Row)->TaskName();
    if (!FCtx.Ask(TransLang(QStringLiteral("Sched-Del-Qry"), {task}), mbNo))
        return;
    const std::weak_ptr<int> alive = FAlive;
    Write(
        [this, alive, id, task](TAnswer &A, TSchedWrites &W) {
            A.Outcome = W.Remove(id);
            // The outcome is said now, at the answer or at the time-out; the
            // list read again after it shows what holds.
            SchedOnWindowThread(alive, [this, out = A.Outcome, task] {
                FCtx.Report(out == TSchedOutcome::Done       ? TransLang(QStringLiteral("Sched-Del-OK-Msg"), {task})
                            : out == TSchedOutcome::NoAnswer ? TransLang(QStringLiteral("Sched-NoAnswer-Del-Msg"), {task})
                                                             : SchedFailureText(out, task, false));
            });
            if (A.Outcome == TSchedOutcome::Done || A.Outcome == TSchedOutcome::NoAnswer)
                A.List(W);
        },
        [this, id, task](TAnswer &A) {
            if (A.Listed && A.ListOk)
                TakeListing(A, id); // a row that is gone: the first row is selected
            if (A.Outcome != TSchedOutcome::NoAnswer || !A.Listed)
                return;
            // No answer: the list read again says whether it went.
            if (!A.ListOk)
                FCtx.Announce(Tr(QStringLiteral("Sched-Load-NoAnswer-Msg")));
            else if (!FEvents.FindById(id))
                FCtx.Report(TransLang(QStringLiteral("Sched-Del-OK-Msg"), {task}));
            else
                FCtx.Announce(TransLang(QStringLiteral("Sched-NotListed-Del-Msg"), {task}));
        });
}
