// The version history: paragraph speech, the "de" fallback and the window's
// caret speech.
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "mainwindow/verinfoform.h"
#include "mainwindow/verinfotext.h"
#include "support/testsupport.h"

#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <gtest/gtest.h>

namespace {
struct TParaCase {
    const char *Name;
    QStringList Lines;
    int Line;
    const char *Text;
    int First;
};

// Records what the status routines say.
class TRecordingSink : public IStatusSink {
public:
    TRecordingSink() { SetStatusSink(this); }
    ~TRecordingSink() override { SetStatusSink(nullptr); }
    QString PanelText() const override { return FText; }
    void SetPanelText(const QString &Text) override { FText = Text; }
    bool SpeechToggleOn() const override { return true; }
    bool SpeechExists() const override { return true; }
    void Speak(const QString &Text, bool) override { Spoken << Text; }
    bool OnAirLocal() const override { return false; }
    QStringList Spoken;

private:
    QString FText;
};
} // namespace

TEST(VerInfoText, ParagraphTable) {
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
        int first = -1;
        EXPECT_EQ(VerInfoText::ParagraphAt(c.Lines, c.Line, first), QString::fromUtf8(c.Text)) << c.Name;
        EXPECT_EQ(first, c.First) << c.Name;
    }
    EXPECT_FALSE(VerInfoText::IsBulletLine(doc, 11));
    EXPECT_TRUE(VerInfoText::IsBulletLine(doc, 12));
    EXPECT_FALSE(VerInfoText::IsBulletLine(doc, 99));
}

TEST(VerInfoText, FileFallsBackToGerman) {
    TProgramDir dir;
    QDir(dir.Dir()).mkpath(QStringLiteral("VersionInfo"));
    EXPECT_EQ(VerInfoText::VersionInfoFile(dir.Dir(), QStringLiteral("en")), QString());
    dir.WriteText(QStringLiteral("VersionInfo/de.txt"), QStringLiteral("Deutsch"));
    EXPECT_EQ(VerInfoText::VersionInfoFile(dir.Dir(), QStringLiteral("en")), dir.File(QStringLiteral("VersionInfo/de.txt")));
    EXPECT_EQ(VerInfoText::VersionInfoFile(dir.Dir(), QStringLiteral("../x")), dir.File(QStringLiteral("VersionInfo/de.txt")));
    dir.WriteText(QStringLiteral("VersionInfo/en.txt"), QStringLiteral("English"));
    EXPECT_EQ(VerInfoText::VersionInfoFile(dir.Dir(), QStringLiteral("en")), dir.File(QStringLiteral("VersionInfo/en.txt")));
}

TEST(VerInfoForm, CaretSpeaksEachParagraphOnceAndNoFileShowsTheText) {
    TProgramDir dir;
    dir.InstallLanguageFiles();
    LoadTransTable(QStringLiteral("de"));
    QDir(dir.Dir()).mkpath(QStringLiteral("VersionInfo"));
    dir.WriteText(QStringLiteral("VersionInfo/de.txt"),
                  QStringLiteral("Kalvora 2.0\n\n- eins\n- zwei\nweiter\n\nEnde"));
    TRecordingSink sink;
    {
        TVerInfoForm form(false);
        EXPECT_FALSE(form.FBtnSpeak->isEnabled());
        form.LoadText(dir.Dir(), QStringLiteral("en"));
        EXPECT_EQ(form.FLastPara, 0);
        form.show();
        form.activateWindow();
        form.FMemo->setFocus();
        QCoreApplication::processEvents();
        // Entering the memo does not speak the first paragraph at once.
        EXPECT_TRUE(sink.Spoken.isEmpty()) << sink.Spoken.join('|').toStdString();
        QTest::keyClick(form.FMemo, Qt::Key_Down); // blank line: nothing
        QTest::keyClick(form.FMemo, Qt::Key_Down);
        QTest::keyClick(form.FMemo, Qt::Key_Down);
        QTest::keyClick(form.FMemo, Qt::Key_Down); // "weiter" is still the second item
        QTest::keyClick(form.FMemo, Qt::Key_Up);
        QTest::keyClick(form.FMemo, Qt::Key_Up);
        EXPECT_EQ(sink.Spoken, (QStringList{"eins", "zwei weiter", "eins"}));
        form.close();
    }
    EXPECT_EQ(sink.Spoken.last(), Tr(QStringLiteral("VerInfo-Close-Msg")));

    QFile::remove(dir.File(QStringLiteral("VersionInfo/de.txt")));
    TVerInfoForm empty(true);
    empty.LoadText(dir.Dir(), QStringLiteral("de"));
    EXPECT_EQ(empty.FMemo->toPlainText(), Tr(QStringLiteral("VerInfo-NoFile")));
    EXPECT_TRUE(empty.FBtnSpeak->isEnabled());
    sink.Spoken.clear();
    QTest::mouseClick(empty.FBtnSpeak, Qt::LeftButton);
    EXPECT_EQ(sink.Spoken, QStringList{Tr(QStringLiteral("VerInfo-NoFile"))});
}
