/*
 * Escapes URLs and single values byte by byte over their UTF-8 form and blanks out credentials for
 * display. EncodeRequestUrl leaves valid escapes alone, so a value prepared by EncodeQueryValue
 * passes through it unchanged.
 */
#include "bossurl.h"

#include <QRegularExpression>

namespace {
const char Hex[] = "0123456789ABCDEF";

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// "%" is listed as unsafe; EncodePart tests for a valid escape before asking here, so only a stray
// "%" gets escaped there.
bool IsUnsafe(unsigned char b, bool InPath) {
    if (b <= 0x20 || b >= 0x7F)
        return true;
    switch (b) {
    case '*': case '<': case '>': case '%': case '"': case '{': case '}': case '|': case '\\': case '^': case '[':
    case ']': case '`':
        return true;
    case '+':
        return InPath;
    default:
        return false;
    }
}

void AppendEscape(QByteArray &Out, unsigned char b) {
    Out += '%';
    Out += Hex[b >> 4];
    Out += Hex[b & 15];
}

// Encodes path and query bytes, keeping valid escapes.
QByteArray EncodePart(const QByteArray &In, bool InPath) {
    QByteArray out;
    out.reserve(In.size() * 3 / 2);
    for (qsizetype i = 0; i < In.size(); ++i) {
        const auto b = static_cast<unsigned char>(In[i]);
        // "%25" is copied whole, while the "%" in "5%" or "%zz" becomes "%25".
        if (b == '%' && i + 2 < In.size() && IsHex(In[i + 1]) && IsHex(In[i + 2])) {
            out += In.mid(i, 3);
            i += 2;
        } else if (IsUnsafe(b, InPath)) {
            AppendEscape(out, b);
        } else {
            out += char(b);
        }
    }
    return out;
}
} // namespace

QString EncodeRequestUrl(const QString &Url) {
    QString url = Url;
    const qsizetype hash = url.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        url.truncate(hash);
    const QByteArray utf8 = url.toUtf8();
    // scheme://authority stays as it is
    qsizetype start = 0;
    const qsizetype sep = utf8.indexOf("://");
    if (sep >= 0) {
        start = sep + 3;
        // The authority ends at the first "/" or "?", so a URL without a path still gets its query
        // encoded.
        while (start < utf8.size() && utf8[start] != '/' && utf8[start] != '?')
            ++start;
    }
    const QByteArray head = utf8.left(start);
    const QByteArray rest = utf8.mid(start);
    const qsizetype q = rest.indexOf('?');
    const QByteArray path = q >= 0 ? rest.left(q) : rest;
    QByteArray out = head + EncodePart(path, true);
    if (q >= 0)
        out += '?' + EncodePart(rest.mid(q + 1), false);
    return QString::fromLatin1(out);
}

QString EncodeQueryValue(const QString &Value) {
    const QByteArray utf8 = Value.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() * 3 / 2);
    for (const char ch : utf8) {
        const auto b = static_cast<unsigned char>(ch);
        // Existing escapes are not spared: "%41" becomes "%2541", so the receiver decodes it back
        // to the literal text "%41".
        if (IsUnsafe(b, false) || b == '&' || b == '#' || b == '+' || b == '=')
            AppendEscape(out, b);
        else
            out += char(b);
    }
    return QString::fromLatin1(out);
}

QString MaskCredentials(const QString &Url) {
    static const QRegularExpression re(QStringLiteral("((?:user|pass)=)[^&]*"),
                                       QRegularExpression::CaseInsensitiveOption);
    QString s = Url;
    // The captured key is put back as it was spelled, so "Pass=x" becomes "Pass=***".
    return s.replace(re, QStringLiteral("\\1***"));
}
