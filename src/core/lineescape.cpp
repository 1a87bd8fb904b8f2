/*
 * Escapes by three replacements over the whole text and unescapes in a single scan from left to
 * right, so that the second function restores what the first was given.
 */
#include "lineescape.h"

QString LineEscape(const QString &S) {
    QString out = S;
    // Must come first, or the backslashes added for CR and LF would be doubled too.
    out.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    out.replace(QLatin1String("\r"), QLatin1String("\\r"));
    out.replace(QLatin1String("\n"), QLatin1String("\\n"));
    return out;
}

QString LineUnescape(const QString &S) {
    QString out;
    out.reserve(S.size());
    for (qsizetype i = 0; i < S.size(); ++i) {
        const QChar c = S.at(i);
        // A backslash at the very end has no partner and is kept.
        if (c != u'\\' || i + 1 >= S.size()) {
            out += c;
            continue;
        }
        // Takes the pair as a unit, so an escaped backslash followed by "n" does not turn into a
        // line feed.
        const QChar d = S.at(++i);
        if (d == u'\\')
            out += u'\\';
        else if (d == u'n')
            out += u'\n';
        else if (d == u'r')
            out += u'\r';
        else {
            out += c;
            out += d;
        }
    }
    return out;
}
