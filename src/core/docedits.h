#pragma once
// What an editor holds against what the server confirmed it holds: every
// edit gets the next number, a save takes the number its copy holds, and
// the editor is saved only once the server confirmed that very number. An
// edit made while a save runs, and a save refused or given up, leave the
// editor changed.
//
// Each state is one document's: another document in the editor (opened,
// new, closed) is a state of its own, so the answer to a save of the one
// before never counts for it. Nothing marks the edits saved but the answer
// that confirmed a snapshot.

#include <QtGlobal>

class TDocEdits {
public:
    // A document as it was opened: nothing of it is changed yet.
    TDocEdits();

    // The number a save's copy holds, with the document it was taken of.
    struct TSnapshot {
        quint64 Document = 0;
        quint64 Edit = 0;
    };

    // What the document holds now: its number and its last edit (a read
    // started now carries it, and acts only while nothing changed since).
    TSnapshot Now() const { return {FDocument, FEdit}; }

    // One edit of the document.
    void Edit();
    // The number of the last edit: what the document holds now.
    quint64 Edits() const { return FEdit; }

    // A save takes its copy now.
    TSnapshot BeginSave();
    // The server confirmed Snap: saved when nothing changed since it was taken.
    void Saved(const TSnapshot &Snap);
    // The save was refused, failed or given up: the editor stays changed.
    void NotSaved(const TSnapshot &Snap);

    bool Changed() const { return FEdit != FSaved; }
    bool Saving() const { return FSaving > 0; }
    // Whether Snap was taken of the document the editor holds now.
    bool Current(const TSnapshot &Snap) const { return Snap.Document == FDocument; }

private:
    quint64 FDocument; // unique in the program
    quint64 FEdit = 0;
    quint64 FSaved = 0;
    int FSaving = 0;
};
