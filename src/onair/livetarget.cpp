#include "livetarget.h"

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
// longest common subsequence): the entry is found when every such alignment
// keeps it and puts it on the same row. When the lists can be aligned with
// the entry on another row, or without it, another hand's change may have
// put a namesake where it stood: that is doubt, and nothing is done. It is
// gone only when its file is no longer in the list at all.
TLiveEntry::TFound TLiveEntry::FindIn(const QStringList &Now, int &NowRow) const {
    NowRow = -1;
    if (FRow < 0)
        return Gone;
    // The same rows: it stands where it stood (the lists line up only so).
    if (Now == FShown) {
        NowRow = FRow;
        return Found;
    }
    const int n = int(FShown.size()), m = int(Now.size()), i = FRow;
    const int inShown = int(FShown.count(FFile)), inNow = int(Now.count(FFile));
    if (inNow == 0)
        return Gone;
    // More entries of its file than were shown: one was put in meanwhile, and
    // where it went the lists alone cannot tell it from the chosen one.
    if (inNow > inShown)
        return Ambiguous;
    // p[j]: common length of the rows above the entry and Now[0, j).
    std::vector<int> p(m + 1, 0), q(m + 1, 0);
    for (int a = 0; a < i; ++a) {
        std::swap(p, q); // q: the row before
        p[0] = 0;
        for (int j = 1; j <= m; ++j)
            p[j] = FShown[a] == Now[j - 1] ? q[j - 1] + 1 : std::max(q[j], p[j - 1]);
    }
    // below[j]: common length of the rows below the entry and Now[j, m);
    // at[j]: the same from the entry's own row on.
    std::vector<int> below(m + 1, 0), at(m + 1, 0);
    for (int a = n - 1; a > i; --a) {
        std::swap(below, at);
        below[m] = 0;
        for (int j = m - 1; j >= 0; --j)
            below[j] = FShown[a] == Now[j] ? at[j + 1] + 1 : std::max(at[j], below[j + 1]);
    }
    at[m] = 0;
    for (int j = m - 1; j >= 0; --j)
        at[j] = FFile == Now[j] ? below[j + 1] + 1 : std::max(below[j], at[j + 1]);
    int whole = 0, without = 0;
    for (int j = 0; j <= m; ++j) {
        whole = std::max(whole, p[j] + at[j]);
        without = std::max(without, p[j] + below[j]);
    }
    // Its file stands once, then and now: it is that entry while the lists
    // line up better with it than without it. When they line up as well
    // without it, it may have moved, or gone while a namesake came in (an
    // earlier change of the presenter's not yet shown, another hand's):
    // that is doubt.
    if (inShown == 1 && inNow == 1) {
        if (without == whole)
            return Ambiguous;
        NowRow = int(Now.indexOf(FFile));
        return Found;
    }
    int found = -1, count = 0;
    for (int j = 0; j < m; ++j)
        if (Now[j] == FFile && p[j] + 1 + below[j + 1] == whole) {
            found = j;
            ++count;
        }
    // Its file stands elsewhere: it may have moved there, or be another entry.
    if (count != 1 || without == whole)
        return Ambiguous;
    // Among entries of one file, the one found must still stand beside one of
    // the rows it stood beside: a namesake put in elsewhere while one of them
    // went can line up as well as the chosen entry.
    const bool hasPrev = i > 0, hasNext = i + 1 < n;
    const bool prevStays = hasPrev && found > 0 && Now[found - 1] == FShown[i - 1];
    const bool nextStays = hasNext && found + 1 < m && Now[found + 1] == FShown[i + 1];
    if ((hasPrev || hasNext) && !prevStays && !nextStays)
        return Ambiguous;
    NowRow = found;
    return Found;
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
