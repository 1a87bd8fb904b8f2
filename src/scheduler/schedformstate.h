#pragma once
// The scheduler window without widgets: the listing with its rows, the
// scheduler's state, and every action of the window with its question,
// its call and its report. The window shows the rows and hands the
// selected row in; a test drives this struct directly.
//
// Rows name their event by its Id and its place in the listing; an event
// is found again only when both still match, so no row ever points into a
// listing that a reload has freed.
//
// Every request to the playout system runs on a worker; the window stays
// live and says what it waits for. One request runs at a time, each answer
// carries the request it belongs to, and an answer that comes after its
// window closed is dropped. An action stops at the first request that got
// no answer; a change that got none may have been made, so the list and the
// state are read again and the presenter hears that it is not known.

#include "schedcontext.h"
#include "schededitdoc.h"

#include "backend/scheduler/schedevents.h"
#include "core/endjobs.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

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
    TSchedFormState(const TSchedFormState &) = delete;
    TSchedFormState &operator=(const TSchedFormState &) = delete;

    // The event editor: true on OK with Ev edited (Groups: the choices of the
    // group box). Doc is the one edit from its first opening on: the editor
    // that opens again after a failed write gets the same one, so that what
    // the playout system was not confirmed to hold stays a change.
    std::function<bool(TSchedEvent &Ev, const QStringList &Groups, bool IsNew, TSchedEditDoc &Doc)> EditEvent;

    // Called on the window's thread when a request starts and when its answer was taken.
    std::function<void()> OnChanged;
    // The Id of the row the presenter is on now (empty: none): a reload
    // keeps that row when its answer comes, not the one of when it was asked.
    std::function<QString()> CurrentId;

    // Re-reads the events and the scheduler state on a worker (said). KeepId:
    // the event whose row is selected afterwards (the last row with that Id,
    // ignoring case), else the first row. A listing that fails is reported
    // and leaves no rows.
    void Reload(const QString &KeepId);
    // The last listing was read.
    bool ListOk() const { return FListOk; }
    // A request is on its way; Waiting says what for.
    bool Busy() const { return !FWaiting.isEmpty(); }
    QString Waiting() const { return FWaiting; }

    // A change is on its way (not a reading).
    bool Writing() const { return Busy() && FWrite; }
    // Escape: true when the window may close now. While a change is on its
    // way the first Escape says that the window waits for its answer and
    // closes then (CloseDue); a second one closes it at once.
    bool AskClose();
    // The window asked to close while a change was on its way, and its answer came.
    bool CloseDue() const { return FCloseAsked && !Busy(); }
    // The window is gone while a change is on its way: its outcome is still
    // said when it comes, and nothing opens again (no editor after a failure).
    void Detach();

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
    // With what the window waits for, while it waits.
    QString WindowCaption() const;
    // What selecting a row says ("Sched-Sel-Msg").
    QString SelectionSpeech(int Row) const;
    // The trimmed group names of the listing, each once, sorted.
    QStringList GroupNames() const;

    // The edited event whose write the playout system has not confirmed, in
    // the backup's form, while no editor holds it (empty when there is none):
    // an end with nobody to ask keeps it as a copy.
    QByteArray UnconfirmedEdit() const;

    // The actions; Row is the selected row (-1: none). Each reports its outcome.
    void ToggleScheduler();
    void ToggleEvent(int Row);
    void RunEvent(int Row, bool SkipNext);
    void NewEvent(int Row);
    void EditEventAt(int Row);
    void DeleteEvent(int Row);

private:
    struct TAnswer;
    // Runs Job on a worker (Waiting says WaitKey's text meanwhile) and Then
    // with its answer, unless a newer request or the window's close came first.
    // The waiting is said when the answer takes longer than a moment (SayWait; a
    // reload says it at once itself).
    void Request(const QString &WaitKey, std::function<void(TAnswer &)> Job, std::function<void(TAnswer &)> Then,
                 bool SayWait = true);
    // Says what the window waits for; true while a request runs.
    bool StillBusy() const;
    // The rows and the state from an answer that listed.
    void TakeListing(TAnswer &A, const QString &KeepId);
    // The rows and the state from an answer that read the list again (none
    // when it did not): the row the presenter is on now stays, else KeepId's.
    void TakeReread(TAnswer &A, const QString &KeepId);
    // The scheduler's state as the listing says it ("aktiv", "Zustand unbekannt").
    QString StateWord() const;
    void SwitchScheduler();
    // One edit of an event: what the editor holds, its edit state, and what
    // the next write of it needs.
    struct TEditing {
        std::shared_ptr<TSchedEvent> Ev;
        std::shared_ptr<TSchedEditDoc> Doc;
        bool IsNew = false;
        QString KeepId; // the row to select afterwards
        // A new event's add sent before that got no answer (it may stand in
        // the list as an event whose Id is not among Before); the retry reads
        // the list first and never adds it a second time.
        std::shared_ptr<TSchedEvent> Maybe;
        QStringList Before;
        bool Dropped = false;      // the presenter dropped it in the editor
        bool SentByEditor = false; // the open editor's OK sent it
    };
    // The editor on E. Its OK sends at once and it stays open until the
    // answer confirmed what it holds; an editor that only edits and returns
    // (true on OK) has the event sent afterwards.
    void EditAndSend(const std::shared_ptr<TEditing> &E);
    // The edited event sent (added or updated); a refusal keeps the editor
    // on it (open again when it had closed). Only this write's own answer
    // marks the edit written.
    void SendEdited(const std::shared_ptr<TEditing> &E);
    // A new event's add is confirmed as the listed event Id: E edits that event from now on.
    static void TakeAdded(const std::shared_ptr<TEditing> &E, const QString &Id);
    // Says the outcome of E's write: through the editor open on it (which
    // holds it while a dialog of its own is open), else at once.
    void SayOutcome(const std::shared_ptr<TEditing> &E, bool Confirmed, const QString &Text);
    QStringList ListedIds() const;
    QString IdOfRow(int Row) const;
    bool NeedRow(int Row) const;
    TTarget Target() const { return TargetOf(FCtx.LocalNow()); }
    void ReportOutcome(bool Ok, const QString &Done);

    TSchedContext FCtx;
    TSchedEvents FEvents;
    QList<TSchedRow> FRows;
    int FSelect = -1;
    int FGeneration = 0;
    int FAsked = 0; // the request whose answer is awaited
    QString FWaiting;
    bool FWrite = false;      // the request on its way is a change
    TEndJob FSend;            // the change on its way
    bool FCloseAsked = false; // Escape came while a change was on its way
    bool FListOk = false;
    // A write's answer: the list it read is said after the outcome (FLoadedLine).
    bool FLoadedLater = false;
    bool FDetached = false; // the window closed while a change was on its way
    QString FLoadedLine;
    // The last edit sent, with its edit state, until its write was confirmed
    // or the presenter dropped it.
    std::shared_ptr<TSchedEvent> FUnconfirmed;
    std::shared_ptr<TSchedEditDoc> FUnconfirmedDoc;
    std::shared_ptr<TEditing> FEditorOn; // the edit whose editor is open
    // Answers of a worker reach this object only while it lives.
    std::shared_ptr<int> FAlive = std::make_shared<int>(0);
    bool FSchedOn = false;
    TSchedStateShown FShown = ssUnknown;
};
