#pragma once
// "Tags from the file": the tags embedded in the player's local copy, as the
// editor's rows (artist, title, album, year, genre, comment, and the
// read-only bpm), in that order; only tags that hold text.

#include <QList>
#include <QString>

struct TLocalTagRow {
    QString Name;   // the grid row
    QString Value;
    int Table = 1;  // 1: the tags table; 0: the read-only bpm row
    bool ReadOnly = false;
};

QList<TLocalTagRow> LocalTagRows(const QString &LocalFile);

// "Tags-Fetch-OK" when rows were set, else "Tags-Fetch-None".
QString LocalTagsStatusText(int RowsSet);
