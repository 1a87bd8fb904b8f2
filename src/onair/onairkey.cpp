#include "onairkey.h"

#include <cstdlib>

TOnAirRowMap::TOnAirRowMap(const QList<TOnAirKey> &NewKeys) : FKeys(NewKeys) {
    FByFile.reserve(NewKeys.size());
    for (int i = 0; i < NewKeys.size(); ++i)
        FByFile.insert(NewKeys[i].File, i);
}

int TOnAirRowMap::Find(const TOnAirKey &Key, int OldRow) const {
    if (OldRow >= 0 && OldRow < FKeys.size() && FKeys[OldRow] == Key)
        return OldRow;
    int best = -1, bestDist = 0;
    bool bestSamePos = false;
    for (auto it = FByFile.constFind(Key.File); it != FByFile.cend() && it.key() == Key.File; ++it) {
        const int row = it.value();
        const bool samePos = FKeys[row].Index == Key.Index;
        const int dist = std::abs(row - OldRow);
        if (best < 0 || (samePos && !bestSamePos) ||
            (samePos == bestSamePos && (dist < bestDist || (dist == bestDist && row < best)))) {
            best = row;
            bestDist = dist;
            bestSamePos = samePos;
        }
    }
    return best;
}
