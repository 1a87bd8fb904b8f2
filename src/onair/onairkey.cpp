#include "onairkey.h"

#include "onair/listalignment.h"
#include "onair/livetarget.h"

TOnAirRowMap::TOnAirRowMap(const QList<TOnAirKey> &OldKeys, const QList<TOnAirKey> &NewKeys) {
    FOldFiles.reserve(OldKeys.size());
    for (const TOnAirKey &k : OldKeys)
        FOldFiles << k.File;
    QStringList newFiles;
    newFiles.reserve(NewKeys.size());
    for (const TOnAirKey &k : NewKeys)
        newFiles << k.File;
    FAligned = std::make_shared<const TListAlignment>(FOldFiles, newFiles);
}

int TOnAirRowMap::Find(const TOnAirKey &Key, int OldRow) const {
    // Found by the finder alone: the same position and file on the same row
    // may be a neighbour of the same file that moved up or down into it.
    if (OldRow < 0 || OldRow >= FOldFiles.size() || FOldFiles[OldRow] != Key.File)
        return -1;
    int row = -1;
    return FAligned->Find(OldRow, row) == TLiveEntry::Found ? row : -1;
}
