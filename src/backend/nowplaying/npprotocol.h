#pragma once
// The two ways encoders announce a title: the Icecast metadata update query
// and the Vorbis comments inside an Ogg stream. Pure functions, no network.

#include <QByteArray>
#include <QString>

// The value of Name in a query ("a=1&b=2"), "+" as blank, percent-decoded UTF-8.
QString GetQueryParam(const QString &Query, const QString &Name);
// The title a metadata request line ("GET /admin/metadata?... HTTP/1.0")
// announces: artist - title, title, artist or song; empty when none.
QString MetadataTitle(const QString &RequestLine);

// ARTIST= and TITLE= comments (any case) found in Bytes. A match counts only
// when the comment's length field before it fits; a later match that does not
// fit leaves an earlier good value as it is.
struct TVorbisTitle {
    QString Artist, Title;
    // Artist - Title, or the one that is there; empty when neither.
    QString Joined() const;
};
TVorbisTitle ScanVorbisComments(const QByteArray &Bytes);

// The cast title as it goes into the request's query: letters, digits and
// !$'()*-.@_ stay, a blank becomes "+", every other byte of the UTF-8 form %XX.
QString EncodeCastTitle(const QString &Title);
