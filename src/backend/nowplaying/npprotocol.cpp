/*
 * Extracts titles from encoder input and encodes them for the playout request. MetadataTitle cuts
 * the query out of a request line and looks up its fields with GetQueryParam. ScanVorbisComments
 * searches raw bytes with MatchKey and ReadValue without parsing Ogg pages; it keeps nothing
 * between calls, so a caller reading a stream in pieces must overlap them.
 */
#include "npprotocol.h"

#include <QUrl>
#include <cstring>

QString GetQueryParam(const QString &Query, const QString &Name) {
    const QString prefix = Name + u'=';
    const QStringList pieces = Query.split(u'&');
    for (const QString &piece : pieces) {
        // The prefix includes "=", so "title" does not match "titles=x". The first match wins.
        if (!piece.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        QString v = piece.mid(prefix.size());
        // Must come before the percent-decoding: "a+b%2Bc" gives "a b+c", whereas the other order
        // would turn the encoded plus into a blank too.
        v.replace(u'+', u' ');
        return QUrl::fromPercentEncoding(v.toUtf8());
    }
    return QString();
}

QString MetadataTitle(const QString &RequestLine) {
    const qsizetype q = RequestLine.indexOf(u'?');
    if (q < 0)
        return QString();
    QString query = RequestLine.mid(q + 1);
    const qsizetype blank = query.indexOf(u' ');
    if (blank >= 0)
        query.truncate(blank);
    const QString song = GetQueryParam(query, QStringLiteral("song"));
    const QString artist = GetQueryParam(query, QStringLiteral("artist"));
    const QString title = GetQueryParam(query, QStringLiteral("title"));
    if (!artist.isEmpty() && !title.isEmpty())
        return artist + QStringLiteral(" - ") + title;
    if (!title.isEmpty())
        return title;
    if (!artist.isEmpty())
        return artist;
    return song;
}

QString TVorbisTitle::Joined() const {
    if (!Artist.isEmpty() && !Title.isEmpty())
        return Artist + QStringLiteral(" - ") + Title;
    return Artist.isEmpty() ? Title : Artist;
}

namespace {
// Only B is folded to upper case, so Key must be given in upper case.
bool MatchKey(const QByteArray &B, qsizetype I, const char *Key, qsizetype N) {
    if (I + N > B.size())
        return false;
    for (qsizetype k = 0; k < N; ++k) {
        char c = B.at(I + k);
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        if (c != Key[k])
            return false;
    }
    return true;
}

// The comment's value when its length field (the four bytes before I) fits.
bool ReadValue(const QByteArray &B, qsizetype I, qsizetype N, QString &Value) {
    if (I < 4)
        return false;
    const auto *p = reinterpret_cast<const unsigned char *>(B.constData() + I - 4);
    // The length is little-endian and counts the key as well: "TITLE=Abc" is stored as 9, 0, 0, 0,
    // and with N = 6 three bytes remain for the value.
    const quint32 len = quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
    // A length that covers only the key is an empty value and is refused, so it cannot clear an
    // earlier one. The upper limit rejects most chance matches.
    if (len <= quint32(N) || len > 4096)
        return false;
    if (I + qsizetype(len) > B.size())
        return false;
    Value = QString::fromUtf8(B.constData() + I + N, qsizetype(len) - N);
    return true;
}
} // namespace

TVorbisTitle ScanVorbisComments(const QByteArray &Bytes) {
    TVorbisTitle r;
    QString v;
    for (qsizetype i = 0; i < Bytes.size(); ++i) {
        const char c = Bytes.at(i);
        if (c != 'A' && c != 'a' && c != 'T' && c != 't')
            continue;
        if (MatchKey(Bytes, i, "ARTIST=", 7)) {
            if (ReadValue(Bytes, i, 7, v))
                r.Artist = v;
        } else if (MatchKey(Bytes, i, "TITLE=", 6)) {
            if (ReadValue(Bytes, i, 6, v))
                r.Title = v;
        }
    }
    return r;
}

QString EncodeCastTitle(const QString &Title) {
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray utf8 = Title.toUtf8();
    QString out;
    out.reserve(utf8.size() * 3);
    for (const char ch : utf8) {
        const auto b = static_cast<unsigned char>(ch);
        // strchr also finds the terminating zero of its string, so without the b != 0 test a zero
        // byte would pass unescaped instead of becoming %00.
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
            (b != 0 && std::strchr("!$'()*-.@_", int(b)) != nullptr)) {
            out += QLatin1Char(char(b));
        } else if (b == ' ') {
            out += u'+';
        } else {
            // Works on single UTF-8 bytes: "é" is C3 A9 and becomes "%C3%A9".
            out += u'%';
            out += QLatin1Char(hex[b >> 4]);
            out += QLatin1Char(hex[b & 15]);
        }
    }
    return out;
}
