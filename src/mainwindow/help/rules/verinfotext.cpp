/*
 * Cuts the version history into paragraphs for speech and picks the file to read. The paragraph
 * search relies on the blank and bullet tests, which accept an index outside the list and answer
 * false for it, so callers may probe one line beyond either end.
 */
#include "verinfotext.h"

#include <QFileInfo>

namespace VerInfoText {
namespace {
const QChar kBullet(0x2022);

// A heading such as "== 2.1 ==" becomes "2.1", and a line made only of "=" becomes empty, which
// the paragraph builder then skips.
QString StripEquals(const QString &Line) {
    QString s = Line.trimmed();
    qsizetype a = 0, b = s.size();
    while (a < b && s[a] == QLatin1Char('='))
        ++a;
    while (b > a && s[b - 1] == QLatin1Char('='))
        --b;
    return s.mid(a, b - a).trimmed();
}
} // namespace

bool IsBlank(const QStringList &Lines, int Index) {
    return Index >= 0 && Index < Lines.size() && Lines[Index].trimmed().isEmpty();
}

bool IsBulletLine(const QStringList &Lines, int Index) {
    if (Index < 0 || Index >= Lines.size())
        return false;
    qsizetype i = 0;
    const QString &l = Lines[Index];
    while (i < l.size() && (l[i] == QLatin1Char(' ') || l[i] == QLatin1Char('\t')))
        ++i;
    return i < l.size() && (l[i] == QLatin1Char('-') || l[i] == kBullet);
}

QString ParagraphAt(const QStringList &Lines, int Line, int &First) {
    First = Line;
    while (First > 0 && !IsBulletLine(Lines, First)) {
        if (IsBlank(Lines, First - 1))
            break;
        --First;
    }
    int last = Line;
    while (last + 1 < Lines.size()) {
        if (IsBlank(Lines, last + 1) || IsBulletLine(Lines, last + 1))
            break;
        ++last;
    }
    QString text;
    bool firstKept = true;
    for (int i = First; i <= last && i < Lines.size(); ++i) {
        if (i < 0)
            continue;
        QString s = StripEquals(Lines[i]);
        if (s.isEmpty())
            continue;
        if (firstKept) {
            if (s.startsWith(QLatin1Char('-')) || s.startsWith(kBullet))
                s = s.mid(1).trimmed();
            text = s;
            firstKept = false;
        } else if (text.size() >= 2 && text.endsWith(QLatin1Char('-')) && s[0].isLower()) {
            // "down-" followed by "load" gives "download"; before a capital letter the hyphen
            // stays and a blank is added.
            text.chop(1);
            text += s;
        } else {
            text += QLatin1Char(' ') + s;
        }
    }
    return text;
}

QString VersionInfoFile(const QString &ProgramDir, const QString &LangId) {
    const QString dir = ProgramDir + QStringLiteral("/VersionInfo/");
    // The code becomes part of a file name, so one that holds a path separator or is a dot name
    // goes straight to "de".
    const bool plainCode = !LangId.isEmpty() && !LangId.contains(QLatin1Char('/')) && !LangId.contains(QLatin1Char('\\')) &&
                           LangId != QLatin1String("..") && LangId != QLatin1String(".");
    if (plainCode && QFileInfo(dir + LangId + QStringLiteral(".txt")).isFile())
        return dir + LangId + QStringLiteral(".txt");
    if (QFileInfo(dir + QStringLiteral("de.txt")).isFile())
        return dir + QStringLiteral("de.txt");
    return QString();
}
} // namespace VerInfoText
