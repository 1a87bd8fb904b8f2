#include "livetarget.h"

#include "listalignment.h"

#include <algorithm>
#include <numeric>
#include <vector>

TLiveEntry::TLiveEntry(TChoice, const QStringList &Shown, int Row, const QString &Index, const QString &Caption,
                       TRun Run)
    : TLiveEntry(Shown, Row, Index, Caption, Run) {}

TLiveEntry::TLiveEntry(const QStringList &Shown, int Row, const QString &Index, const QString &Caption, TRun Run)
    : FShown(Shown), FRow(Row), FFile(Shown.value(Row)), FIndex(Index), FCaption(Caption), FRun(Run) {
    if (Row < 0 || Row >= Shown.size())
        FRow = -1;
}

TLiveEntry::TFound TLiveEntry::Find(const QStringList &Shown, int Row, const QStringList &Now, int &NowRow) {
    return TLiveEntry(Shown, Row, {}, {}, ToCome).FindIn(Now, NowRow);
}

// The list as shown and the list as it is now are laid side by side (their
// longest common subsequences, TListAlignment): the entry is found when every
// such alignment keeps it and puts it on the same row. When the lists can be
// aligned with the entry on another row, or without it, another hand's change
// may have put a namesake where it stood: that is doubt, and nothing is done.
// It is gone only when its file is no longer in the list at all.
TLiveEntry::TFound TLiveEntry::FindIn(const QStringList &Now, int &NowRow) const {
    NowRow = -1;
    if (FRow < 0)
        return Gone;
    // The same rows: it stands where it stood (the lists line up only so).
    if (Now == FShown) {
        NowRow = FRow;
        return Found;
    }
    return TListAlignment(FShown, Now).Find(FRow, NowRow);
}

TLiveEntry::TFound TLiveEntry::Follow(const QStringList &Now, const QStringList &Index) {
    int row = -1;
    const TFound found = FindIn(Now, row);
    if (found == Found) {
        FShown = Now;
        FRow = row;
        FIndex = Index.value(row);
    }
    return found;
}

bool TLiveEntry::Carry(const QStringList &Before, int From, int To) {
    const int n = int(Before.size());
    if (FRow < 0 || FShown != Before || From < 0 || From >= n || To < 0 || To >= n)
        return false;
    // Each row's place before the move, in the order the move leaves.
    std::vector<int> was(n);
    std::iota(was.begin(), was.end(), 0);
    const int moved = was[From];
    was.erase(was.begin() + From);
    was.insert(was.begin() + To, moved);
    FRow = int(std::find(was.begin(), was.end(), FRow) - was.begin());
    FShown.move(From, To);
    return true;
}
