// The help's contents: the grammar of "index.txt", the "de" fallback of the
// chapter files and the online page list that keeps only the newest answer.
#include "core/texts/texttable.h"
#include "mainwindow/help/rules/helpindex.h"
#include "mainwindow/help/rules/webaccess.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {
// One line per node: two blanks per level, title, and " -> file" when it has one.
QString Outline(const QList<THelpIndexEntry> &Entries, int Level = 0) {
    QString s;
    for (const THelpIndexEntry &e : Entries) {
        s += QString(Level * 2, QLatin1Char(' ')) + e.Title;
        if (!e.File.isEmpty())
            s += QStringLiteral(" -> ") + e.File;
        s += QLatin1Char('\n');
        // Children follow directly under their parent, so the indentation alone records the tree.
        // A node "A" with the child "B" and file "b.txt" becomes "A\n  B -> b.txt\n"; a node
        // without a file leaves out the arrow.
        s += Outline(e.Children, Level + 1);
    }
    return s;
}

// One row of the grammar table: Lines go to the parser, Outline is the flattened tree expected
// back, and Name is printed when the two differ.
struct TIndexCase {
    const char *Name;
    QStringList Lines;
    const char *Outline;
};
} // namespace

// Comparing flattened trees checks titles, files, nesting and order in one string per row.
TEST(HelpIndex, GrammarTable) {
    // In the first row the comment and the blank line vanish, "Start" is trimmed and sits at level
    // 0 because no heading is open yet, and "On air" gets two blanks because "[Windows]" now is.
    const TIndexCase cases[] = {
        {"plain line before any heading is top level",
         {"# comment", "", "  Start = first_steps.txt  ", "[Windows]", "On air = onair.txt"},
         "Start -> first_steps.txt\nWindows\n  On air -> onair.txt\n"},
        {"heading with a chapter and children",
         {"[Basics = basics.txt]", "A = a.txt", "B=b.txt", "[Other]", "C = c.txt"},
         "Basics -> basics.txt\n  A -> a.txt\n  B -> b.txt\nOther\n  C -> c.txt\n"},
        {"plain lines after a heading without chapter stay below it",
         {"[Heading]", "x = x.txt", "y = y.txt"}, "Heading\n  x -> x.txt\n  y -> y.txt\n"},
        {"'=' at the first position, empty file, '[' without ']' and lines without '=' add nothing",
         {"= nofile.txt", "Title =", "Title =   ", "[Broken = b.txt", "just text", "[Ok]"}, "Ok\n"},
        {"only the first ']' ends the heading", {"[A = a.txt] trailing ] text"}, "A -> a.txt\n"},
        {"comment lines with blanks before '#'", {"   # [Not = a heading]", "[H]"}, "H\n"},
        {"CR line ends of a Windows file", {"[H = h.txt]\r", "c = c.txt\r"}, "H -> h.txt\n  c -> c.txt\n"},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after one has failed.
    for (const TIndexCase &c : cases)
        EXPECT_EQ(Outline(ParseHelpIndex(c.Lines)), QString::fromUtf8(c.Outline)) << c.Name;
}

TEST(HelpIndex, ChapterNamesAndSafeFileNames) {
    EXPECT_EQ(HelpChapterName(QStringLiteral("FTP.txt")), QStringLiteral("FTP"));
    // A backslash separates folders just as a slash does, so index entries written either way give
    // the same chapter name.
    EXPECT_EQ(HelpChapterName(QStringLiteral("sub\\Cue_Editor.txt")), QStringLiteral("Cue_Editor"));
    // Only the last extension is cut: "a.b.txt" keeps its inner dot and becomes "a.b".
    EXPECT_EQ(HelpChapterName(QStringLiteral("sub/a.b.txt")), QStringLiteral("a.b"));
    EXPECT_TRUE(HelpFileNameSafe(QStringLiteral("sub/a.txt")));
    // The rejected forms are a step to the parent, an absolute path, parent steps behind
    // backslashes, a drive letter and the empty name. A plain subfolder, as in the line above,
    // stays allowed.
    for (const char *bad : {"../a.txt", "/etc/passwd", "sub\\..\\..\\x.txt", "C:\\x.txt", ""})
        EXPECT_FALSE(HelpFileNameSafe(QString::fromUtf8(bad))) << bad;
}

TEST(HelpIndex, ChapterFallsBackToGermanFolder) {
    TProgramDir dir;
    QDir(dir.Dir()).mkpath(QStringLiteral("Help/de"));
    QDir(dir.Dir()).mkpath(QStringLiteral("Help/en"));
    dir.WriteText(QStringLiteral("Help/de/only_de.txt"), QStringLiteral("Deutsch"));
    dir.WriteText(QStringLiteral("Help/de/both.txt"), QStringLiteral("Deutsch"));
    dir.WriteText(QStringLiteral("Help/en/both.txt"), QStringLiteral("English"));
    // "only_de.txt" is missing from the "en" folder, so the path leads to "de". "both.txt" exists
    // in both folders, and there the requested language wins.
    EXPECT_EQ(HelpChapterPath(dir.Dir(), QStringLiteral("en"), QStringLiteral("only_de.txt")),
              dir.File(QStringLiteral("Help/de/only_de.txt")));
    EXPECT_EQ(HelpChapterPath(dir.Dir(), QStringLiteral("en"), QStringLiteral("both.txt")),
              dir.File(QStringLiteral("Help/en/both.txt")));
    // No "fr" folder exists at all; this falls back just like a single missing chapter.
    EXPECT_EQ(HelpChapterPath(dir.Dir(), QStringLiteral("fr"), QStringLiteral("both.txt")),
              dir.File(QStringLiteral("Help/de/both.txt")));
    // A name that climbs out of the language folder gets an empty string instead of a path, and
    // the fallback does not apply to it.
    EXPECT_EQ(HelpChapterPath(dir.Dir(), QStringLiteral("en"), QStringLiteral("../Kalvora.ini")), QString());
}

TEST(HelpIndex, OnlinePagesKeepOnlyTheNewestAnswer) {
    TOnlineHelpPages p;
    // Both numbers are drawn before any answer arrives. The order of the StartFetch calls decides
    // which answer is newer, not the order of arrival.
    const quint64 first = p.StartFetch();
    const quint64 second = p.StartFetch();
    // The newer fetch answers first; the older answer that comes later is dropped.
    EXPECT_TRUE(p.Answer(second, true, "onair.html\r\nFTP.html\n\n"));
    EXPECT_FALSE(p.Answer(first, true, "old.html\n"));
    // CR line ends and blank lines are dropped, and the server's order is kept.
    EXPECT_EQ(p.Pages(), (QStringList{"onair.html", "FTP.html"}));
    // The lookup ignores case, so chapter files and web pages may differ in it.
    EXPECT_TRUE(p.Has(QStringLiteral("ftp.HTML")));
    EXPECT_FALSE(p.Has(QStringLiteral("old.html")));
    // An empty or failed newer answer changes nothing but still outdates older ones.
    const quint64 third = p.StartFetch();
    const quint64 fourth = p.StartFetch();
    EXPECT_FALSE(p.Answer(fourth, false, QByteArray()));
    // This answer is good in itself, but the fourth fetch has already been answered, so it counts
    // as outdated even though that fetch failed.
    EXPECT_FALSE(p.Answer(third, true, "third.html"));
    // A successful reply of nothing but white space names no page, so it must not wipe the list.
    EXPECT_FALSE(p.Answer(p.StartFetch(), true, "  \n"));
    EXPECT_EQ(p.Pages(), (QStringList{"onair.html", "FTP.html"}));
}

TEST(HelpIndex, OnlineAddressesStayOnTheMakersServer) {
    EXPECT_EQ(OnlineHelpIndexURL(QStringLiteral("www.example.org"), QStringLiteral("de")),
              QStringLiteral("https://www.example.org/apps/Kalvora/help/de/index.php"));
    // A port is allowed in the host. The page address uses only the chapter name: "sub\FTP.txt"
    // loses its folder and ".txt" gives way to ".html".
    EXPECT_EQ(OnlineHelpPageURL(QStringLiteral("127.0.0.1:8443"), QStringLiteral("en"), QStringLiteral("sub\\FTP.txt")),
              QStringLiteral("https://127.0.0.1:8443/apps/Kalvora/help/en/FTP.html"));
    // A language code cannot leave its folder; a host setting cannot carry a path or credentials.
    EXPECT_EQ(OnlineHelpIndexURL(QStringLiteral("h.org"), QStringLiteral("../x")),
              QStringLiteral("https://h.org/apps/Kalvora/help/..%2Fx/index.php"));
    for (const char *bad : {"evil.org/x?", "user@h.org", "h.org#", "", " ", "https://h.org"})
        EXPECT_EQ(MakerUrl(QString::fromUtf8(bad), QStringLiteral("/apps/Kalvora/version.txt")), QString()) << bad;
}

// The shipped help names the tabs as the window shows them: a presenter who
// hears "Dateien" on the tab finds "Dateien" in the contents.
TEST(HelpIndex, ShippedContentsNameTheTabsOfTheWindow) {
    const QString data = QString::fromUtf8(KV_TEST_SOURCE_DIR) + QStringLiteral("/data");
    for (const char *lang : {"de", "en"}) {
        QFile lf(data + QStringLiteral("/Language/%1.txt").arg(QLatin1StringView(lang)));
        ASSERT_TRUE(lf.open(QIODevice::ReadOnly)) << lang;
        const TTextTable texts = TTextTable::FromMainText(QString::fromUtf8(lf.readAll()));
        QFile hf(data + QStringLiteral("/Help/%1/index.txt").arg(QLatin1StringView(lang)));
        ASSERT_TRUE(hf.open(QIODevice::ReadOnly)) << lang;
        QStringList titles;
        // Only titles below a heading are collected, not the headings themselves. Splitting at LF
        // may leave a CR at the line ends, which the parser accepts.
        for (const THelpIndexEntry &e : ParseHelpIndex(QString::fromUtf8(hf.readAll()).split(QLatin1Char('\n'))))
            for (const THelpIndexEntry &c : e.Children)
                titles << c.Title;
        // The line feed between titles keeps a caption from matching across the end of one title
        // and the start of the next.
        const QString all = titles.join(QLatin1Char('\n'));
        for (const char *key : {"PCL-OAL-Tab-Capt-0", "PCL-PL-Tab-Capt", "PCL-FTP-Tab-Capt", "PCL-Pre-Tab-Capt",
                                "PCS-Song-Tab-Capt"}) {
            QString caption;
            // A missing key has to stop the test here: an empty caption is contained in every
            // string, so the check below would pass without testing anything.
            ASSERT_TRUE(texts.Find(QString::fromUtf8(key), caption)) << lang << " " << key;
            EXPECT_TRUE(all.contains(caption)) << lang << ": the help's contents do not name the tab \""
                                              << caption.toStdString() << "\"";
        }
    }
}
