#pragma once
// Tag filling from local files: which tracks are taken, where the local copy
// of a track's file lies, what is read from it, and the statements that
// read and write the tag table. The run itself is RunTagFill (adminrun.h).

#include "core/db/sqltext.h"

#include <QDateTime>
#include <QList>
#include <QString>

enum TTagFillMode { tfmComplete, tfmGranular };

// One track with something to write; an empty value leaves its column alone.
struct TTagFillEntry {
    qint32 TrackId = 0;
    QString NewTitle, NewArtist, NewAlbum, NewGenre, NewYear;
    bool IsEmpty() const;
};
using TTagFillEntries = QList<TTagFillEntry>;

// The local file of a database path (drive letter, colon, backslash, rest):
// LocalPrefix followed by the rest with "\" turned into "/". A path of fewer
// than 3 characters gives LocalPrefix alone. A rest that climbs out of the
// folder ("..") or holds a control character is refused: "".
QString MapToLocalPath(const QString &Fn, const QString &LocalPrefix);

// The folder proposed in the question: the stored one when it is a local
// folder of this computer (absolute), else nothing (never a guess).
QString TagFillProposal(const QString &Stored);
// The answer as the run's prefix: trimmed, ending in "/" ("" stays "").
QString TagFillPrefix(const QString &Answer);

// The five tag columns in their order: title, artist, album, genre, year.
QStringList TagFillColumns();
TSQLText TagFillSelection(TTagFillMode Mode);
TSQLText TagFillScanStatement(TTagFillMode Mode);
TSQLText TagFillCountStatement(TTagFillMode Mode);
// Empty text when the entry has nothing to write.
TSQLText TagFillUpdateStatement(const TTagFillEntry &Entry, double Stamp);
// Days since 30 December 1899 with the time of day as fraction (local time).
double TagFillStamp(const QDateTime &Now);

enum class TTagFillRead { NotFound, Nothing, Entry };
// Reads the file's tags for the columns that are empty in the database
// (Current: the five database values in column order).
TTagFillRead TagFillFromFile(const QString &LocalFile, const QStringList &Current, TTagFillEntry &Entry);
