#pragma once
// One edit of a scheduler event, from the editor's first opening until the
// playout system confirmed the write or the presenter dropped it: the
// values the editor holds, the values the playout system holds, and the
// edit numbers between them (TDocEdits). A write takes the values of its
// moment; only its own answer, for this very edit, moves what the playout
// system holds. The editor that stays open (or opens again) after a failed
// write keeps comparing against the event as the playout system still has
// it, so its Escape asks and an end with nobody to ask keeps the change.
//
// An edit that puts every value back to what the playout system holds
// counts as unchanged: the editor then holds exactly what is stored. Once a
// write went out unconfirmed, what the playout system holds is not known
// (it may have taken it) and only a confirmed write marks it unchanged.

#include "core/docedits.h"
#include "schededitstate.h"

#include "backend/scheduler/schedevent.h"

#include <QByteArray>
#include <functional>
#include <optional>
#include <utility>

class TSchedEditDoc {
public:
    using TSnapshot = TDocEdits::TSnapshot;

    // The editor shows Values. Its first opening takes them as what the
    // playout system holds (a new event: its starting values, nothing to
    // keep yet); a later opening (after a failed write) shows the kept
    // edit and changes nothing.
    void Show(const TSchedEditState &Values);
    // The first opening on an edit kept as a copy: what the playout system
    // holds is not known, so the edit is a change until a write of it is
    // confirmed (Escape asks, an end keeps it again).
    void ShowKept(const TSchedEditState &Values);
    // The editor that opens next starts from Values, a kept edit of its
    // event, instead of the event's own values.
    void OpenOnKept(const TSchedEditState &Values) { FStartKept = Values; }
    std::optional<TSchedEditState> TakeKeptStart() { return std::exchange(FStartKept, std::nullopt); }
    bool Shown() const { return FShown; }
    // The controls hold Values now: an edit when they differ from the last ones.
    void Edit(const TSchedEditState &Values);
    const TSchedEditState &Values() const { return FValues; }
    // The editor holds something the playout system has not confirmed.
    bool Changed() const { return FEdits.Changed() && !(FHeldKnown && FValues == FHeld); }
    bool Writing() const { return FEdits.Saving(); }
    // A write is on its way and the editor holds nothing beyond it.
    bool OnlyTheWrite() const { return Writing() && FWrite && FWrite->second == FValues; }

    // A write of the values now.
    TSnapshot BeginWrite();
    // The playout system confirmed Snap's write: it holds those values now.
    void Written(const TSnapshot &Snap);
    // Refused, lost, given up: the editor stays changed.
    void NotWritten(const TSnapshot &Snap);

    // An editor is open on this edit: it holds it (and keeps it at an end).
    bool EditorOpen() const { return FEditorOpen; }
    void SetEditorOpen(bool Open) { FEditorOpen = Open; }
    // A copy was kept of the values now held: no second copy of them is made.
    bool KeptNow() const { return FKept && *FKept == FValues; }
    void MarkKept() { FKept = FValues; }
    // An end wrote the copy MarkKept was for: it stands for the edit now.
    void CopyWritten() {
        if (CopyStandsIn)
            std::exchange(CopyStandsIn, nullptr)();
    }
    // Set when the edit came from a copy kept earlier: that copy is done
    // with once a newer copy of the edit was written.
    std::function<void()> CopyStandsIn;

    // Set by the window while the editor is open: OK hands the stored event
    // over here and the editor stays open until the answer.
    std::function<void()> Send;
    // Set by the editor while it is open: a write's answer came, Say says
    // its outcome. Confirmed: the playout system holds the write, and the
    // editor closes unless it holds more since; else the editor stays on the
    // edit. An editor with a dialog of its own open holds the answer (its
    // outcome too) until that dialog returned, and judges it with what the
    // dialog changed. After runs once the editor has said all it says of the
    // outcome (the window's line of the list read with it).
    std::function<void(bool Confirmed, const std::function<void()> &Say, const std::function<void()> &After)> Answered;

private:
    TDocEdits FEdits;
    bool FShown = false;
    TSchedEditState FValues, FHeld;
    // FHeld is what the playout system holds: no write went out unconfirmed since.
    bool FHeldKnown = false;
    // The values of the last write begun, with its snapshot.
    std::optional<std::pair<TSnapshot, TSchedEditState>> FWrite;
    bool FEditorOpen = false;
    std::optional<TSchedEditState> FKept, FStartKept;
};

// An edit of an event as a copy keeps it: the event it is an edit of (its
// Id names it; none: a new event) and every value of the editor's form as
// the presenter left it, valid or not.
struct TSchedKeptEdit {
    TSchedEvent Event;
    TSchedEditState Form;
};

// The one writer of an event's copy. The event stands in the backup's XML
// form, so that a restore can read the copy: stored from the form where the
// form can be stored, else as it was. Beside it every control's value, also
// one no check would pass (a grid without an hour, a half-typed time).
QByteArray SchedKeptCopy(const TSchedEvent &Event, const TSchedEditState &Form);
// The one reader: the edit a copy holds; nothing (Why says what is wrong)
// when Data is no such copy or a value is not one the form can show.
std::optional<TSchedKeptEdit> ReadSchedKeptCopy(const QByteArray &Data, QString *Why = nullptr);
