#pragma once
// The tag rows of one file as the tags panel shows them: the tag table's
// texts and the track table's numbers, read from the track database.

#include <QList>
#include <QString>

class TDBConnection;

struct TTagRow {
    QString Name, Value;
    int Table = 1;         // 0 the track table "tracks2", 1 the tag table "taginfo"
    bool ReadOnly = false; // filled by the program (BPM, replay gain, change stamps)
};

// Rows of the file (drive path) in display order; TrackId becomes its
// "track_id" (-1 when the database has no row; then the list is empty).
// False when the database cannot be asked.
bool DBReadTagRows(TDBConnection &Connection, const QString &ADrivePath, QList<TTagRow> &Rows, int &TrackId);
