#pragma once
// What the cue editor holds against what the store confirmed: the cues with
// the level, and the tag rows, are each an edit state of their own, since
// one save writes either or both and its answer says which it wrote. Every
// change is an edit; the editor is saved only once the store confirmed the
// very edit it shows, so an edit made while a save waits, or a save
// refused, given up or answered for another file, leaves it changed.

#include "core/docedits.h"

class TCueEdits {
public:
    // What one save carried.
    struct TSave {
        TDocEdits::TSnapshot Cues, Tags;
        bool CuesSent = false, TagsSent = false;
    };

    // A state starts with nothing changed; another file in the editor, or
    // its values read anew, is a state of its own (a new TCueEdits): an
    // answer for a save of the state before never counts for it.
    // A cue set, moved back or deleted, or the level moved.
    void CueEdited() { FCues.Edit(); }
    // A tag row changed (typed, fetched or measured).
    void TagsEdited() { FTags.Edit(); }

    bool CuesChanged() const { return FCues.Changed(); }
    bool TagsChanged() const { return FTags.Changed(); }
    bool Changed() const { return CuesChanged() || TagsChanged(); }
    // Every edit so far counted: a later count means an edit came between.
    quint64 Edits() const { return FCues.Edits() + FTags.Edits(); }

    // A save takes its copy now: the changed parts are sent.
    TSave BeginSave();
    // The store's answer: which of the parts it holds now as sent.
    void Answered(const TSave &Save, bool CuesWritten, bool TagsWritten);
    // No answer will come (refused before it ran, given up): still changed.
    void NotSaved(const TSave &Save);

private:
    TDocEdits FCues, FTags;
};
