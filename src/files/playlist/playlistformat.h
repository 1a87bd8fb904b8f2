#pragma once
// The ".m3u8" playlist files the playout system plays: reading (any of the
// encodings stations have produced over the years) and writing (UTF-8 with
// BOM, CR LF), and turning entries into the editor's rows.

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

struct TPlaylistEntry {
    QString ExtInf; // the entry's "#EXTINF" line, or empty
    QString Line;   // the path in drive form, or a command text
};

// One row of the playlist editor: caption, folder part (drive form with its
// trailing "\"), the "#EXTINF" text and the image index.
struct TPlaylistRow {
    QString Caption;
    QString Folder;
    QString ExtInf;
    int Image = 0;
    QString SavedPath() const { return Folder + Caption; }
};

// Decodes a playlist file: a byte-order mark decides UTF-8 or UTF-16 (LE/BE);
// without one the text is Windows-1252.
QString DecodePlaylistText(const QByteArray &Data);
// Windows-1252 to Unicode (bytes 0x80..0x9F map to their Windows characters).
QString FromWindows1252(const QByteArray &Data);

// The entries of a playlist text: every line that is not blank and does not
// start with "#". Its "#EXTINF" text is the line before it when that line
// starts with "#EXTINF"; one blank line between them is skipped.
QList<TPlaylistEntry> ParsePlaylistText(const QString &Text);
QList<TPlaylistEntry> ParsePlaylistFile(const QByteArray &Data);

// The file as written: BOM, "#EXTM3U", then per row its "#EXTINF" text and its
// saved path, every line ended by CR LF. A saved path starting with "#" gets a
// blank in front, so the file reads back with the same entries.
QByteArray BuildPlaylistFile(const QList<TPlaylistRow> &Rows);

// Builds a row from an entry. RelayRoot and StationID are the profile's;
// Category (may be empty) adjusts the image by the server folder of the row.
TPlaylistRow MakePlaylistRow(const TPlaylistEntry &Entry, const QString &RelayRoot, const QString &StationID,
                             const std::function<void(const QString &Folder, int &Image)> &Category = {});
