/*
 * Turns the lines of the help index into a tree of entries, finds chapter files on disk and builds
 * the matching web addresses. Chapter names link the two sides: reduced to their bare form they
 * name the page on the web server. The list of online pages is kept in one shared object, which
 * accepts answers by fetch number.
 */
#include "helpindex.h"

#include "webaccess.h"

#include <QDir>
#include <QFileInfo>

QList<THelpIndexEntry> ParseHelpIndex(const QStringList &Lines) {
    QList<THelpIndexEntry> top;
    // Position of the last bracket entry, -1 before the first. An index stays valid when append
    // moves the list's elements; a pointer would not.
    int lastBracket = -1;
    for (const QString &raw : Lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            const qsizetype close = line.indexOf(QLatin1Char(']'), 1);
            if (close < 0)
                continue;
            const QString inner = line.mid(1, close - 1);
            THelpIndexEntry e;
            const qsizetype eq = inner.indexOf(QLatin1Char('='));
            // The first "=" divides: "[On air = onair.txt]" gives the title "On air" and the file
            // "onair.txt", while "[On air]" gives a heading with an empty file.
            if (eq >= 0) {
                e.Title = inner.left(eq).trimmed();
                e.File = inner.mid(eq + 1).trimmed();
            } else {
                e.Title = inner.trimmed();
            }
            top.append(e);
            lastBracket = int(top.size()) - 1;
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Skips lines without "=" (-1) and lines with nothing before it (0).
        if (eq < 1)
            continue;
        THelpIndexEntry e;
        e.Title = line.left(eq).trimmed();
        e.File = line.mid(eq + 1).trimmed();
        if (e.File.isEmpty())
            continue;
        if (lastBracket >= 0)
            top[lastBracket].Children.append(e);
        else
            top.append(e);
    }
    return top;
}

QString HelpChapterName(const QString &File) {
    QString name = File;
    const qsizetype slash = qMax(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    if (slash >= 0)
        name = name.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot in first place is part of the name, so ".txt" stays whole. Only the last extension
    // goes: "sub/onair.v2.txt" becomes "onair.v2".
    if (dot > 0)
        name.truncate(dot);
    return name;
}

bool HelpFileNameSafe(const QString &File) {
    if (File.isEmpty() || File.startsWith(QLatin1Char('/')) || File.startsWith(QLatin1Char('\\')) ||
        File.contains(QLatin1Char(':')) || File.contains(QChar(0)))
        return false;
    // Whole path parts are compared, so "a/../b.txt" is refused but "a..b.txt" passes. The colon
    // test above rules out drive letters.
    const QStringList parts = QString(File).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'));
    for (const QString &p : parts)
        if (p == QLatin1String(".."))
            return false;
    return true;
}

QString HelpLangDir(const QString &ProgramDir, const QString &LangId) {
    return ProgramDir + QStringLiteral("/Help/") + LangId;
}

QString HelpChapterPath(const QString &ProgramDir, const QString &LangId, const QString &Name) {
    const QString rel = QString(Name).replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!HelpFileNameSafe(rel))
        return QString();
    const QString own = HelpLangDir(ProgramDir, LangId) + QLatin1Char('/') + rel;
    if (!LangId.isEmpty() && QFileInfo(own).isFile())
        return own;
    // Returned without a check that it exists, so callers must test the file. An empty result
    // means the name was refused.
    return HelpLangDir(ProgramDir, QStringLiteral("de")) + QLatin1Char('/') + rel;
}

QString OnlineHelpIndexURL(const QString &Host, const QString &LangId) {
    return MakerUrl(Host, QStringLiteral("/apps/Kalvora/help/") + UrlSegment(LangId) + QStringLiteral("/index.php"));
}

QString OnlineHelpPageURL(const QString &Host, const QString &LangId, const QString &File) {
    return MakerUrl(Host, QStringLiteral("/apps/Kalvora/help/") + UrlSegment(LangId) + QLatin1Char('/') +
                              UrlSegment(HelpChapterName(File)) + QStringLiteral(".html"));
}

bool TOnlineHelpPages::Answer(quint64 Gen, bool Ok, const QByteArray &Body) {
    if (Gen <= FAnswered)
        return false;
    // Recorded before the result is looked at, so a failed answer counts too. If fetch 2 answers
    // before fetch 1, FAnswered is 2 and the later answer 1 is turned away.
    FAnswered = Gen;
    if (!Ok)
        return false;
    QStringList pages;
    for (const QByteArray &l : Body.split('\n')) {
        const QString p = QString::fromUtf8(l).trimmed();
        if (!p.isEmpty())
            pages << p;
    }
    if (pages.isEmpty())
        return false;
    FPages = pages;
    return true;
}

TOnlineHelpPages &OnlineHelpPages() {
    // Created on the first call and kept until the program ends, so the help window can hold a
    // pointer to it.
    static TOnlineHelpPages p;
    return p;
}
