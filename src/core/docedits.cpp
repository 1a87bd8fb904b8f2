#include "docedits.h"

void TDocEdits::Start() {
    ++FDocument;
    FSaved = FEdit;
    FSaving = 0;
}

void TDocEdits::Edit() { ++FEdit; }

TDocEdits::TSnapshot TDocEdits::BeginSave() {
    ++FSaving;
    return {FDocument, FEdit};
}

void TDocEdits::Saved(const TSnapshot &Snap) {
    if (!Current(Snap))
        return;
    if (FSaving > 0)
        --FSaving;
    // An older copy confirmed after a newer one never marks the newer edits saved.
    if (Snap.Edit == FEdit)
        FSaved = Snap.Edit;
}

void TDocEdits::NotSaved(const TSnapshot &Snap) {
    if (Current(Snap) && FSaving > 0)
        --FSaving;
}
