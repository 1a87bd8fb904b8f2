// The command wizard as a user drives it by keys.
#include "commands/cmdcatalogue.h"
#include "commands/filemacros.h"
#include "commands/ui/cmdwizform.h"
#include "commands/ui/editcommandline.h"
#include "commands/ui/genwizform.h"
#include "core/netpool.h"
#include "widgets/focusannounce.h"
#include "core/texts/texts.h"
#include "recordingsink.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
std::string S(const QString &T) { return T.toStdString(); }

class CmdWizTest : public ::testing::Test {
protected:
    void SetUp() override {
        Dir.InstallLanguageFiles();
        LoadTransTable("de");
        StatusNew(QString());
    }
    // The generator's preset read runs on the network pool and may post what
    // it says (no playout system set up) after the wizard closed: it lands
    // here, not in the next test's speech.
    void TearDown() override {
        TNetPool::Idle(10000);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    // A wizard on the screen with Line loaded, active like a real dialog.
    std::unique_ptr<TCmdWizForm> Open(const QString &Line) {
        auto w = std::make_unique<TCmdWizForm>();
        w->LoadLine(Line);
        w->show();
        QApplication::setActiveWindow(w.get());
        QCoreApplication::processEvents();
        return w;
    }
    void Focus(QWidget *W) {
        W->setFocus();
        QCoreApplication::processEvents();
    }
    // The row of the list whose catalogue key is Key, selected by keys.
    void ChooseRow(TCmdWizForm &W, const QString &Key) {
        Focus(W.List());
        QTest::keyClick(W.List(), Qt::Key_Home);
        for (int i = 0; i < CmdIndexOf(Key); ++i)
            QTest::keyClick(W.List(), Qt::Key_Down);
    }
    QString Last() const { return Sink.Spoken.isEmpty() ? QString() : Sink.Spoken.last(); }

    TProgramDir Dir;
    TScriptedDialogs Dialogs;
    TRecordingSink Sink;
};
} // namespace

TEST_F(CmdWizTest, EmptyLineOpensOnTrackAndOkIsRefused) {
    auto w = Open(QString());
    EXPECT_EQ(w->List()->currentRow(), 0);
    ASSERT_EQ(w->EditorCount(), 1);
    EXPECT_TRUE(qobject_cast<QLineEdit *>(w->Editor(0))->text().isEmpty());
    EXPECT_TRUE(w->Preview()->text().isEmpty());
    EXPECT_TRUE(w->Preview()->isReadOnly());
    QTest::mouseClick(w->BtnOk(), Qt::LeftButton);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->result(), 0);
    ASSERT_EQ(Dialogs.Questions.size(), 1);
    EXPECT_EQ(S(Dialogs.Questions[0].Text), S(Tr("Wiz-Empty-Msg")));
    EXPECT_TRUE(Sink.Said(Tr("Wiz-Empty-Msg")));
}

TEST_F(CmdWizTest, PickRowFillParametersAndTheSuffixStays) {
    auto w = Open("next 500 ?noeval");
    EXPECT_EQ(S(CmdDefAt(w->State().Cmd).Key), "Next");
    EXPECT_EQ(S(qobject_cast<QLineEdit *>(w->Editor(0))->text()), "500");
    EXPECT_FALSE(qobject_cast<QCheckBox *>(w->Editor(1))->isChecked());
    EXPECT_EQ(S(w->State().Suffix), "?noeval");
    EXPECT_EQ(S(w->Preview()->text()), "next 500 ?noeval");

    // The flag by the space key.
    Focus(w->Editor(1));
    QTest::keyClick(w->Editor(1), Qt::Key_Space);
    EXPECT_EQ(S(w->Preview()->text()), "next 500 CueNextOnEnd ?noeval");

    // Another row keeps the whole-line macros; its hint is said.
    ChooseRow(*w, "SetVol");
    EXPECT_EQ(S(Last()), S(Tr("Wiz-Cmd-SetVol-Hnt")));
    EXPECT_EQ(S(w->Preview()->text()), "setvol ?noeval");
    auto *level = qobject_cast<QLineEdit *>(w->Editor(0));
    Focus(level);
    QTest::keyClicks(level, "8x0"); // the letter is refused
    EXPECT_EQ(S(level->text()), "80");
    QTest::keyClicks(qobject_cast<QLineEdit *>(w->Editor(1)), "2000");
    EXPECT_EQ(S(w->Preview()->text()), "setvol 80 2000 ?noeval");

    // A choice row: the drop-down offers an empty item when optional.
    ChooseRow(*w, "ClearPL");
    auto *part = qobject_cast<QComboBox *>(w->Editor(0));
    ASSERT_TRUE(part);
    EXPECT_EQ(part->count(), 3);
    Focus(part);
    QTest::keyClick(part, Qt::Key_Down);
    EXPECT_EQ(S(w->Preview()->text()), "clearplaylist up ?noeval");

    QTest::keyClick(w->BtnOk(), Qt::Key_Space);
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_EQ(S(w->Result()), "clearplaylist up ?noeval");
}

TEST_F(CmdWizTest, RawModeOnAndOff) {
    auto w = Open("hello world ");
    EXPECT_TRUE(w->ChkRaw()->isChecked());
    EXPECT_FALSE(w->Preview()->isReadOnly());
    EXPECT_FALSE(w->List()->isEnabled());
    EXPECT_EQ(S(w->Preview()->text()), "hello world ");
    EXPECT_EQ(w->State().Cmd, -1);
    // Off: the editors of no row give an empty line.
    Focus(w->ChkRaw());
    QTest::keyClick(w->ChkRaw(), Qt::Key_Space);
    EXPECT_TRUE(Sink.Said(Tr("Wiz-Raw-Off-Msg")));
    EXPECT_TRUE(w->Preview()->text().isEmpty());
    EXPECT_TRUE(w->List()->isEnabled());
    // On again: typed text is the line; back off discards it.
    ChooseRow(*w, "Stop");
    EXPECT_EQ(S(w->Preview()->text()), "stop");
    Focus(w->ChkRaw());
    QTest::keyClick(w->ChkRaw(), Qt::Key_Space);
    EXPECT_TRUE(Sink.Said(Tr("Wiz-Raw-On-Msg")));
    EXPECT_EQ(QApplication::focusWidget(), w->Preview());
    QTest::keyClicks(w->Preview(), " now");
    EXPECT_EQ(S(w->BuildLine()), "stop now");
    Focus(w->ChkRaw());
    QTest::keyClick(w->ChkRaw(), Qt::Key_Space);
    EXPECT_EQ(S(w->Preview()->text()), "stop");

    // A raw line is returned trimmed.
    auto raw = Open("hello world ");
    QTest::keyClick(raw->BtnOk(), Qt::Key_Space);
    EXPECT_EQ(S(raw->Result()), "hello world");
}

TEST_F(CmdWizTest, MacrosPickerAndGenerator) {
    auto w = Open("load E:\\lists\\old.m3u8");
    EXPECT_EQ(S(CmdDefAt(w->State().Cmd).Key), "LoadFile");
    QString asked;
    TPickMode mode = pmDir;
    QString exts;
    w->Picker = [&](QString &Path, TPickMode Mode, bool MapToDrive, const QString &Exts) {
        asked = Path;
        mode = Mode;
        exts = Exts;
        EXPECT_TRUE(MapToDrive);
        Path = "E:\\lists\\new show.m3u8";
        return true;
    };
    QTest::keyClick(w->PickButton(0), Qt::Key_Space);
    EXPECT_EQ(S(asked), "E:\\lists\\old.m3u8");
    EXPECT_EQ(mode, pmFile);
    EXPECT_EQ(S(exts), ".m3u8,.m3u,.pls,.asx,.prf,.sdl");
    EXPECT_EQ(S(w->Preview()->text()), "load E:\\lists\\new show.m3u8");

    // The macro menu: a date macro goes into the edit, whole-line macros
    // into the suffix once.
    QTest::keyClick(w->MacroButton(0), Qt::Key_Space);
    ASSERT_TRUE(w->MacroMenu());
    ASSERT_EQ(w->MacroMenu()->actions().size(), 12);
    w->MacroMenu()->hide();
    auto *ed = qobject_cast<QLineEdit *>(w->Editor(0));
    ed->setCursorPosition(9);
    w->MacroMenu()->actions()[0]->trigger();
    EXPECT_EQ(S(ed->text()), "E:\\lists\\?yyyynew show.m3u8");
    w->MacroMenu()->actions()[10]->trigger();
    EXPECT_EQ(S(Last()), S(TransLang("Mac-Ins-Msg", {"?noeval"})));
    w->MacroMenu()->actions()[10]->trigger();
    EXPECT_EQ(S(Last()), S(TransLang("Mac-Dup-Msg", {"?noeval"})));
    w->MacroMenu()->actions()[11]->trigger();
    EXPECT_EQ(S(w->State().Suffix), "?noeval?+1d");
    EXPECT_EQ(S(w->Preview()->text()), "load E:\\lists\\?yyyynew show.m3u8 ?noeval?+1d");

    // The generator button: on for "Generate" and "Run", and for raw generator lines.
    EXPECT_FALSE(w->BtnGen()->isEnabled());
    ChooseRow(*w, "Generate");
    EXPECT_TRUE(w->BtnGen()->isEnabled());
    ChooseRow(*w, "Run");
    EXPECT_TRUE(w->BtnGen()->isEnabled());
    ChooseRow(*w, "Stop");
    EXPECT_FALSE(w->BtnGen()->isEnabled());
    Focus(w->ChkRaw());
    QTest::keyClick(w->ChkRaw(), Qt::Key_Space);
    w->Preview()->setText("generate Morning ?+1d");
    EXPECT_TRUE(w->BtnGen()->isEnabled());
    // It opens the generator's wizard on the line without its whole-line
    // macros; OK there brings its line back with the macros typed in the raw
    // line (not the suffix from before raw mode); Esc there changes nothing.
    QString opened;
    QTimer::singleShot(0, [&] {
        auto *g = qobject_cast<TGenWizForm *>(QApplication::activeModalWidget());
        if (!g)
            return;
        opened = g->Preview()->text();
        g->EdTime()->setFocus();
        QTest::keyClicks(g->EdTime(), "06:00");
        QTest::keyClick(g->EdTime(), Qt::Key_Return);
    });
    QTest::keyClick(w->BtnGen(), Qt::Key_Space);
    EXPECT_EQ(S(opened), "generate Morning");
    EXPECT_TRUE(Sink.Said(Tr("Gen-Open-Msg")));
    EXPECT_EQ(S(w->Preview()->text()), "generate Morning | -starttime=06:00 ?+1d");
    EXPECT_EQ(S(w->State().Suffix), "?+1d");
    EXPECT_FALSE(w->ChkRaw()->isChecked());
    EXPECT_EQ(S(Last()), S(TransLang("Wiz-Prev-Msg", {"generate Morning | -starttime=06:00 ?+1d"})));
    QTimer::singleShot(0, [] {
        if (auto *g = qobject_cast<TGenWizForm *>(QApplication::activeModalWidget()))
            QTest::keyClick(g, Qt::Key_Escape);
    });
    QTest::keyClick(w->BtnGen(), Qt::Key_Space);
    EXPECT_EQ(S(w->Preview()->text()), "generate Morning | -starttime=06:00 ?+1d");
}

TEST_F(CmdWizTest, SpokenTextsOfEachControl) {
    SetSpellLevel(0);
    auto w = Open("getfile D:\\In /random");
    Focus(w->List());
    EXPECT_EQ(S(Last()), S(w->List()->currentItem()->text()));
    EXPECT_EQ(S(w->List()->currentItem()->text()), S(Tr("Wiz-Cat-1") + ": " + Tr("Wiz-Cmd-GetFile-Cap")));
    Focus(w->Editor(0));
    EXPECT_EQ(S(Last()), S(Tr("Wiz-Par-Dir-Hnt") + TrBool(true, "FEnt-Ctrl-Text", {"D:\\In"})));
    Focus(w->PickButton(0));
    EXPECT_EQ(S(Last()), S(Tr("Wiz-Pick-Hnt")));
    Focus(w->MacroButton(0));
    EXPECT_EQ(S(Last()), S(Tr("Mac-Btn-Hnt")));
    Focus(w->Editor(1));
    EXPECT_EQ(S(Last()), S(Tr("Wiz-Par-Pick-Hnt") + TrBool(true, "FEnt-Ctrl-Text", {"/random"})));
    Focus(w->Editor(2));
    EXPECT_EQ(S(Last()), S(Tr("Wiz-Par-Del-Hnt") + TrBool(false, "FEnt-Ctrl-Bool")));
    Focus(w->Preview());
    EXPECT_EQ(S(Last()), S(TransLang("Wiz-Prev-Msg", {"getfile D:\\In /random"})));
    Focus(w->ChkRaw());
    EXPECT_EQ(S(Last()), S(Tr("Wiz-Raw-Hnt") + TrBool(false, "FEnt-Ctrl-Bool")));
    for (QPushButton *b : {w->BtnSpeak(), w->BtnOk(), w->BtnCancel()}) {
        Focus(b);
        EXPECT_EQ(S(Last()), S(b->toolTip()));
    }
    QTest::keyClick(w->BtnSpeak(), Qt::Key_Space);
    EXPECT_EQ(S(Last()), S(TransLang("Wiz-Prev-Msg", {"getfile D:\\In /random"})));
    // Tab walks from the list through the editors to the buttons.
    Focus(w->List());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), w->Editor(0));
}

TEST_F(CmdWizTest, EditCommandLineOkAndCancel) {
    // Cancel (Esc) keeps the line.
    QTimer::singleShot(0, [] {
        if (auto *w = qobject_cast<TCmdWizForm *>(QApplication::activeModalWidget()))
            QTest::keyClick(w, Qt::Key_Escape);
    });
    QString line = "next 500 ?noeval";
    EXPECT_FALSE(EditCommandLine(line));
    EXPECT_EQ(S(line), "next 500 ?noeval");
    EXPECT_TRUE(Sink.Said(Tr("Wiz-Open-Msg")));

    // OK returns the built line.
    QTimer::singleShot(0, [] {
        auto *w = qobject_cast<TCmdWizForm *>(QApplication::activeModalWidget());
        if (!w)
            return;
        w->List()->setFocus();
        QTest::keyClick(w->List(), Qt::Key_Home);
        for (int i = 0; i < CmdIndexOf("Stop"); ++i)
            QTest::keyClick(w->List(), Qt::Key_Down);
        QTest::keyClick(w->List(), Qt::Key_Return);
    });
    line.clear();
    EXPECT_TRUE(EditCommandLine(line));
    EXPECT_EQ(S(line), "stop");
}

TEST(CmdWizState, LoadBuildAndGenerator) {
    TCmdWizState st;
    TCmdWizState::TLoaded r = st.LoadLine("  ?noeval");
    EXPECT_EQ(r.Kind, TCmdWizState::lkEmpty);
    EXPECT_EQ(st.Cmd, 0);
    EXPECT_EQ(r.Values, QStringList{""});
    EXPECT_EQ(S(st.Suffix), "?noeval");

    r = st.LoadLine("getfile D:\\In /random ?+1d ?noeval");
    EXPECT_EQ(r.Kind, TCmdWizState::lkParsed);
    EXPECT_EQ(S(CmdDefAt(st.Cmd).Key), "GetFile");
    EXPECT_EQ(r.Values, (QStringList{"D:\\In", "/random", "", ""}));
    EXPECT_EQ(S(st.BuildLine(r.Values, QString())), "getfile D:\\In /random ?+1d?noeval");
    EXPECT_FALSE(st.GenEnabled("getfile"));

    // Not recognised: raw, the row stays, the macros belong to the raw text.
    const int before = st.Cmd;
    r = st.LoadLine("hello world ?noeval");
    EXPECT_EQ(r.Kind, TCmdWizState::lkRaw);
    EXPECT_TRUE(st.Raw);
    EXPECT_EQ(st.Cmd, before);
    EXPECT_TRUE(st.Suffix.isEmpty());
    EXPECT_EQ(S(r.RawText), "hello world ?noeval");
    EXPECT_EQ(S(st.BuildLine({}, " typed  ")), "typed");
    EXPECT_TRUE(st.GenEnabled("run C:\\G\\DarizozuZoriduzodOdu.exe x"));
    EXPECT_FALSE(st.GenEnabled("run C:\\tool.exe"));

    // A generator line that the "Run" row would write back otherwise (its
    // only option quoted: the row would drop the quotes) stays as typed.
    const QString quoted = "run DarizozuZoriduzodOdu.exe \"-preset=Night Mix\" ?noeval";
    r = st.LoadLine(quoted);
    EXPECT_EQ(r.Kind, TCmdWizState::lkRaw);
    EXPECT_EQ(S(st.BuildLine({}, r.RawText)), S(quoted));
    r = st.LoadLine("run  DarizozuZoriduzodOdu.exe -preset=A \"-out=E:\\my lists\\a.m3u8\"");
    EXPECT_EQ(r.Kind, TCmdWizState::lkParsed);
    EXPECT_EQ(S(st.BuildLine(r.Values, QString())), "run DarizozuZoriduzodOdu.exe -preset=A \"-out=E:\\my lists\\a.m3u8\"");

    st.Raw = false;
    st.Cmd = CmdIndexOf("Run");
    EXPECT_TRUE(st.GenEnabled(QString()));
    st.Cmd = -1;
    EXPECT_EQ(S(st.BuildLine({"x"}, "raw")), "");
    EXPECT_EQ(S(CommandCaption(CmdIndexOf("Stop"))), S(Tr("Wiz-Cat-0") + ": " + Tr("Wiz-Cmd-Stop-Cap")));
}

// Every row, parameter, category and macro has its texts in both languages
// (a missing one would be shown and spoken as its key).
TEST(CmdWizTexts, EveryCatalogueTextExistsInBothLanguages) {
    TProgramDir dir;
    dir.InstallLanguageFiles();
    for (const char *lang : {"de", "en"}) {
        ASSERT_TRUE(LoadTransTable(lang)) << lang;
        QStringList keys;
        for (int i = 0; i < CommandCount(); ++i) {
            const TCmdDef &d = CmdDefAt(i);
            keys << "Wiz-Cmd-" + d.Key + "-Cap" << "Wiz-Cmd-" + d.Key + "-Hnt"
                 << "Wiz-Cat-" + QString::number(d.Category);
            for (int n = 0; n < CmdParCount(i); ++n)
                keys << "Wiz-Par-" + CmdParAt(i, n).Key + "-Cap" << "Wiz-Par-" + CmdParAt(i, n).Key + "-Hnt";
        }
        for (int i = 0; i < FileMacroCount; ++i)
            keys << FileMacroAt(i).TextKey;
        for (const QString &k : keys)
            EXPECT_TRUE(HasText(k)) << lang << " " << S(k);
    }
}
