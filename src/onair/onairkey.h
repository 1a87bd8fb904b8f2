#pragma once
// An on-air row as the presenter knows it, and where it went after the list
// was read again: the window's list refresh finds the presenter's rows again
// this way, as the on-air changes find their entries (TLiveEntry).

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class TListAlignment;

// Its playout position and its file.
struct TOnAirKey {
    QString Index; // the "#" column
    QString File;  // folder part followed by the caption
    bool operator==(const TOnAirKey &O) const = default;
};

// Finds where a row of the list as it was (OldKeys) went in the list as read
// now (NewKeys): the row the entry can only be (TLiveEntry::FindIn); else
// -1. A namesake that may be another entry is never taken for it. The two
// lists are aligned once, when the map is made; each row is looked up in it.
class TOnAirRowMap {
public:
    TOnAirRowMap(const QList<TOnAirKey> &OldKeys, const QList<TOnAirKey> &NewKeys);
    int Find(const TOnAirKey &Key, int OldRow) const;

private:
    QStringList FOldFiles;
    std::shared_ptr<const TListAlignment> FAligned;
};
