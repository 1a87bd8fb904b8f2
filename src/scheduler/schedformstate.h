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
// window closed is dropped (an edit's write takes its own answer: it owns
// the edit until RadioBOSS confirmed it). An action stops at the first
// request that got no answer; a change that got none may have been made, so
// the list and the state are read again and the presenter hears that it is
// not known; an edit's outcome is said at the time-out, before that reading.

#include "schedcontext.h"
#include "schededitdoc.h"
#include "schedworker.h"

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
    // said when it comes, and nothing opens again: an edit it did not take
    // goes to a copy, said with the event's name.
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

    // Opens the event editor on an edit kept as a copy (a new event when it
    // has no Id) once the list is read: the form as the presenter left it,
    // an unsaved edit of that event, which OK writes as any edit.
    // Written runs once, when RadioBOSS confirmed a write of this edit;
    // KeptAgain once an end wrote a newer copy of it.
    void EditKept(const TSchedKeptEdit &Kept, std::function<void()> Written = {}, std::function<void()> KeptAgain = {});

    // The actions; Row is the selected row (-1: none). Each reports its outcome.
    void ToggleScheduler();
    void ToggleEvent(int Row);
    void RunEvent(int Row, bool SkipNext);
    void NewEvent(int Row);
    void EditEventAt(int Row);
    void DeleteEvent(int Row);

private:
    struct TAnswer;
    struct TAfterOutcome;
    // A request starts: Waiting says WaitKey's text; the waiting is said
    // when the answer takes longer than a moment (SayWait; a reload says it
    // at once itself). The number of the request.
    int BeginRequest(const QString &WaitKey, bool Write, bool SayWait);
    // A read on a worker, with the read face only; Then with its answer,
    // unless a newer request or the window's close came first.
    void Read(const QString &WaitKey, std::function<void(TAnswer &, const TSchedReads &)> Job,
              std::function<void(TAnswer &)> Then, bool SayWait = true);
    // A change, through the end's writing runner. Holder holds the job (the
    // window's own when none); Orphaned takes the answer when the window is
    // gone, GiveUp runs when the end gives the job up.
    void Write(std::function<void(TAnswer &, TSchedWrites &)> Job, std::function<void(TAnswer &)> Then,
               TEndJob *Holder = nullptr, std::function<void(TAnswer &)> Orphaned = {},
               std::function<void()> GiveUp = {});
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
    // the next write of it needs. The edit belongs to its write until the
    // playout system confirmed it: the write holds it, keeps it for the end,
    // and takes its answer also when the window has gone.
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
        TSchedContext Ctx;         // to say and keep with the window gone
        std::shared_ptr<void> Hold; // an end with nobody to ask keeps it
        TEndJob Job;               // its write on its way
        std::function<void()> Written; // told once a write of it is confirmed
    };
    // The editor on E. Its OK sends at once and it stays open until the
    // answer confirmed what it holds; an editor that only edits and returns
    // (true on OK) has the event sent afterwards.
    void EditAndSend(const std::shared_ptr<TEditing> &E);
    // The edited event sent (added or updated); a refusal keeps the editor
    // on it (open again when it had closed, a copy when the window is gone).
    // Only this write's own answer marks the edit written.
    void SendEdited(const std::shared_ptr<TEditing> &E);
    // The write's answer (or its time-out), before the list is read again.
    void WriteAnswered(const std::shared_ptr<TEditing> &E, const TSchedEditDoc::TSnapshot &Snap,
                       const std::shared_ptr<TSchedEvent> &Sent, bool IsNew, const QString &Task,
                       const std::shared_ptr<TAfterOutcome> &After, TSchedOutcome Out, const QString &Adopted);
    // A write of E was not confirmed: what the next write of it needs.
    void NotWritten(const std::shared_ptr<TEditing> &E, bool IsNew, const std::shared_ptr<TSchedEvent> &Maybe,
                    const QString &Adopted);
    // The editor opens again on E's edit; with the window gone a copy keeps it.
    void Reopen(const std::shared_ptr<TEditing> &E);
    // The end with nobody to ask keeps E while no editor holds it.
    void HoldEdit(const std::shared_ptr<TEditing> &E);
    // E as a copy now, said with its event's name (not when an editor or a
    // copy holds it already, or nothing of it is unconfirmed).
    void KeepEdit(const std::shared_ptr<TEditing> &E);
    static void KeepEditCopy(const std::shared_ptr<TEditing> &E, const TSchedContext &Ctx, bool Say = true);
    // The kept edit waiting for the list: its editor opens.
    void OpenKept();
    // A new event's add is confirmed as the listed event Id: E edits that event from now on.
    static void TakeAdded(const std::shared_ptr<TEditing> &E, const QString &Id);
    // Says the outcome of E's write: through the editor open on it (which
    // holds it while a dialog of its own is open), else at once; After's
    // line follows it.
    void SayOutcome(const std::shared_ptr<TEditing> &E, bool Confirmed, const QString &Text,
                    const std::shared_ptr<TAfterOutcome> &After);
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
    std::shared_ptr<TEditing> FEditorOn; // the edit whose editor is open
    std::shared_ptr<TEditing> FKeptToOpen; // a kept edit's editor, once the list is read
    // Answers of a worker reach this object only while it lives.
    std::shared_ptr<int> FAlive = std::make_shared<int>(0);
    bool FSchedOn = false;
    TSchedStateShown FShown = ssUnknown;
};
