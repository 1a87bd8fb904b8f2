// The version history window's caret speech (its text: verinfotext_test.cpp).
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "mainwindow/help/verinfoform.h"
#include "support/testsupport.h"

#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <gtest/gtest.h>

namespace {
// Records what the status routines say.
class TRecordingSink : public IStatusSink {
public:
    // Registering in the constructor and clearing in the destructor ties the global sink to this
    // object's lifetime. The test declares it before both forms, so it is destroyed after them and
    // still hears what they say while closing.
    TRecordingSink() { SetStatusSink(this); }
    ~TRecordingSink() override { SetStatusSink(nullptr); }
    QString PanelText() const override { return FText; }
    // Panel text goes to its own field, so a panel update alone does not count as speech in
    // Spoken.
    void SetPanelText(const QString &Text) override { FText = Text; }
    bool SpeechToggleOn() const override { return true; }
    bool SpeechExists() const override { return true; }
    // The second argument is ignored and repeats are kept in order, so a paragraph spoken twice
    // shows up as two entries.
    void Speak(const QString &Text, bool) override { Spoken << Text; }
    bool OnAirLocal() const override { return false; }
    QStringList Spoken;

private:
    QString FText;
};
} // namespace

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
        // Showing, activating and focusing queue events. They are handled here so that any speech
        // they cause is recorded before the check.
        QCoreApplication::processEvents();
        // The window says its title as it opens; entering the memo does not
        // speak the first paragraph at once.
        EXPECT_EQ(sink.Spoken, QStringList{form.windowTitle()}) << sink.Spoken.join('|').toStdString();
        QTest::keyClick(form.FMemo, Qt::Key_Down); // blank line: nothing
        QTest::keyClick(form.FMemo, Qt::Key_Down);
        QTest::keyClick(form.FMemo, Qt::Key_Down);
        QTest::keyClick(form.FMemo, Qt::Key_Down); // "weiter" is still the second item
        QTest::keyClick(form.FMemo, Qt::Key_Up);
        QTest::keyClick(form.FMemo, Qt::Key_Up);
        EXPECT_EQ(sink.Spoken, (QStringList{form.windowTitle(), "eins", "zwei weiter", "eins"}));
        form.close();
    }
    // Checked after the form is destroyed, so the closing message must also be the last thing said
    // during its destruction.
    EXPECT_EQ(sink.Spoken.last(), Tr(QStringLiteral("VerInfo-Close-Msg")));

    // With the German file gone there is nothing left to fall back to, even when "de" itself is
    // asked for.
    QFile::remove(dir.File(QStringLiteral("VersionInfo/de.txt")));
    TVerInfoForm empty(true);
    empty.LoadText(dir.Dir(), QStringLiteral("de"));
    EXPECT_EQ(empty.FMemo->toPlainText(), Tr(QStringLiteral("VerInfo-NoFile")));
    EXPECT_TRUE(empty.FBtnSpeak->isEnabled());
    // Emptied so that the comparison below holds only what the button click speaks.
    sink.Spoken.clear();
    QTest::mouseClick(empty.FBtnSpeak, Qt::LeftButton);
    EXPECT_EQ(sink.Spoken, QStringList{Tr(QStringLiteral("VerInfo-NoFile"))});
}
