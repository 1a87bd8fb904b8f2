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

#include <QByteArray>
#include <functional>
#include <optional>

class TSchedEvent;

class TSchedEditDoc {
public:
    using TSnapshot = TDocEdits::TSnapshot;

    // The editor shows Values. Its first opening takes them as what the
    // playout system holds (a new event: its starting values, nothing to
    // keep yet); a later opening (after a failed write) shows the kept
    // edit and changes nothing.
    void Show(const TSchedEditState &Values);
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

    // Set by the window while the editor is open: OK hands the stored event
    // over here and the editor stays open until the answer.
    std::function<void()> Send;
    // Set by the editor while it is open: a write's answer came, Say says
    // its outcome. Confirmed: the playout system holds the write, and the
    // editor closes unless it holds more since; else the editor stays on the
    // edit. An editor with a dialog of its own open holds the answer (its
    // outcome too) until that dialog returned, and judges it with what the
    // dialog changed.
    std::function<void(bool Confirmed, const std::function<void()> &Say)> Answered;

private:
    TDocEdits FEdits;
    bool FShown = false;
    TSchedEditState FValues, FHeld;
    // FHeld is what the playout system holds: no write went out unconfirmed since.
    bool FHeldKnown = false;
    // The values of the last write begun, with its snapshot.
    std::optional<std::pair<TSnapshot, TSchedEditState>> FWrite;
};

// Ev in the backup's XML form, as an end with nobody to ask keeps an edit:
// a restore can read the copy.
QByteArray SchedKeptCopy(const TSchedEvent &Ev);
// The event a kept copy holds; false when Data is no such copy (one event).
bool ReadSchedKeptCopy(const QByteArray &Data, TSchedEvent &Ev);
