/*
 * Walks once through a text, looking for elements by their opening text, and reports start,
 * attributes and end through callbacks, each of which may be left empty. No tree is built and no
 * closing tag is looked for. An element that breaks off is still counted and still gets its end
 * call, with the attributes read so far.
 */
#include "attrscanner.h"

#include "xmlescape.h"

namespace {
bool IsWs(QChar c) { return c == u'\t' || c == u'\n' || c == u'\r' || c == u' '; }
bool IsNameStart(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || u == u'_';
}
} // namespace

int ScanAttrElements(const QString &Text, const TAttrScanOptions &Options, const TAttrElementStart &OnStart,
                     const TAttrElementAttr &OnAttr, const TAttrElementEnd &OnEnd) {
    const qsizetype n = Text.size();
    qsizetype pos = 0;
    int found = 0;
    while (pos < n) {
        const qsizetype at = Text.indexOf(Options.Opening, pos, Qt::CaseSensitive);
        if (at < 0)
            break;
        qsizetype p = at + Options.Opening.size();
        // The next character decides whether the name is complete: searching for an opening "File"
        // must not accept "FileList". An opening text at the very end of the input does not count
        // either.
        const bool follows = p < n && (IsWs(Text.at(p)) || (Options.SlashFollows && Text.at(p) == u'/'));
        if (!follows) {
            if (Options.FirstOnly)
                return 0;
            pos = p;
            continue;
        }
        ++found;
        if (OnStart)
            OnStart();
        for (;;) {
            while (p < n && IsWs(Text.at(p)))
                ++p;
            // A slash or a closing angle bracket is no name start, so this is also the regular end
            // of the attributes.
            if (p >= n || !IsNameStart(Text.at(p)))
                break;
            const qsizetype nameStart = p;
            while (p < n && !IsWs(Text.at(p)) && Text.at(p) != u'=')
                ++p;
            const QString name = Text.mid(nameStart, p - nameStart);
            while (p < n && IsWs(Text.at(p)))
                ++p;
            if (p >= n || Text.at(p) != u'=')
                break;
            ++p;
            while (p < n && IsWs(Text.at(p)))
                ++p;
            if (p >= n || Text.at(p) != u'"')
                break;
            ++p;
            // Without a closing quote the rest of the text becomes the value; it is still
            // reported, and the loop then ends at the end of the text.
            qsizetype close = Text.indexOf(u'"', p);
            if (close < 0)
                close = n;
            const QString value = XmlUnescape(QStringView(Text).mid(p, close - p));
            p = close < n ? close + 1 : n;
            if (OnAttr)
                OnAttr(name, value);
        }
        if (OnEnd)
            OnEnd();
        if (Options.FirstOnly)
            break;
        // Going on behind the attributes just read keeps an opening text inside a quoted value
        // from being taken for an element.
        pos = p;
    }
    return found;
}
