#pragma once
// The titles an internet stream carries: the ICY metadata block of radio
// servers ("StreamTitle='Artist - Title';StreamUrl='...';"), the Vorbis
// comments of an Ogg stream and the "#EXTINF" lines of an HLS playlist.

#include <QByteArray>
#include <QString>

// The value of StreamTitle in an ICY metadata block, bytes as sent; Found
// tells whether the block names a StreamTitle at all. The value may itself
// hold ";" and "'": it ends at the quote that is followed by ";" and the
// next key (or by the end of the block), not at the first ";".
QByteArray IcyStreamTitle(const QByteArray &Meta, bool *Found = nullptr);

// Text that arrives from a stream as bytes: UTF-8 when it is valid UTF-8,
// else Windows-1252 (the usual 8-bit code page of radio servers).
QString StreamText(const QByteArray &Bytes);

// The title of an "#EXTINF:<duration>,<title>" line (or of its value after
// the colon): the text after the first ","; empty without one.
QString HlsExtinfTitle(const QString &Extinf);

// "Artist - Title" from the ARTIST and TITLE comments (names in any letter
// case), the title alone without an artist; empty when there is no title.
QString VorbisTitle(const QString &Artist, const QString &Title);
