#include "listalignment.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {
// Each row's file as a number (equal files, equal numbers), with how often
// each file stands in either list and where it first stands now.
struct TIds {
    std::vector<int> Shown, Now;
    std::vector<int> InShown, InNow, FirstNow;
    TIds(const QStringList &ShownFiles, const QStringList &NowFiles) {
        QHash<QString, int> id;
        id.reserve(ShownFiles.size() + NowFiles.size());
        auto of = [&id](const QString &F) {
            const auto it = id.constFind(F);
            if (it != id.constEnd())
                return it.value();
            const int n = int(id.size());
            id.insert(F, n);
            return n;
        };
        Shown.reserve(ShownFiles.size());
        for (const QString &f : ShownFiles)
            Shown.push_back(of(f));
        Now.reserve(NowFiles.size());
        for (const QString &f : NowFiles)
            Now.push_back(of(f));
        InShown.assign(id.size(), 0);
        InNow.assign(id.size(), 0);
        FirstNow.assign(id.size(), -1);
        for (const int f : Shown)
            ++InShown[size_t(f)];
        for (int j = 0; j < int(Now.size()); ++j) {
            const int f = Now[size_t(j)];
            if (InNow[size_t(f)]++ == 0)
                FirstNow[size_t(f)] = j;
        }
    }
};

// The tables of the band |j - i| <= K: P[i][j], the common length of the
// first i rows as shown and the first j rows now; S[i][j], the same of the
// rows from i and from j on. Cells outside the band read 0, which is never
// more than they hold: every alignment lies inside the band, so the cells
// on one are exact and no cell off every alignment reads as on one.
struct TBand {
    int N = 0, M = 0, K = 0;
    std::vector<int> P, S;
    TBand(const TIds &Ids, int Band) : N(int(Ids.Shown.size())), M(int(Ids.Now.size())), K(Band) {
        const size_t cells = size_t(N + 1) * size_t(2 * K + 1);
        P.assign(cells, 0);
        S.assign(cells, 0);
        const std::vector<int> &a = Ids.Shown, &b = Ids.Now;
        for (int i = 1; i <= N; ++i)
            for (int j = std::max(1, i - K); j <= std::min(M, i + K); ++j)
                Ref(P, i, j) = a[size_t(i - 1)] == b[size_t(j - 1)] ? At(P, i - 1, j - 1) + 1
                                                                     : std::max(At(P, i - 1, j), At(P, i, j - 1));
        for (int i = N - 1; i >= 0; --i)
            for (int j = std::min(M - 1, i + K); j >= std::max(0, i - K); --j)
                Ref(S, i, j) = a[size_t(i)] == b[size_t(j)] ? At(S, i + 1, j + 1) + 1
                                                            : std::max(At(S, i + 1, j), At(S, i, j + 1));
    }
    bool In(int I, int J) const { return I >= 0 && I <= N && J >= 0 && J <= M && J - I >= -K && J - I <= K; }
    int At(const std::vector<int> &T, int I, int J) const {
        return In(I, J) ? T[size_t(I) * size_t(2 * K + 1) + size_t(J - I + K)] : 0;
    }
    int &Ref(std::vector<int> &T, int I, int J) { return T[size_t(I) * size_t(2 * K + 1) + size_t(J - I + K)]; }
};
} // namespace

TListAlignment::TListAlignment(const QStringList &Shown, const QStringList &Now, qint64 BandCells) {
    const int n = int(Shown.size()), m = int(Now.size());
    FFound.resize(size_t(n));
    // The same rows: each stands where it stood (the lists line up only so).
    if (Shown == Now) {
        for (int i = 0; i < n; ++i)
            FFound[size_t(i)] = {TLiveEntry::Found, i};
        return;
    }
    const TIds ids(Shown, Now);
    int whole = 0; // the common length of the two lists

    // Row I, given its prefix row (P[I][j]) and the suffix row below it
    // (S[I+1][j]) for the columns Lo to Hi: found when every alignment keeps
    // the row and on one row now; gone when its file is not there at all.
    auto decide = [&](int I, const auto &Prefix, const auto &Below, int Lo, int Hi) -> TRowFound {
        const int f = ids.Shown[size_t(I)];
        const int inShown = ids.InShown[size_t(f)], inNow = ids.InNow[size_t(f)];
        if (inNow == 0)
            return {TLiveEntry::Gone, -1};
        // More entries of its file than were shown: one was put in meanwhile,
        // and where it went the lists alone cannot tell it from this one.
        if (inNow > inShown)
            return {TLiveEntry::Ambiguous, -1};
        int without = 0; // the common length without this row
        for (int j = Lo; j <= Hi; ++j)
            without = std::max(without, Prefix(j) + Below(j));
        // When the lists line up as well without it, it may have moved, or
        // gone while a namesake came in: that is doubt.
        if (without >= whole)
            return {TLiveEntry::Ambiguous, -1};
        // Its file stands once, then and now: it is that entry.
        if (inShown == 1 && inNow == 1)
            return {TLiveEntry::Found, ids.FirstNow[size_t(f)]};
        int found = -1, count = 0;
        for (int j = Lo; j <= std::min(Hi, m - 1); ++j)
            if (ids.Now[size_t(j)] == f && Prefix(j) + 1 + Below(j + 1) == whole) {
                found = j;
                ++count;
            }
        // Its file stands elsewhere too: it may have moved there, or be another entry.
        if (count != 1)
            return {TLiveEntry::Ambiguous, -1};
        // Among entries of one file, the one found must still stand beside one
        // of the rows it stood beside: a namesake put in elsewhere while one
        // of them went can line up as well as the chosen entry.
        const bool hasPrev = I > 0, hasNext = I + 1 < n;
        const bool prevStays = hasPrev && found > 0 && ids.Now[size_t(found - 1)] == ids.Shown[size_t(I - 1)];
        const bool nextStays = hasNext && found + 1 < m && ids.Now[size_t(found + 1)] == ids.Shown[size_t(I + 1)];
        if ((hasPrev || hasNext) && !prevStays && !nextStays)
            return {TLiveEntry::Ambiguous, -1};
        return {TLiveEntry::Found, found};
    };

    // The band: wide enough once the lists differ by no more rows than it
    // is wide (each alignment then lies inside it and the common length is
    // exact); doubled until then.
    int k = std::abs(n - m) + 8;
    for (;;) {
        if (qint64(n + 1) * qint64(2 * k + 1) > BandCells)
            break;
        const TBand band(ids, k);
        whole = band.At(band.P, n, m);
        const int differ = n + m - 2 * whole; // at least what the lists differ by
        if (differ > k) {
            k = std::min(2 * k, differ);
            continue;
        }
        for (int i = 0; i < n; ++i)
            FFound[size_t(i)] = decide(
                i, [&](int J) { return band.At(band.P, i, J); }, [&](int J) { return band.At(band.S, i + 1, J); },
                std::max(0, i - k), std::min(m, i + k));
        GoneBesideFound(ids.Shown, ids.InNow);
        return;
    }

    // Lists that differ wholesale: the whole tables, kept a few rows at a
    // time. The suffix rows are kept at every B-th row, and the rows of one
    // block worked out again from the kept one below it.
    const int B = std::max(1, int(std::sqrt(double(n))));
    auto suffixRow = [&](const std::vector<int> &Below, std::vector<int> &Row, int I) {
        Row.assign(size_t(m + 1), 0);
        for (int j = m - 1; j >= 0; --j)
            Row[size_t(j)] = ids.Shown[size_t(I)] == ids.Now[size_t(j)] ? Below[size_t(j + 1)] + 1
                                                                         : std::max(Below[size_t(j)], Row[size_t(j + 1)]);
    };
    QHash<int, std::vector<int>> kept;
    {
        std::vector<int> cur(size_t(m + 1), 0), next;
        kept.insert(n, cur);
        for (int i = n - 1; i >= 0; --i) {
            suffixRow(cur, next, i);
            std::swap(cur, next);
            if (i % B == 0)
                kept.insert(i, cur);
        }
        whole = cur[0];
    }
    std::vector<int> prefix(size_t(m + 1), 0), nextPrefix(size_t(m + 1), 0);
    std::vector<std::vector<int>> block;
    for (int b = 0; b < n; b += B) {
        const int e = std::min(b + B, n);
        // Suffix rows b + 1 to e, at block[r - b - 1].
        block.assign(size_t(e - b), {});
        block[size_t(e - b - 1)] = kept.value(e);
        for (int r = e - 1; r >= b + 1; --r)
            suffixRow(block[size_t(r - b)], block[size_t(r - b - 1)], r);
        for (int i = b; i < e; ++i) {
            const std::vector<int> &below = block[size_t(i - b)];
            FFound[size_t(i)] = decide(
                i, [&](int J) { return prefix[size_t(J)]; },
                [&](int J) { return J <= m ? below[size_t(J)] : 0; }, 0, m);
            nextPrefix[0] = 0;
            for (int j = 1; j <= m; ++j)
                nextPrefix[size_t(j)] = ids.Shown[size_t(i)] == ids.Now[size_t(j - 1)]
                                            ? prefix[size_t(j - 1)] + 1
                                            : std::max(prefix[size_t(j)], nextPrefix[size_t(j - 1)]);
            std::swap(prefix, nextPrefix);
        }
    }
    GoneBesideFound(ids.Shown, ids.InNow);
}

void TListAlignment::GoneBesideFound(const std::vector<int> &Shown, const std::vector<int> &InNow) {
    // Fewer entries of a file than were shown, and as many of them found as
    // the list holds now: those found are the ones left, so each other one
    // was taken out (the list alone tells that much).
    std::vector<int> found(InNow.size(), 0);
    for (size_t i = 0; i < FFound.size(); ++i)
        if (FFound[i].Found == TLiveEntry::Found)
            ++found[size_t(Shown[i])];
    for (size_t i = 0; i < FFound.size(); ++i) {
        const int f = Shown[i];
        if (FFound[i].Found == TLiveEntry::Ambiguous && found[size_t(f)] == InNow[size_t(f)])
            FFound[i] = {TLiveEntry::Gone, -1};
    }
}

TLiveEntry::TFound TListAlignment::Find(int Row, int &NowRow) const {
    NowRow = -1;
    if (Row < 0 || Row >= int(FFound.size()))
        return TLiveEntry::Gone;
    NowRow = FFound[size_t(Row)].Row;
    return FFound[size_t(Row)].Found;
}
