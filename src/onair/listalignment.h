#pragma once
// The list as it was shown and the list as read now, laid side by side once
// (their longest common subsequences), so that every row of the list as
// shown can be looked up in it: a read that keeps a hundred rows chosen, or
// all of them, aligns the two lists once, not once per row.
//
// A row is found when every alignment of the two lists keeps it and puts it
// on the same row now; it is gone when its file is no longer there at all,
// or when every entry of its file there now is found as another row; anything
// else is doubt (TLiveEntry::FindIn says why).
//
// Cost: the alignments of two lists that differ by D rows in all lie within
// D of the diagonal, so only that band is worked out: about (rows x D) steps
// for another hand's insert in a long list. Lists that differ wholesale are
// worked out whole, in a few passes, with memory of a few rows at a time.

#include "onair/livetarget.h"

#include <QStringList>
#include <vector>

class TListAlignment {
public:
    // BandCells: the most cells of a band worked out before the lists are
    // worked out whole instead (a test takes a small one).
    static constexpr qint64 DefaultBandCells = qint64(4) * 1024 * 1024;
    TListAlignment(const QStringList &Shown, const QStringList &Now, qint64 BandCells = DefaultBandCells);
    // Where row Row of the list as shown stands now.
    TLiveEntry::TFound Find(int Row, int &NowRow) const;
    // Rows of both lists.
    int ShownRows() const { return int(FFound.size()); }

private:
    struct TRowFound {
        TLiveEntry::TFound Found = TLiveEntry::Gone;
        int Row = -1;
    };
    std::vector<TRowFound> FFound; // beside the list as shown
    // Rows in doubt whose file's entries now are all found elsewhere: gone.
    void GoneBesideFound(const std::vector<int> &Shown, const std::vector<int> &InNow);
};
