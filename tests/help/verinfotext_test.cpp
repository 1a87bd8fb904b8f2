// The version history's text: paragraph speech and the "de" fallback.
#include "mainwindow/help/rules/verinfotext.h"
#include "support/testsupport.h"

#include <QDir>
#include <QStringList>
#include <gtest/gtest.h>

namespace {
// One row of the table: Line is the zero-based line asked about, Text the expected speech and
// First the line where its paragraph starts.
struct TParaCase {
    const char *Name;
    QStringList Lines;
    int Line;
    const char *Text;
    int First;
};
} // namespace

TEST(VerInfoText, ParagraphTable) {
    // The comments give zero-based line numbers; the cases below refer to these, so a line added
    // in the middle shifts their Line and First values.
    const QStringList doc = {"===", "", "2.1.0", "", "===",      // 0..4: a framed version number
                             "Fixes in this Ver-", "sion of the pro-", "Gramm and more", // 5..7
                             "",
                             "- first item", "- second item", "  continues here", // 9..11
                             "\xE2\x80\xA2 bullet item",                           // 12
                             "", "Well-", "known words"};                          // 14..15
    const TParaCase cases[] = {
        {"a line of '=' alone says nothing", doc, 0, "", 0},
        {"a version between '=' lines is the version alone", doc, 2, "2.1.0", 2},
        // The "===" line right above belongs to the paragraph but is not read.
        {"a word split at a hyphen is joined only before a lower-case letter", doc, 6,
         "Fixes in this Version of the pro- Gramm and more", 4},
        {"list items without blank lines are paragraphs of their own", doc, 9, "first item", 9},
        {"an item's continuation belongs to it", doc, 11, "second item continues here", 10},
        {"a bullet character starts an item", doc, 12, "bullet item", 12},
        {"an upper-case continuation keeps the hyphen", QStringList{"Pop-", "Rock"}, 1, "Pop- Rock", 0},
        {"a hyphen after two characters or more is joined", doc, 15, "Wellknown words", 14},
    };
    for (const TParaCase &c : cases) {
        // Starts at -1, which is no line number, because some cases expect 0 and would otherwise
        // pass even if the call left it unset.
        int first = -1;
        EXPECT_EQ(VerInfoText::ParagraphAt(c.Lines, c.Line, first), QString::fromUtf8(c.Text)) << c.Name;
        EXPECT_EQ(first, c.First) << c.Name;
    }
    EXPECT_FALSE(VerInfoText::IsBulletLine(doc, 11));
    EXPECT_TRUE(VerInfoText::IsBulletLine(doc, 12));
    // The text has 16 lines, so 99 lies past the end; the answer must be false, not an
    // out-of-range access.
    EXPECT_FALSE(VerInfoText::IsBulletLine(doc, 99));
}

TEST(VerInfoText, FileFallsBackToGerman) {
    TProgramDir dir;
    QDir(dir.Dir()).mkpath(QStringLiteral("VersionInfo"));
    // The folder exists but is still empty, so neither the language's own file nor the German one
    // is found and the path is empty.
    EXPECT_EQ(VerInfoText::VersionInfoFile(dir.Dir(), QStringLiteral("en")), QString());
    dir.WriteText(QStringLiteral("VersionInfo/de.txt"), QStringLiteral("Deutsch"));
    EXPECT_EQ(VerInfoText::VersionInfoFile(dir.Dir(), QStringLiteral("en")), dir.File(QStringLiteral("VersionInfo/de.txt")));
    EXPECT_EQ(VerInfoText::VersionInfoFile(dir.Dir(), QStringLiteral("../x")), dir.File(QStringLiteral("VersionInfo/de.txt")));
    // Written last so that the checks above see the fallback. The German file is still there,
    // which shows that the language's own file takes precedence.
    dir.WriteText(QStringLiteral("VersionInfo/en.txt"), QStringLiteral("English"));
    EXPECT_EQ(VerInfoText::VersionInfoFile(dir.Dir(), QStringLiteral("en")), dir.File(QStringLiteral("VersionInfo/en.txt")));
}
