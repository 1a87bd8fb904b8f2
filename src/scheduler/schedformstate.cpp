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
// scheduler's state, each only when it was asked.
// Every request of one action goes to the station the action was made for.
struct TSchedFormState::TAnswer {
    TAnswer(ISchedulerControlPtr S, const TSchedStation &At) : Sched(std::move(S)), Station(At) {}
    const ISchedulerControlPtr Sched;
    const TSchedStation Station;
    TSchedOutcome Outcome = TSchedOutcome::Refused;
    bool Listed = false, ListOk = false;
    bool ListNoAnswer = false; // the listing failed because RadioBOSS did not answer
    TSchedEvents Events;
    bool StateOk = false, On = false;
    QString Adopted; // a retried add found its event in the list: this Id
    bool Ambiguous = false; // more than one listed event could be an unanswered add
    bool Sent = false; // the change itself went out
    // The listing and then the state, as a reload reads them.
    void List() {
        Listed = true;
        ListOk = Sched->List(&Events, Station);
        ListNoAnswer = !ListOk && BOSS_LastNoAnswer();
        if (ListOk)
            StateOk = Sched->State(On, Station);
    }
    // The outcome of a change. One that got no answer may have been made:
    // the list and the state are read again, so that the window shows what
    // holds; ReadDone: one that was made is read again too.
    void Took(TSchedOutcome O, bool ReadDone) {
        Outcome = O;
        if (O == TSchedOutcome::NoAnswer || (ReadDone && O == TSchedOutcome::Done))
            List();
    }
};

void TSchedFormState::Request(const QString &WaitKey, std::function<void(TAnswer &)> Job, std::function<void(TAnswer &)> Then,
                              bool SayWait) {
    auto a = std::make_shared<TAnswer>(FCtx.Sched(), TSchedStation::Now(Target()));
    if (!a->Sched) {
        Then(*a);
        if (OnChanged)
            OnChanged();
        return;
    }
    const int asked = ++FAsked;
    FWaiting = Tr(WaitKey);
    FWrite = WaitKey == QLatin1String("Sched-Wait-Send-Msg");
    if (OnChanged)
        OnChanged();
    if (SayWait)
        SchedAfter(FAlive, SchedWaitSpeechMs, [this, asked] {
            if (asked == FAsked && Busy())
                FCtx.Announce(FWaiting);
        });
    auto answer = [this, a, asked, Then] {
        if (asked != FAsked)
            return;
        FWaiting.clear();
        Then(*a);
        if (OnChanged)
            OnChanged();
    };
    if (!FWrite) {
        SchedAsk(FAlive, [a, Job] { Job(*a); }, std::move(answer));
        return;
    }
    // A change: the end waits for RadioBOSS's answer (a newer request drops
    // this one's answer, not its wait).
    FSend = TEndJobs::Start(TEndJobCaption(QStringLiteral("Sched-Send-Close-Wait-Spk")),
                            {QStringLiteral("scheduler change"), [a, Job] { Job(*a); }, std::move(answer), {}});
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
    Request(QStringLiteral("Sched-Wait-List-Msg"), [](TAnswer &A) { A.List(); },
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
    Request(QStringLiteral("Sched-Wait-State-Msg"), [](TAnswer &A) { A.StateOk = A.Sched->State(A.On, A.Station); },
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
    Request(QStringLiteral("Sched-Wait-Send-Msg"), [on](TAnswer &A) { A.Took(A.Sched->Switch(on, A.Station), false); },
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
    Request(QStringLiteral("Sched-Wait-Send-Msg"),
        [ev](TAnswer &A) {
            A.Outcome = A.Sched->Write(ev.get(), true, A.Station);
            // Whatever the answer, even none (it may have been made): the
            // list is read again, so the row shows the real state.
            A.List();
        },
        [this, id, task, on](TAnswer &A) {
            if (A.Listed)
                TakeListing(A, id);
            FCtx.Report(A.Outcome == TSchedOutcome::Done ? TrBool(on, QStringLiteral("Sched-Toggle-OK-Msg"), {task})
                                                         : SchedFailureText(A.Outcome, task, A.Listed && A.ListOk));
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
    Request(QStringLiteral("Sched-Wait-Send-Msg"),
        [id, SkipNext](TAnswer &A) { A.Took(A.Sched->Start(id, SkipNext, A.Station), false); },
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
    if (!EditEvent)
        return;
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
        if (FUnconfirmedDoc == E->Doc) {
            FUnconfirmed.reset();
            FUnconfirmedDoc.reset();
        }
        return;
    }
    if (!std::exchange(E->SentByEditor, false))
        SendEdited(E);
}

QByteArray TSchedFormState::UnconfirmedEdit() const {
    if (FEditorOn || !FUnconfirmed || !FUnconfirmedDoc || !FUnconfirmedDoc->Changed())
        return {};
    return SchedKeptCopy(*FUnconfirmed);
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
    FUnconfirmed = std::make_shared<TSchedEvent>();
    FUnconfirmed->Assign(Ev.get());
    FUnconfirmedDoc = Doc;
    // The worker sends its own copy: the editor may take this one again.
    auto sent = std::make_shared<TSchedEvent>();
    sent->Assign(Ev.get());
    Request(QStringLiteral("Sched-Wait-Send-Msg"),
        [sent, IsNew, Maybe, Before](TAnswer &A) {
            bool exists = !IsNew;
            if (IsNew && Maybe) {
                // An add before this one got no answer: it may have been
                // taken. The list is read first, and an event it added is
                // changed, never added a second time.
                A.List();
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
            }
            A.Sent = true;
            A.Took(A.Sched->Write(sent.get(), exists, A.Station), true);
        },
        [this, E, Ev, Doc, snap, sent, IsNew, KeepId, task, Maybe, Before](TAnswer &A) {
            // The list read with the answer is said after its outcome.
            FLoadedLater = true;
            // The event a new one's add made, by the Id the listing gave.
            QString added;
            if (A.Listed && A.ListOk) {
                // An unanswered write that stands in the list was made.
                QString id = IsNew ? A.Adopted : Ev->Id();
                if (A.Outcome == TSchedOutcome::NoAnswer && IsNew && id.isEmpty()) {
                    const QStringList found = NewlyListed(A.Events, *sent, Before);
                    A.Ambiguous = found.size() > 1;
                    id = found.size() == 1 ? found.first() : QString();
                }
                if (A.Outcome == TSchedOutcome::Done && IsNew && id.isEmpty())
                    id = AddedId(A.Events, *sent, Before);
                if (IsNew)
                    added = id;
                if (A.Ambiguous) {
                    // It was added, maybe twice: nothing is sent again. An
                    // editor open on it stays on the edit, so that it goes
                    // only after the presenter's word.
                    Doc->NotWritten(snap);
                    FUnconfirmed.reset();
                    FUnconfirmedDoc.reset();
                    if (FEditorOn != E)
                        E->Dropped = true;
                    TakeListing(A, KeepId);
                    SayOutcome(E, false, TransLang(QStringLiteral("Sched-Ed-Added-Twice-Msg"), {task}));
                    return;
                }
                if (A.Outcome == TSchedOutcome::NoAnswer) {
                    const TSchedEvent *now = id.isEmpty() ? nullptr : A.Events.FindById(id);
                    if (now && Carries(*now, *sent)) {
                        Doc->Written(snap);
                        if (IsNew)
                            TakeAdded(E, id);
                        TakeListing(A, id);
                        SayOutcome(E, true,
                                   TransLang(IsNew ? QStringLiteral("Sched-Ed-Added-Late-Msg")
                                                   : QStringLiteral("Sched-Ed-Saved-Msg"),
                                             {task}));
                        return;
                    }
                }
                TakeListing(A, id.isEmpty() ? KeepId : id);
            }
            if (A.Outcome != TSchedOutcome::Done) {
                Doc->NotWritten(snap);
                const QString failed = SchedFailureText(A.Outcome, task, A.Listed && A.ListOk);
                // The presenter's edit is kept: the editor still open holds
                // it, or it opens again on it, from the event loop, as a
                // button would open it. A new event whose add may have been
                // taken remembers it for the retry.
                E->Maybe = IsNew && A.Sent && A.Outcome == TSchedOutcome::NoAnswer ? sent : Maybe;
                E->IsNew = IsNew && A.Adopted.isEmpty();
                if (!E->IsNew) {
                    Ev->Put(QStringLiteral("Id"), A.Adopted.isEmpty() ? Ev->Id() : A.Adopted);
                    E->KeepId = Ev->Id();
                }
                SayOutcome(E, false, failed);
                if (FEditorOn == E || E->Dropped)
                    return;
                SchedOnWindowThread(FAlive, [this, E] { EditAndSend(E); });
                return;
            }
            Doc->Written(snap);
            // An editor that stays open on a new event it added: its next OK
            // changes that event, never adds it again.
            if (IsNew) {
                if (!added.isEmpty())
                    TakeAdded(E, added);
                else
                    E->Maybe = sent; // found again in the list by what it carries
            }
            // The editor that sent it closes, unless it holds more since.
            SayOutcome(E, true,
                       TransLang(IsNew ? QStringLiteral("Sched-Ed-Added-Msg") : QStringLiteral("Sched-Ed-Saved-Msg"), {task}));
        });
}

void TSchedFormState::TakeAdded(const std::shared_ptr<TEditing> &E, const QString &Id) {
    E->IsNew = false;
    E->Maybe.reset();
    E->Ev->Put(QStringLiteral("Id"), Id);
    E->KeepId = Id;
}

void TSchedFormState::SayOutcome(const std::shared_ptr<TEditing> &E, bool Confirmed, const QString &Text) {
    const TSchedContext ctx = FCtx;
    FLoadedLater = false;
    const QString loaded = std::exchange(FLoadedLine, {});
    const std::function<void()> say = [ctx, Text, loaded] {
        ctx.Report(Text);
        if (!loaded.isEmpty())
            ctx.Announce(loaded);
    };
    if (FEditorOn == E && E->Doc->Answered) {
        E->Doc->Answered(Confirmed, say);
        return;
    }
    say();
}

void TSchedFormState::DeleteEvent(int Row) {
    if (StillBusy() || !NeedRow(Row))
        return;
    const QString id = EventOfRow(Row)->Id(), task = EventOfRow(Row)->TaskName();
    if (!FCtx.Ask(TransLang(QStringLiteral("Sched-Del-Qry"), {task}), mbNo))
        return;
    Request(QStringLiteral("Sched-Wait-Send-Msg"),
        [id](TAnswer &A) { A.Took(A.Sched->Remove(id, A.Station), true); },
        [this, id, task](TAnswer &A) {
            if (A.Listed && A.ListOk)
                TakeListing(A, id); // a row that is gone: the first row is selected
            if (A.Outcome == TSchedOutcome::NoAnswer && A.Listed && A.ListOk && !FEvents.FindById(id)) {
                FCtx.Report(TransLang(QStringLiteral("Sched-Del-OK-Msg"), {task}));
                return;
            }
            FCtx.Report(A.Outcome == TSchedOutcome::Done ? TransLang(QStringLiteral("Sched-Del-OK-Msg"), {task})
                                                         : SchedFailureText(A.Outcome, task, A.Listed && A.ListOk));
        });
}
