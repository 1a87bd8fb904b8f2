#pragma once
// The help's contents without widgets: the grammar of "index.txt", where the
// chapter files lie (the language's folder, else "de"), the online help index
// of the maker's web server and its page names.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

struct THelpIndexEntry {
    QString Title;
    QString File; // empty: a heading without a chapter
    QList<THelpIndexEntry> Children;
};

// "index.txt" line by line: blank and "#" lines are skipped; "[Title]" or
// "[Title = File]" is a top-level entry; "Title = File" is a child of the last
// bracket entry (top level before the first); everything else is ignored.
QList<THelpIndexEntry> ParseHelpIndex(const QStringList &Lines);

// A chapter file name as the index gives it, without folder and extension.
QString HelpChapterName(const QString &File);
// A chapter file name stays inside the help folder (no "..", not absolute).
bool HelpFileNameSafe(const QString &File);

// "<program>/Help/<LangId>".
QString HelpLangDir(const QString &ProgramDir, const QString &LangId);
// The file Name in HelpLangDir when it exists, else the one in "Help/de".
QString HelpChapterPath(const QString &ProgramDir, const QString &LangId, const QString &Name);

// The online index of the language and the web page of a chapter file.
QString OnlineHelpIndexURL(const QString &Host, const QString &LangId);
QString OnlineHelpPageURL(const QString &Host, const QString &LangId, const QString &File);

// The page names the web server offers (compared ignoring case). Each fetch
// takes a number when it starts; only an answer newer than every answer taken
// so far counts, so a slow old fetch cannot overwrite a newer list.
class TOnlineHelpPages {
public:
    quint64 StartFetch() { return ++FStarted; }
    // Takes the answer of fetch Gen; true when the list changed. A failed or
    // empty answer changes nothing, but still outdates older fetches.
    bool Answer(quint64 Gen, bool Ok, const QByteArray &Body);
    bool Has(const QString &PageName) const { return FPages.contains(PageName, Qt::CaseInsensitive); }
    QStringList Pages() const { return FPages; }
    void Clear() { FPages.clear(); }

private:
    QStringList FPages;
    quint64 FStarted = 0, FAnswered = 0;
};
TOnlineHelpPages &OnlineHelpPages();
