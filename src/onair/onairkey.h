#pragma once
// An on-air row as the presenter knows it, and where it went after the list
// was read again: the window's list refresh and the on-air changes find
// entries again this way.

#include <QList>
#include <QMultiHash>
#include <QString>

// Its playout position and its file.
struct TOnAirKey {
    QString Index; // the "#" column
    QString File;  // folder part followed by the caption
    bool operator==(const TOnAirKey &O) const = default;
};

// Finds where an entry went after a refresh: the row with the same position
// and file; else the row with the same file nearest to where it was (on a tie
// the upper one); else -1.
class TOnAirRowMap {
public:
    explicit TOnAirRowMap(const QList<TOnAirKey> &NewKeys);
    int Find(const TOnAirKey &Key, int OldRow) const;

private:
    const QList<TOnAirKey> &FKeys;
    QMultiHash<QString, int> FByFile;
};
