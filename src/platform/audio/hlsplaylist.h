#pragma once
// An HLS playlist ("#EXTM3U" with "#EXTINF" segments, or a master playlist
// that lists variants). Only what an audio pre-listen needs is read: the
// segments in order with their titles, the variants, the target duration,
// the end mark and whether the segments are encrypted.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

struct THlsSegment {
    QString Uri;
    QString Title;     // the "#EXTINF" title, empty when it has none
    qint64 Sequence = 0;
    QString MapUri;    // "#EXT-X-MAP" initialisation section in force, empty when none
};

struct THlsPlaylist {
    bool Valid = false;  // starts with "#EXTM3U"
    bool Master = false; // lists variants, no segments
    QStringList Variants;
    QList<THlsSegment> Segments;
    double TargetDuration = 0;
    bool EndList = false;
    bool Encrypted = false; // a "#EXT-X-KEY" other than METHOD=NONE
};

// Whether Head (the first bytes of an answer) is an HLS playlist.
bool LooksLikeHls(const QByteArray &Head);
THlsPlaylist ParseHlsPlaylist(const QByteArray &Text);
