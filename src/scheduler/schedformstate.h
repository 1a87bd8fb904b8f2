#pragma once
// The scheduler window without widgets: the listing with its rows, the
// scheduler's state, and every action of the window with its question,
// its call and its report. The window shows the rows and hands the
// selected row in; a test drives this struct directly.
//
// Rows name their event by its Id and its place in the listing; an event
// is found again only when both still match, so no row ever points into a
// listing that a reload has freed.

#include "schedcontext.h"

#include "backend/scheduler/schedevents.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class TSchedEvent;

struct TSchedRow {
    QString Id;     // the event's Id
    int Index = -1; // the event's place in the listing the row was made from
    QString Task, Time, Days, Group, State, Action;
    QColor Back, Font; // the event's own colours; invalid: the style's
};
// The row of an event (the texts of the list's six columns).
TSchedRow SchedRowOf(const TSchedEvent &Ev, int Index);

// What the on/off button and the window caption show.
enum TSchedStateShown { ssUnknown, ssOn, ssOff };

class TSchedFormState {
public:
    explicit TSchedFormState(const TSchedContext &Ctx) : FCtx(Ctx) {}

    // The event editor: true on OK with Ev edited (Groups: the choices of the group box).
    std::function<bool(TSchedEvent &Ev, const QStringList &Groups, bool IsNew)> EditEvent;

    // Re-reads the events and the scheduler state. KeepId: the event whose
    // row is selected afterwards (the last row with that Id, ignoring case),
    // else the first row. False when the listing failed (reported; no rows).
    bool Reload(const QString &KeepId);

    const QList<TSchedRow> &Rows() const { return FRows; }
    // The row to select after the last reload (-1: none).
    int SelectRow() const { return FSelect; }
    // Raised by every reload: the window fills its list again.
    int Generation() const { return FGeneration; }
    // The event of a row (nullptr for no row, or when the row is stale).
    const TSchedEvent *EventOfRow(int Row) const;
    int EventCount() const { return FEvents.Count(); }

    TSchedStateShown StateShown() const { return FShown; }
    QString StateCaption() const;
    QString StateHint() const;
    QString WindowCaption() const;
    // What selecting a row says ("Sched-Sel-Msg").
    QString SelectionSpeech(int Row) const;
    // The trimmed group names of the listing, each once, sorted.
    QStringList GroupNames() const;

    // The actions; Row is the selected row (-1: none). Each reports its outcome.
    void ToggleScheduler();
    void ToggleEvent(int Row);
    void RunEvent(int Row, bool SkipNext);
    void NewEvent(int Row);
    void EditEventAt(int Row);
    void DeleteEvent(int Row);

private:
    QString IdOfRow(int Row) const;
    bool NeedRow(int Row) const;
    TTarget Target() const { return TargetOf(FCtx.LocalNow()); }
    void ReportOutcome(bool Ok, const QString &Done);

    TSchedContext FCtx;
    TSchedEvents FEvents;
    QList<TSchedRow> FRows;
    int FSelect = -1;
    int FGeneration = 0;
    bool FSchedOn = false;
    TSchedStateShown FShown = ssUnknown;
};
