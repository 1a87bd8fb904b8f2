/*
 * Gets display titles out of the metadata that streams carry. IcyStreamTitle cuts the undecoded
 * title bytes from an ICY block, and StreamText turns bytes of unknown encoding into text. The HLS
 * and Vorbis helpers work on text that is already decoded. The functions keep no state between
 * calls.
 */
#include "platform/audio/streammeta.h"

#include <QStringDecoder>

namespace {
bool IsKeyStart(char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z'); }
bool IsKeyChar(char C) { return IsKeyStart(C) || (C >= '0' && C <= '9') || C == '_' || C == '-'; }

// Whether a "Key=" begins at At (blanks before it allowed), or only blanks
// and padding are left.
bool KeyOrEndAt(const QByteArray &M, qsizetype At)
{
    while (At < M.size() && (M[At] == ' ' || M[At] == '\0'))
        ++At;
    if (At >= M.size())
        return true;
    if (!IsKeyStart(M[At]))
        return false;
    while (At < M.size() && IsKeyChar(M[At]))
        ++At;
    return At < M.size() && M[At] == '=';
}
} // namespace

// Walks the Key=value pairs and returns the first StreamTitle. Found tells an empty title from a
// block that has none, since both return empty bytes.
QByteArray IcyStreamTitle(const QByteArray &Meta, bool *Found)
{
    if (Found)
        *Found = false;
    // The block is padded with zero bytes up to a multiple of 16.
    qsizetype End = Meta.size();
    while (End > 0 && Meta[End - 1] == '\0')
        --End;
    const QByteArray M = Meta.left(End);
    qsizetype At = 0;
    while (At < M.size()) {
        while (At < M.size() && (M[At] == ';' || M[At] == ' '))
            ++At;
        const qsizetype Eq = M.indexOf('=', At);
        if (Eq < 0)
            break;
        const QByteArray Key = M.mid(At, Eq - At).trimmed();
        qsizetype V = Eq + 1;
        QByteArray Value;
        if (V < M.size() && (M[V] == '\'' || M[V] == '"')) {
            const char Quote = M[V++];
            qsizetype Close = -1;
            for (qsizetype J = M.indexOf(Quote, V); J >= 0; J = M.indexOf(Quote, J + 1)) {
                // Titles may contain the quote character itself, so a quote closes the value only
                // at the end of the block or before a ';' that leads to another key or to nothing
                // more. In StreamTitle='Don't stop';StreamUrl=''; the quote in Don't is followed
                // by t and passed over; the one after stop is taken.
                if (J + 1 == M.size() || (M[J + 1] == ';' && KeyOrEndAt(M, J + 2))) {
                    Close = J;
                    break;
                }
            }
            if (Close < 0) {
                // No proper end: the text up to the last quote, or all of it.
                const qsizetype Last = M.lastIndexOf(Quote);
                // The last quote can be the opening one, which lies before V; then everything
                // after it is the value, so StreamTitle='abc gives abc.
                Close = Last >= V ? Last : M.size();
            }
            Value = M.mid(V, Close - V);
            At = Close + 1;
        } else {
            const qsizetype Semi = M.indexOf(';', V);
            const qsizetype Stop = Semi < 0 ? M.size() : Semi;
            Value = M.mid(V, Stop - V);
            // At stays on the ';', which the top of the loop skips.
            At = Stop;
        }
        if (Key == "StreamTitle") {
            if (Found)
                *Found = true;
            return Value;
        }
    }
    return {};
}

QString StreamText(const QByteArray &Bytes)
{
    // Stateless makes a sequence cut off at the end count as an error too.
    QStringDecoder Utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString S = Utf8.decode(Bytes);
    // Asked only after the result is in a QString, because decode does its work on that
    // conversion.
    if (!Utf8.hasError())
        return S;
    // Windows-1252 is Latin-1 but for 0x80..0x9F (five of them unused).
    static const char16_t High[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                      0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
    QString Out(Bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < Bytes.size(); ++i) {
        const unsigned char C = static_cast<unsigned char>(Bytes[i]);
        // A lone byte 0xE9 is not valid UTF-8 and becomes U+00E9 here; 0x93 takes High[19], the
        // opening double quote U+201C.
        Out[i] = C >= 0x80 && C < 0xA0 ? QChar(High[C - 0x80]) : QChar(C);
    }
    return Out;
}

QString HlsExtinfTitle(const QString &Extinf)
{
    QString S = Extinf;
    if (S.startsWith(QLatin1String("#EXTINF:")))
        S = S.mid(8);
    // A line without the comma has no title (only the duration).
    const qsizetype Comma = S.indexOf(QLatin1Char(','));
    // Split at the first comma only, so "#EXTINF:10,A, B" keeps "A, B" whole.
    return Comma < 0 ? QString() : S.mid(Comma + 1).trimmed();
}

QString VorbisTitle(const QString &Artist, const QString &Title)
{
    const QString A = Artist.trimmed(), T = Title.trimmed();
    // With no title the artist stands alone, without the dash; with neither, the result is a null
    // string.
    if (T.isEmpty())
        return A.isEmpty() ? QString() : A;
    return A.isEmpty() ? T : A + QStringLiteral(" - ") + T;
}
