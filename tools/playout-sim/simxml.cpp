/*
 * Converts between attribute text and ordered name/value pairs. Scanning decodes each quoted value
 * through the unescape routine, and writing encodes it again through the escape routine, so a
 * value held in a list is plain text. The functions share no state and report no errors: malformed
 * input is copied through or ends the scan with what was gathered so far.
 */
#include "simxml.h"

QString SimXmlEscape(const QString &S) {
    QString o;
    o.reserve(S.size());
    for (const QChar c : S) {
        switch (c.unicode()) {
        case '&': o += QStringLiteral("&amp;"); break;
        case '"': o += QStringLiteral("&quot;"); break;
        case '<': o += QStringLiteral("&lt;"); break;
        case '>': o += QStringLiteral("&gt;"); break;
        // Line breaks become character references because an XML parser turns raw ones in an
        // attribute value into spaces.
        case '\r': o += QStringLiteral("&#13;"); break;
        case '\n': o += QStringLiteral("&#10;"); break;
        default: o += c;
        }
    }
    return o;
}

QString SimXmlUnescape(const QString &S) {
    if (!S.contains(QLatin1Char('&')))
        return S;
    QString o;
    for (qsizetype i = 0; i < S.size(); ++i) {
        if (S[i] != QLatin1Char('&')) {
            o += S[i];
            continue;
        }
        const qsizetype semi = S.indexOf(QLatin1Char(';'), i + 1);
        // The limit still admits the longest plain code point forms: in "&#x10FFFF;" the semicolon
        // is 9 characters after the ampersand. Beyond it the ampersand counts as ordinary text.
        if (semi < 0 || semi - i > 10) {
            o += S[i];
            continue;
        }
        const QString name = S.mid(i + 1, semi - i - 1);
        const QString lower = name.toLower();
        QString rep;
        if (lower == QLatin1String("amp")) rep = QStringLiteral("&");
        else if (lower == QLatin1String("quot")) rep = QStringLiteral("\"");
        else if (lower == QLatin1String("apos")) rep = QStringLiteral("'");
        else if (lower == QLatin1String("lt")) rep = QStringLiteral("<");
        else if (lower == QLatin1String("gt")) rep = QStringLiteral(">");
        else if (name.size() >= 2 && name[0] == QLatin1Char('#')) {
            bool ok = false;
            const uint cp = (name[1] == QLatin1Char('x') || name[1] == QLatin1Char('X')) ? name.mid(2).toUInt(&ok, 16)
                                                                                        : name.mid(1).toUInt(&ok, 10);
            if (ok && cp >= 1 && cp <= 0x10FFFF) {
                const char32_t c32 = cp;
                rep = QString::fromUcs4(&c32, 1);
            }
        }
        // Null means nothing was decoded, so an unknown name such as "&foo;" stays as written,
        // delimiters included.
        if (rep.isNull()) {
            o += S.mid(i, semi - i + 1);
        } else {
            o += rep;
        }
        // Continuing after the semicolon keeps decoded text from being decoded twice: "&amp;lt;"
        // gives "&lt;", not "<".
        i = semi;
    }
    return o;
}

TAttrList SimScanAttributes(const QString &Text, const QString &Opening) {
    TAttrList out;
    auto isWs = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') ||
                                     c == QLatin1Char('\n'); };
    qsizetype p = 0;
    while (true) {
        p = Text.indexOf(Opening, p);
        if (p < 0)
            return out;
        p += Opening.size();
        // Whitespace must follow, so "<tag" does not match inside "<tags "; the search then goes
        // on behind that match.
        if (p < Text.size() && isWs(Text[p]))
            break;
    }
    const qsizetype n = Text.size();
    while (true) {
        while (p < n && isWs(Text[p]))
            ++p;
        // The ">" or "/" that closes a start tag ends the loop here.
        if (p >= n || !(Text[p].isLetter() || Text[p] == QLatin1Char('_')))
            break;
        const qsizetype ns = p;
        while (p < n && !isWs(Text[p]) && Text[p] != QLatin1Char('='))
            ++p;
        const QString name = Text.mid(ns, p - ns);
        while (p < n && isWs(Text[p]))
            ++p;
        if (p >= n || Text[p] != QLatin1Char('='))
            break;
        ++p;
        while (p < n && isWs(Text[p]))
            ++p;
        if (p >= n || Text[p] != QLatin1Char('"'))
            break;
        ++p;
        const qsizetype vs = p;
        // Without a closing quote the value runs to the end of the text.
        while (p < n && Text[p] != QLatin1Char('"'))
            ++p;
        const QString value = SimXmlUnescape(Text.mid(vs, p - vs));
        ++p;
        bool replaced = false;
        // A repeated name, in whatever case, keeps its first place and spelling but takes the last
        // value: a="1" b="2" A="3" yields a=3, b=2.
        for (auto &a : out)
            if (a.first.compare(name, Qt::CaseInsensitive) == 0) {
                a.second = value;
                replaced = true;
            }
        if (!replaced)
            out.append({name, value});
    }
    return out;
}

// Every pair brings its own leading space, so the result can directly follow an element name.
// Names are written unescaped.
QString SimAttrsToXml(const TAttrList &Attrs) {
    QString s;
    for (const auto &a : Attrs)
        s += QLatin1Char(' ') + a.first + QStringLiteral("=\"") + SimXmlEscape(a.second) + QLatin1Char('"');
    return s;
}
