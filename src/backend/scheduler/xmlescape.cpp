/*
 * Converts attribute values to their XML form and back. XmlEscape goes through the text character
 * by character, while XmlUnescape copies the stretches between "&" signs and replaces each
 * reference it knows, leaving numeric ones to CharRef. Decoding is a single pass: replaced text is
 * not looked at again, so "&amp;lt;" becomes "&lt;" and not "<".
 */
#include "xmlescape.h"

QString XmlEscape(const QString &S) {
    QString out;
    out.reserve(S.size() + S.size() / 8);
    for (const QChar c : S) {
        const char16_t u = c.unicode();
        switch (u) {
        case u'&': out += QLatin1String("&amp;"); break;
        case u'"': out += QLatin1String("&quot;"); break;
        case u'<': out += QLatin1String("&lt;"); break;
        case u'>': out += QLatin1String("&gt;"); break;
        case 0:
            // XML cannot carry a NUL, not even as a reference: it is dropped.
            break;
        default:
            // Raw tabs and line breaks in an attribute value are turned into blanks by an XML
            // parser; as references they survive, a tab as "&#9;".
            if (u < 0x20 || u == 0x7F)
                out += QStringLiteral("&#%1;").arg(int(u));
            else
                out += c;
        }
    }
    return out;
}

namespace {
// The character a reference names ("#65", "#x41"), or an empty text when it
// names none we may produce.
QString CharRef(const QString &Name) {
    // Name still has its "#". The digits are checked by hand because toLongLong would also accept
    // a sign or blanks around the number. "#x" without digits passes that check but fails in the
    // conversion.
    bool ok = false;
    qlonglong v = 0;
    if (Name.size() >= 2 && (Name.at(1) == u'x' || Name.at(1) == u'X')) {
        const QString digits = Name.mid(2);
        for (const QChar c : digits)
            if (!c.isDigit() && !QStringLiteral("abcdefABCDEF").contains(c))
                return QString();
        v = digits.toLongLong(&ok, 16);
    } else {
        const QString digits = Name.mid(1);
        for (const QChar c : digits)
            if (c < u'0' || c > u'9')
                return QString();
        v = digits.toLongLong(&ok, 10);
    }
    if (!ok || v <= 0 || v > 0x10FFFF)
        return QString();
    // A lone surrogate half is no character; it would corrupt the text.
    if (v >= 0xD800 && v <= 0xDFFF)
        return QString();
    // Above U+FFFF this yields two QChars, a surrogate pair.
    const char32_t cp = char32_t(v);
    return QString::fromUcs4(&cp, 1);
}
} // namespace

QString XmlUnescape(const QString &S) {
    if (!S.contains(u'&'))
        return S;
    // The explicit view selects the other overload; passing S as it is would call this function
    // again without end.
    return XmlUnescape(QStringView(S));
}

QString XmlUnescape(QStringView S) {
    QString out;
    out.reserve(S.size());
    const qsizetype n = S.size();
    qsizetype i = 0;
    while (i < n) {
        // The text up to the next "&" is copied at once.
        const qsizetype amp = S.indexOf(u'&', i);
        if (amp < 0) {
            out += S.mid(i);
            break;
        }
        out += S.mid(i, amp - i);
        i = amp;
        qsizetype semi = -1;
        // The ";" may stand at most ten places after the "&", which leaves nine characters for the
        // name; the longest plain forms, "#x10FFFF" and "#1114111", need eight.
        for (qsizetype j = i + 1; j < n && j <= i + 10; ++j) {
            if (S.at(j) == u';') {
                semi = j;
                break;
            }
        }
        // No ";" in reach: the "&" is ordinary text, and the scan goes on right behind it.
        if (semi < 0) {
            out += u'&';
            ++i;
            continue;
        }
        const QString name = S.mid(i + 1, semi - i - 1).toString();
        const QString lower = name.toLower();
        QString rep;
        if (lower == QLatin1String("amp"))
            rep = QStringLiteral("&");
        else if (lower == QLatin1String("quot"))
            rep = QStringLiteral("\"");
        else if (lower == QLatin1String("apos"))
            rep = QStringLiteral("'");
        else if (lower == QLatin1String("lt"))
            rep = QStringLiteral("<");
        else if (lower == QLatin1String("gt"))
            rep = QStringLiteral(">");
        else if (name.size() >= 2 && name.at(0) == u'#')
            rep = CharRef(name);
        // An empty replacement means an unknown name or a refused number; the reference is then
        // copied whole, with its "&" and ";".
        if (rep.isEmpty())
            out += S.mid(i, semi - i + 1);
        else
            out += rep;
        i = semi + 1;
    }
    return out;
}
