#include "docedits.h"

#include <atomic>

namespace {
std::atomic<quint64> LastDocument{0};
} // namespace

TDocEdits::TDocEdits() : FDocument(++LastDocument) {}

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
