#include "schedformstate.h"

#include "schedcolors.h"
#include "schededitstate.h"
#include "schedtexts.h"

#include "backend/scheduler/schedevent.h"
#include "backend/scheduler/schedtemplate.h"
#include "core/texts/texts.h"

#include <algorithm>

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

bool TSchedFormState::Reload(const QString &KeepId) {
    ++FGeneration;
    FRows.clear();
    FSelect = -1;
    const ISchedulerControlPtr sched = FCtx.Sched();
    if (!sched || !sched->List(&FEvents, Target())) {
        FEvents.Clear();
        FCtx.Report(Tr(QStringLiteral("Sched-Load-Err-Msg")));
        return false;
    }
    FRows.reserve(FEvents.Count());
    for (int i = 0; i < FEvents.Count(); ++i) {
        FRows.append(SchedRowOf(*FEvents[i], i));
        if (!KeepId.isEmpty() && FRows.last().Id.compare(KeepId, Qt::CaseInsensitive) == 0)
            FSelect = i;
    }
    if (FSelect < 0 && !FRows.isEmpty())
        FSelect = 0;
    // An unreadable state is shown as unknown, never as "off".
    bool on = false;
    if (sched->State(on, Target())) {
        FSchedOn = on;
        FShown = on ? ssOn : ssOff;
    } else {
        FSchedOn = false;
        FShown = ssUnknown;
    }
    const QString state =
        FShown == ssUnknown ? Tr(QStringLiteral("Sched-State-Unknown")) : TrBool(FSchedOn, QStringLiteral("Sched-State"));
    FCtx.Announce(TransLang(QStringLiteral("Sched-Loaded-Msg"), {int(FRows.size()), state}));
    return true;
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
    const QString state =
        FShown == ssUnknown ? Tr(QStringLiteral("Sched-State-Unknown")) : TrBool(FSchedOn, QStringLiteral("Sched-State"));
    return Tr(QStringLiteral("Sched-Caption")) + QStringLiteral(" - ") + state;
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
    const ISchedulerControlPtr sched = FCtx.Sched();
    if (!sched) {
        FCtx.Report(Tr(QStringLiteral("Sched-Err-Msg")));
        return;
    }
    // Switching from an unknown state would guess: the state is read first.
    if (FShown == ssUnknown) {
        bool on = false;
        if (!sched->State(on, Target())) {
            FCtx.Report(Tr(QStringLiteral("Sched-Err-Msg")));
            return;
        }
        FSchedOn = on;
        FShown = on ? ssOn : ssOff;
    }
    if (FSchedOn && !FCtx.Ask(Tr(QStringLiteral("Sched-State-Off-Qry")), mbNo))
        return;
    if (!sched->SetState(!FSchedOn, Target())) {
        FCtx.Report(Tr(QStringLiteral("Sched-Err-Msg")));
        return;
    }
    FSchedOn = !FSchedOn;
    FShown = FSchedOn ? ssOn : ssOff;
    FCtx.Report(TrBool(FSchedOn, QStringLiteral("Sched-State-Msg")));
}

void TSchedFormState::ToggleEvent(int Row) {
    if (!NeedRow(Row))
        return;
    // Everything the report needs is copied before the reload frees the listing.
    TSchedEvent ev;
    ev.Assign(EventOfRow(Row));
    const QString id = ev.Id(), task = ev.TaskName();
    const bool on = !ev.Enabled();
    ev.SetEnabled(on);
    const ISchedulerControlPtr sched = FCtx.Sched();
    const bool ok = sched && sched->Update(&ev, Target());
    Reload(id);
    ReportOutcome(ok, TrBool(on, QStringLiteral("Sched-Toggle-OK-Msg"), {task}));
}

void TSchedFormState::RunEvent(int Row, bool SkipNext) {
    if (!NeedRow(Row))
        return;
    const QString id = EventOfRow(Row)->Id(), task = EventOfRow(Row)->TaskName();
    const QString q = SkipNext ? TransLang(QStringLiteral("Sched-RunSkip-Qry"), {task})
                               : TransLang(QStringLiteral("Sched-Run-Qry"), {task});
    if (!FCtx.Ask(q, mbNo))
        return;
    const ISchedulerControlPtr sched = FCtx.Sched();
    ReportOutcome(sched && sched->Run(id, SkipNext, Target()), TransLang(QStringLiteral("Sched-Run-OK-Msg"), {task}));
}

void TSchedFormState::NewEvent(int Row) {
    TSchedEvent ev;
    // Without a template (nothing listed yet) the event starts from the
    // built-in defaults, so the first event can be made.
    if (NewEventAttrs(&ev)) {
        const QString q = Tr(QStringLiteral("Sched-New-Init-Qry")) + QStringLiteral("\r\n") + Tr(QStringLiteral("Sched-New-Opt-Blank")) +
                          QStringLiteral("\r\n") + Tr(QStringLiteral("Sched-New-Opt-Keep")) + QStringLiteral("\r\n") +
                          Tr(QStringLiteral("Sched-New-Opt-Cancel"));
        FCtx.Announce(q);
        switch (FCtx.Dlg().MessageDlg(QString(), q, mtConfirmation, mbYes | mbNo | mbCancel, mbYes)) {
        case mrYes:
            SetDefaultEventAttrs(&ev);
            break;
        case mrNo:
            break;
        default:
            FCtx.Announce(Tr(QStringLiteral("Sched-New-Abrt-Msg")));
            return;
        }
    }
    if (!EditEvent || !EditEvent(ev, GroupNames(), true))
        return;
    const QString keep = IdOfRow(Row), task = ev.TaskName();
    const ISchedulerControlPtr sched = FCtx.Sched();
    if (!sched || !sched->Add(&ev, Target())) {
        FCtx.Report(Tr(QStringLiteral("Sched-Err-Msg")));
        return;
    }
    Reload(keep);
    FCtx.Report(TransLang(QStringLiteral("Sched-Ed-Added-Msg"), {task}));
}

void TSchedFormState::EditEventAt(int Row) {
    if (!NeedRow(Row))
        return;
    TSchedEvent copy;
    copy.Assign(EventOfRow(Row));
    if (!EditEvent || !EditEvent(copy, GroupNames(), false))
        return;
    const QString id = copy.Id(), task = copy.TaskName();
    const ISchedulerControlPtr sched = FCtx.Sched();
    if (!sched || !sched->Update(&copy, Target())) {
        FCtx.Report(Tr(QStringLiteral("Sched-Err-Msg")));
        return;
    }
    Reload(id);
    FCtx.Report(TransLang(QStringLiteral("Sched-Ed-Saved-Msg"), {task}));
}

void TSchedFormState::DeleteEvent(int Row) {
    if (!NeedRow(Row))
        return;
    const QString id = EventOfRow(Row)->Id(), task = EventOfRow(Row)->TaskName();
    if (!FCtx.Ask(TransLang(QStringLiteral("Sched-Del-Qry"), {task}), mbNo))
        return;
    const ISchedulerControlPtr sched = FCtx.Sched();
    if (!sched || !sched->Delete(id, Target())) {
        FCtx.Report(Tr(QStringLiteral("Sched-Err-Msg")));
        return;
    }
    Reload(id); // its row is gone: the first row is selected
    FCtx.Report(TransLang(QStringLiteral("Sched-Del-OK-Msg"), {task}));
}
