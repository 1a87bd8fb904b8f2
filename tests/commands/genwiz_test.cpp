// The generator wizard as a user drives it by keys: rows added, stored and
// deleted, the mode switch, OK with the numbering question, Esc, what each
// control says, and the hand-over from the command wizard's Generator button.
#include "backend/curltransport.h"
#include "commands/ui/cmdwizform.h"
#include "commands/ui/editcommandline.h"
#include "commands/ui/editgeneratorcommand.h"
#include "commands/ui/genwizform.h"
#include "core/texts/texts.h"
#include "recordingsink.h"
#include "simsupport/playoutsim.h"
#include "support/testsupport.h"
#include "widgets/focusannounce.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {
std::string S(const QString &T) { return T.toStdString(); }

const QString Gen = QStringLiteral("run DarizozuZoriduzodOdu.exe");

class GenWizForm : public ::testing::Test {
protected:
    void SetUp() override {
        Dir.InstallLanguageFiles();
        ASSERT_TRUE(LoadTransTable(QStringLiteral("de")));
        SetSpellLevel(0);
        StatusNew(QString());
        Sink.Spoken.clear();
    }
    void TearDown() override { ResetTextsForTests(); }
    // A wizard on the screen with Line loaded, active like a real dialog.
    std::unique_ptr<TGenWizForm> Open(const QString &Line,
                                      const QStringList &Presets = {"Morning", "Evening", "Night Mix"}) {
        auto w = std::make_unique<TGenWizForm>(nullptr, Presets);
        w->LoadGeneratorLine(Line);
        w->show();
        QApplication::setActiveWindow(w.get());
        QCoreApplication::processEvents();
        Sink.Spoken.clear();
        return w;
    }
    void Focus(QWidget *W) {
        W->setFocus();
        QCoreApplication::processEvents();
    }
    static QWidget *Focused() { return QApplication::focusWidget(); }
    void Tab() { QTest::keyClick(Focused(), Qt::Key_Tab); }
    void Type(const QString &Text) { QTest::keyClicks(Focused(), Text); }
    void Press(QPushButton *B) { QTest::keyClick(B, Qt::Key_Space); }
    static QStringList Cells(const TGenWizForm &W, int Row) {
        QStringList r;
        const QTreeWidgetItem *it = W.List()->topLevelItem(Row);
        for (int c = 0; it && c < W.List()->columnCount(); ++c)
            r << it->text(c);
        return r;
    }
    // Texts said since the last call.
    QStringList Said() {
        QStringList r = Sink.Spoken;
        Sink.Spoken.clear();
        return r;
    }

    TProgramDir Dir;
    TScriptedDialogs Dialogs;
    TRecordingSink Sink;
};
} // namespace

TEST_F(GenWizForm, OpensOnAPlayLineAndOkGivesItBack) {
    auto w = Open("generate Morning");
    EXPECT_EQ(S(w->windowTitle()), S(Tr("Gen-Caption")));
    EXPECT_TRUE(w->RbPlay()->isChecked());
    EXPECT_FALSE(w->RbSave()->isChecked());
    ASSERT_EQ(w->List()->topLevelItemCount(), 1);
    EXPECT_EQ(Cells(*w, 0), (QStringList{"Morning", "1", "0", ""}));
    EXPECT_EQ(S(w->EdPreset()->currentText()), "Morning");
    for (QWidget *c : {static_cast<QWidget *>(w->EdCount()), static_cast<QWidget *>(w->EdStart()),
                       static_cast<QWidget *>(w->EdOut()), static_cast<QWidget *>(w->BtnPick()),
                       static_cast<QWidget *>(w->BtnMac()), static_cast<QWidget *>(w->BtnAdd()),
                       static_cast<QWidget *>(w->BtnDel())})
        EXPECT_FALSE(c->isEnabled()) << S(c->objectName());
    EXPECT_TRUE(w->EdPreset()->isEnabled());
    EXPECT_TRUE(w->BtnUpd()->isEnabled());
    EXPECT_EQ(S(w->Preview()->text()), "generate Morning");
    // Played now: no start time or day is missing.
    EXPECT_EQ(S(w->Warning()->text()), "");
    // The preset box offers the presets; the day box its nine days.
    EXPECT_EQ(w->EdPreset()->count(), 3);
    EXPECT_EQ(S(w->EdPreset()->itemText(2)), "Night Mix");
    EXPECT_EQ(w->CbDay()->count(), 9);

    Focus(w->List());
    QTest::keyClick(w->List(), Qt::Key_Return);
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_EQ(S(w->Result()), "generate Morning");
    EXPECT_TRUE(Dialogs.Questions.isEmpty());
}

// A warning the wizard shows is heard: the one it opens with after its
// opening, one that appears while the presenter types when it appears, and
// each only once while it stays.
TEST_F(GenWizForm, AWarningIsSaidWhenItAppears) {
    auto w = std::make_unique<TGenWizForm>(nullptr, QStringList{"Morning", "Evening", "Night Mix"});
    w->LoadGeneratorLine(QString());
    Sink.Spoken.clear();
    w->show();
    QApplication::setActiveWindow(w.get());
    const QString daypart = Tr("Gen-Warn-Daypart");
    ASSERT_EQ(S(w->Warning()->text()), S(daypart));
    QDeadlineTimer until(5000);
    while (!Sink.Said(daypart) && !until.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(Sink.Said(daypart)) << S(Sink.Spoken.join(" / "));

    Focus(w->EdPreset());
    Sink.Spoken.clear();
    Type("Morning");
    Tab();
    Type("3");
    Tab();
    Type("1");
    Tab();
    Type("E:\\Lists\\morning.m3u8");
    const QString numbering = TransLang("Gen-Warn-Mod", {"Morning"});
    ASSERT_TRUE(w->Warning()->text().contains(numbering)) << S(w->Warning()->text());
    EXPECT_EQ(Sink.Spoken.count(numbering), 1) << S(Sink.Spoken.join(" / "));
    EXPECT_EQ(Sink.Spoken.count(daypart), 0) << S(Sink.Spoken.join(" / "));
}

TEST_F(GenWizForm, RowsAddedStoredAndDeletedByKeys) {
    auto w = Open(QString());
    EXPECT_TRUE(w->RbSave()->isChecked());
    EXPECT_EQ(S(w->Preview()->text()), S(Gen + " -preset="));
    EXPECT_FALSE(w->BtnDel()->isEnabled());

    // The first row typed field by field, Tab between them.
    Focus(w->EdPreset());
    EXPECT_EQ(S(Said().value(0)), S(Tr("Gen-Preset-Hnt") + TrBool(false, "FEnt-Ctrl-Text", {""})));
    Type("Morning");
    Tab();
    EXPECT_EQ(Focused(), w->EdCount());
    Type("3x"); // the letter is refused
    Tab();
    Type("1");
    Tab();
    Type("E:\\Lists\\morning.m3u8");
    EXPECT_EQ(S(w->Preview()->text()), S(Gen + " -preset=Morning -n=3 -s=1 -out=E:\\Lists\\morning.m3u8"));
    EXPECT_EQ(S(w->Warning()->text()), S(TransLang("Gen-Warn-Mod", {"Morning"}) + " " + Tr("Gen-Warn-Daypart")));
    // Not stored yet: the list still shows the empty row.
    EXPECT_EQ(Cells(*w, 0), (QStringList{"", "1", "0", ""}));

    // Store: the question about the placeholder, Yes.
    Dialogs.Answers = {mrYes};
    Said();
    Press(w->BtnUpd());
    ASSERT_EQ(Dialogs.Questions.size(), 1);
    const QString q = TransLang("Gen-Mod-Row-Qry", {3});
    EXPECT_EQ(S(Dialogs.Questions[0].Text), S(q));
    EXPECT_EQ(Dialogs.Questions[0].Type, mtWarning);
    EXPECT_EQ(S(w->EdOut()->text()), "E:\\Lists\\morning_%n.m3u8");
    EXPECT_EQ(Cells(*w, 0), (QStringList{"Morning", "3", "1", "E:\\Lists\\morning_%n.m3u8"}));
    // Asked aloud first, then the new name and the store, then the stored row.
    EXPECT_EQ(Said(), (QStringList{q, TransLang("Gen-Mod-Row-Added-Msg", {"E:\\Lists\\morning_%n.m3u8"}),
                                   TransLang("Gen-Upd-Msg", {"Morning"}),
                                   TransLang("Gen-Sel-Msg", {"Morning", "3", "1", "E:\\Lists\\morning_%n.m3u8"})}));
    EXPECT_EQ(S(w->Warning()->text()), S(Tr("Gen-Warn-Daypart")));

    // Add: a new empty row, the focus in the preset box.
    Press(w->BtnAdd());
    ASSERT_EQ(w->List()->topLevelItemCount(), 2);
    EXPECT_EQ(w->List()->currentItem(), w->List()->topLevelItem(1));
    EXPECT_TRUE(Sink.Said(Tr("Gen-Add-Msg")));
    EXPECT_EQ(Focused(), w->EdPreset());
    EXPECT_TRUE(w->BtnDel()->isEnabled());
    // A preset with a blank, chosen from the box by keys.
    QTest::keyClick(Focused(), Qt::Key_Down);
    QTest::keyClick(Focused(), Qt::Key_Down);
    QTest::keyClick(Focused(), Qt::Key_Down);
    EXPECT_EQ(S(w->EdPreset()->currentText()), "Night Mix");
    Press(w->BtnUpd());
    EXPECT_EQ(Cells(*w, 1), (QStringList{"Night Mix", "1", "0", ""}));
    EXPECT_EQ(S(w->Preview()->text()),
              S(Gen + " \"-preset=Morning|Night Mix\" -n=3|1 -s=1|0 -out=E:\\Lists\\morning_%n.m3u8|"));

    // An empty preset is refused, and the focus goes to the box.
    Press(w->BtnAdd());
    Focus(w->BtnUpd());
    Said();
    Press(w->BtnUpd());
    EXPECT_EQ(S(Dialogs.Questions.last().Text), S(Tr("Gen-NoPreset-Spk")));
    EXPECT_TRUE(Sink.Said(Tr("Gen-NoPreset-Spk")));
    EXPECT_EQ(Focused(), w->EdPreset());
    EXPECT_EQ(w->List()->topLevelItemCount(), 3);
    Press(w->BtnDel());
    EXPECT_TRUE(Sink.Said(TransLang("Gen-Del-Msg", {""})));

    // The first row chosen in the list by keys is said; delete it.
    Focus(w->List());
    QTest::keyClick(w->List(), Qt::Key_Home);
    EXPECT_EQ(S(Sink.Spoken.last()), S(TransLang("Gen-Sel-Msg", {"Morning", "3", "1", "E:\\Lists\\morning_%n.m3u8"})));
    EXPECT_EQ(S(w->EdOut()->text()), "E:\\Lists\\morning_%n.m3u8");
    Said();
    Press(w->BtnDel());
    EXPECT_TRUE(Sink.Said(TransLang("Gen-Del-Msg", {"Morning"})));
    ASSERT_EQ(w->List()->topLevelItemCount(), 1);
    EXPECT_EQ(Cells(*w, 0), (QStringList{"Night Mix", "1", "0", ""}));
    EXPECT_EQ(S(w->EdPreset()->currentText()), "Night Mix");
    EXPECT_FALSE(w->BtnDel()->isEnabled());
    EXPECT_EQ(S(w->Preview()->text()), S(Gen + " \"-preset=Night Mix\""));

    // Esc: Cancel, nothing returned.
    Focus(w->List());
    QTest::keyClick(w->List(), Qt::Key_Escape);
    EXPECT_EQ(w->result(), QDialog::Rejected);
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(w->Result().isEmpty());
}

TEST_F(GenWizForm, OkAsksAboutNumberingCancelStaysYesNumbers) {
    auto w = Open(Gen + " -preset=A|B -n=3|2 -s=98|0 -out=a.m3u8|b.m3u8 -starttime=06:00 -startday=1 -x=1");
    ASSERT_EQ(w->List()->topLevelItemCount(), 2);
    EXPECT_EQ(w->CbDay()->currentIndex(), 2);
    EXPECT_EQ(S(w->EdTime()->text()), "06:00");
    // An unsaved edit of the selected row counts for OK.
    Focus(w->EdOut());
    QTest::keyClick(w->EdOut(), Qt::Key_End);
    QTest::keyClick(w->EdOut(), Qt::Key_Backspace);
    EXPECT_EQ(S(w->EdOut()->text()), "a.m3u");

    const QString q = TransLang("Gen-Mod-Qry", {"A"}) + "\r\n\r\n" + Tr("Gen-Mod-Opt-Add") + "\r\n" +
                      Tr("Gen-Mod-Opt-Keep") + "\r\n" + Tr("Gen-Mod-Opt-Back");
    Dialogs.Answers = {mrCancel};
    Said();
    QTest::keyClick(w->EdOut(), Qt::Key_Return);
    ASSERT_EQ(Dialogs.Questions.size(), 1);
    EXPECT_EQ(S(Dialogs.Questions[0].Text), S(q));
    EXPECT_EQ(Dialogs.Questions[0].Buttons, TMsgDlgButtons(mbYes | mbNo | mbCancel));
    EXPECT_EQ(Said(), QStringList{q});
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(Cells(*w, 0), (QStringList{"A", "3", "98", "a.m3u8"}));

    Dialogs.Answers = {mrYes};
    QTest::keyClick(w->EdOut(), Qt::Key_Return);
    EXPECT_EQ(w->result(), QDialog::Accepted);
    // Last numbers 100 and 1: three digits for A, one for B.
    EXPECT_EQ(S(w->Result()), S(Gen + " -preset=A|B -n=3|2 -s=98|0 -out=a_%nnn.m3u|b_%n.m3u8 -starttime=06:00 "
                                      "-startday=1 -x=1"));
    // Said by the opener once the window below has the focus again.
    EXPECT_EQ(w->ClosingSaid(), QStringList{Tr("Gen-Mod-Added-Msg")});
    EXPECT_EQ(Cells(*w, 0), (QStringList{"A", "3", "98", "a_%nnn.m3u"}));
}

TEST_F(GenWizForm, ModeSwitchStartOptionsAndRefusals) {
    auto w = Open(Gen + " -preset=A|B|C -n=2 -out=a_%n.m3u8|b_%n.m3u8|c_%n.m3u8");
    ASSERT_EQ(w->List()->topLevelItemCount(), 3);
    // Up from "save" checks "play": only the first row stays.
    Focus(w->RbSave());
    EXPECT_EQ(S(Said().value(0)), S(Tr("Gen-Mode-Save-Hnt") + TrBool(true, "FEnt-Ctrl-Bool")));
    QTest::keyClick(w->RbSave(), Qt::Key_Up);
    QCoreApplication::processEvents();
    EXPECT_TRUE(w->RbPlay()->isChecked());
    EXPECT_EQ(w->List()->topLevelItemCount(), 1);
    // The button the arrow moved to is said anew, and the change after it
    // (not before, where saying the button anew would cut it off).
    EXPECT_EQ(Said().mid(1), (QStringList{Tr("Gen-Mode-Play-Hnt") + TrBool(true, "FEnt-Ctrl-Bool"),
                                          TrBool(false, "Gen-Mode-Msg")}));
    EXPECT_FALSE(w->EdOut()->isEnabled());
    EXPECT_EQ(S(w->Preview()->text()), "generate A");
    // Back to save: the others stay gone.
    QTest::keyClick(Focused(), Qt::Key_Down);
    QCoreApplication::processEvents();
    EXPECT_TRUE(w->RbSave()->isChecked());
    // The change, then the warning it brings: saved playlists miss their
    // start time and day (played now, nothing was missing).
    EXPECT_EQ(Said().mid(1), (QStringList{TrBool(true, "Gen-Mode-Msg"), Tr("Gen-Warn-Daypart")}));
    EXPECT_EQ(w->List()->topLevelItemCount(), 1);
    EXPECT_TRUE(w->EdOut()->isEnabled());

    // Start time, day "now", a negative shift.
    Focus(w->EdTime());
    Type("06:00:00");
    Tab();
    EXPECT_EQ(Focused(), w->CbDay());
    QTest::keyClick(w->CbDay(), Qt::Key_End);
    EXPECT_EQ(S(w->CbDay()->currentText()), S(Tr("Gen-Day-Now")));
    Tab();
    Type("-1a5");
    EXPECT_EQ(S(w->EdShift()->text()), "-15");
    EXPECT_EQ(S(w->Preview()->text()),
              S(Gen + " -preset=A -n=2 -out=a_%n.m3u8 -starttime=06:00:00 -startday=now -starttimeshift=-15"));
    EXPECT_TRUE(w->Warning()->text().isEmpty());

    // A quote in the output name is refused at store and at OK, the focus on the name.
    Focus(w->EdOut());
    QTest::keyClick(w->EdOut(), Qt::Key_End);
    Type("\"");
    Press(w->BtnUpd());
    const QString bad = TransLang("Gen-BadChar-Spk", {1});
    EXPECT_EQ(S(Dialogs.Questions.last().Text), S(bad));
    EXPECT_EQ(Focused(), w->EdOut());
    Dialogs.Questions.clear();
    QTest::keyClick(w->EdOut(), Qt::Key_Return);
    EXPECT_TRUE(w->isVisible());
    ASSERT_EQ(Dialogs.Questions.size(), 1);
    EXPECT_EQ(S(Dialogs.Questions[0].Text), S(bad));
    EXPECT_EQ(Focused(), w->EdOut());
}

TEST_F(GenWizForm, WhatEachControlSaysAndTheSpeakButton) {
    auto w = Open("generate Morning | -starttime=06:00");
    Focus(w->List());
    EXPECT_EQ(S(Said().value(0)), S(TransLang("Gen-Sel-Play-Msg", {"Morning"})));
    Focus(w->Preview());
    EXPECT_EQ(S(Said().value(0)), S(TransLang("Wiz-Prev-Msg", {"generate Morning | -starttime=06:00"})));
    Focus(w->EdTime());
    EXPECT_EQ(S(Said().value(0)), S(Tr("Gen-Time-Hnt") + TrBool(true, "FEnt-Ctrl-Text", {"06:00"})));
    Focus(w->CbDay());
    EXPECT_EQ(S(Said().value(0)), S(Tr("Gen-Day-Hnt") + TrBool(true, "FEnt-Ctrl-Text", {Tr("Gen-Day-None")})));
    Focus(w->BtnUpd());
    EXPECT_EQ(S(Said().value(0)), S(Tr("Gen-Upd-Hnt")));
    // The speak button: the line (and a warning, none in play mode), also
    // with speech off.
    Press(w->BtnSpeak());
    EXPECT_EQ(Said(), (QStringList{TransLang("Wiz-Prev-Msg", {"generate Morning | -starttime=06:00"})}));
    // Tab walks the window from top to bottom.
    Focus(w->RbPlay());
    QList<QWidget *> walked;
    for (int i = 0; i < 14; ++i) {
        Tab();
        walked << Focused();
    }
    // Play mode: count, start, output and their buttons are skipped.
    EXPECT_EQ(walked, (QList<QWidget *>{w->List(), w->EdPreset(), w->BtnUpd(), w->EdTime(), w->CbDay(),
                                        w->EdShift(), w->Preview(), w->BtnSpeak(), w->BtnOk(), w->BtnCancel(),
                                        w->RbPlay(), w->List(), w->EdPreset(), w->BtnUpd()}));
}

TEST_F(GenWizForm, OutputFolderAndMacros) {
    auto w = Open(Gen + " -preset=A -out=E:\\Old\\a.m3u8");
    QString asked;
    TPickMode mode = pmFile;
    w->Picker = [&](QString &Path, TPickMode Mode, bool MapToDrive, const QString &) {
        asked = Path;
        mode = Mode;
        EXPECT_TRUE(MapToDrive);
        Path = "E:\\Lists";
        return true;
    };
    Press(w->BtnPick());
    EXPECT_EQ(S(asked), "E:\\Old\\a.m3u8");
    EXPECT_EQ(mode, pmDir);
    EXPECT_EQ(S(w->EdOut()->text()), "E:\\Lists\\a.m3u8");
    EXPECT_EQ(Focused(), w->EdOut());
    // Cancel in the picker changes nothing.
    w->Picker = [](QString &, TPickMode, bool, const QString &) { return false; };
    Press(w->BtnPick());
    EXPECT_EQ(S(w->EdOut()->text()), "E:\\Lists\\a.m3u8");

    // The macro menu: the file-name macros only, inserted at the caret.
    Press(w->BtnMac());
    ASSERT_TRUE(w->MacroMenu());
    EXPECT_EQ(w->MacroMenu()->actions().size(), 10);
    w->MacroMenu()->hide();
    w->EdOut()->setCursorPosition(9);
    w->MacroMenu()->actions()[0]->trigger();
    EXPECT_EQ(S(w->EdOut()->text()), "E:\\Lists\\?yyyya.m3u8");
    EXPECT_TRUE(Sink.Said(TransLang("Mac-Ins-Msg", {"?yyyy"})));
    EXPECT_EQ(S(w->Preview()->text()), S(Gen + " -preset=A -out=E:\\Lists\\?yyyya.m3u8"));
}

// The presets are read on a worker: the wizard opens at once with an empty
// box and fills it when they come; typing meanwhile is kept. A playout system
// that does not answer is said so; one that refuses leaves an empty box that
// still takes free text. The guard finds no request on the window's thread.
TEST_F(GenWizForm, PresetBoxFilledFromThePlayoutSystem) {
    TPlayoutSim sim{QString(), QStringLiteral("demo")};
    KV_REQUIRE_SIM(sim);
    sim.Install();
    TCurlTransport shortTimeouts(500, 1500);
    SetHttpTransportForTests(&shortTimeouts);
    auto guard = std::make_unique<TGuardProbe>();
    auto settle = [](TGenWizForm &W) {
        return QTest::qWaitFor([&W] { return !W.PresetsLoading(); }, 10000);
    };
    {
        TGenWizForm w;
        ASSERT_TRUE(settle(w));
        ASSERT_EQ(w.EdPreset()->count(), 3);
        EXPECT_EQ(S(w.EdPreset()->itemText(0)), "Morning");
        EXPECT_EQ(S(w.EdPreset()->itemText(2)), "Night Mix");
        EXPECT_EQ(S(w.EdPreset()->currentText()), "");
        EXPECT_TRUE(Sink.Said(TransLang("Gen-Preset-Loaded-Msg", {3})));
    }
    // Not readable: an empty box, free text still taken.
    sim.Control(QStringLiteral("fail=1"));
    {
        TGenWizForm none;
        ASSERT_TRUE(settle(none));
        EXPECT_EQ(none.EdPreset()->count(), 0);
        EXPECT_TRUE(none.EdPreset()->isEditable());
        EXPECT_TRUE(Sink.Said(Tr("Gen-Preset-Err-Msg")));
    }
    // Silent: loading is said, what was typed stays, and the end is no answer.
    sim.Control(QStringLiteral("stall=100"));
    {
        TGenWizForm stalled;
        stalled.show();
        EXPECT_TRUE(stalled.PresetsLoading());
        EXPECT_TRUE(Sink.Said(Tr("Gen-Preset-Wait-Msg")));
        stalled.EdPreset()->setFocus();
        QTest::keyClicks(stalled.EdPreset(), "Late");
        ASSERT_TRUE(settle(stalled));
        EXPECT_EQ(S(stalled.EdPreset()->currentText()), "Late");
        EXPECT_TRUE(Sink.Said(Tr("Boss-NoAnswer-Msg")));
    }
    // A wizard closed while waiting: its late answer is dropped.
    {
        TGenWizForm closed;
    }
    sim.Control(QStringLiteral("unstall"));
    TGenWizForm again;
    ASSERT_TRUE(settle(again));
    EXPECT_EQ(again.EdPreset()->count(), 3);
    EXPECT_TRUE(guard->Tripped.isEmpty()) << guard->Found();
    guard.reset();
    SetHttpTransportForTests(nullptr);
}

// EditGeneratorCommand: "Gen-Open-Msg" first, the line changed only on OK.
TEST_F(GenWizForm, EditGeneratorCommandOkAndCancel) {
    TPlayoutSim sim{QString(), QStringLiteral("demo")};
    KV_REQUIRE_SIM(sim);
    sim.Install();
    QTimer::singleShot(0, [] {
        if (auto *w = qobject_cast<TGenWizForm *>(QApplication::activeModalWidget()))
            QTest::keyClick(w, Qt::Key_Escape);
    });
    QString line = "generate Morning";
    EXPECT_FALSE(EditGeneratorCommand(line));
    EXPECT_EQ(S(line), "generate Morning");
    EXPECT_EQ(S(Sink.Spoken.value(0)), S(Tr("Gen-Open-Msg")));
    EXPECT_EQ(FocusedControl(), nullptr);

    QTimer::singleShot(0, [] {
        auto *w = qobject_cast<TGenWizForm *>(QApplication::activeModalWidget());
        if (!w)
            return;
        w->EdPreset()->setFocus();
        QTest::keyClick(w->EdPreset(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(w->EdPreset(), "Evening");
        QTest::keyClick(w->EdPreset(), Qt::Key_Return);
    });
    EXPECT_TRUE(EditGeneratorCommand(line));
    EXPECT_EQ(S(line), "generate Evening");
    // The highlight of the wizard's last control is gone with it.
    EXPECT_EQ(FocusedControl(), nullptr);
}

// The command wizard's Generator button opens the wizard on the current line
// (whole-line macros set apart) and takes what OK returns.
TEST_F(GenWizForm, CommandWizardHandsOverAndTakesTheLine) {
    auto cw = std::make_unique<TCmdWizForm>();
    cw->LoadLine("generate Morning ?noeval");
    cw->show();
    QApplication::setActiveWindow(cw.get());
    QCoreApplication::processEvents();
    EXPECT_TRUE(cw->BtnGen()->isEnabled());

    QString opened;
    QTimer::singleShot(0, [&] {
        auto *w = qobject_cast<TGenWizForm *>(QApplication::activeModalWidget());
        if (!w)
            return;
        opened = w->Preview()->text();
        // Save mode, the preset with a blank: its option is quoted.
        w->RbSave()->setFocus();
        QTest::keyClick(w->RbSave(), Qt::Key_Space);
        w->EdPreset()->setFocus();
        QTest::keyClick(w->EdPreset(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(w->EdPreset(), "Night Mix");
        QTest::keyClick(w->EdPreset(), Qt::Key_Return);
    });
    Said();
    QTest::keyClick(cw->BtnGen(), Qt::Key_Space);
    EXPECT_EQ(S(opened), "generate Morning");
    const QString want = Gen + " \"-preset=Night Mix\" ?noeval";
    EXPECT_EQ(S(cw->Preview()->text()), S(want));
    EXPECT_EQ(S(cw->BuildLine()), S(want));
    EXPECT_TRUE(Sink.Said(Tr("Gen-Open-Msg")));
    EXPECT_TRUE(Sink.Said(TransLang("Wiz-Prev-Msg", {want})));

    // Cancel in the generator's wizard changes nothing.
    QTimer::singleShot(0, [] {
        if (auto *w = qobject_cast<TGenWizForm *>(QApplication::activeModalWidget()))
            QTest::keyClick(w, Qt::Key_Escape);
    });
    QTest::keyClick(cw->BtnGen(), Qt::Key_Space);
    EXPECT_EQ(S(cw->BuildLine()), S(want));
    QTest::keyClick(cw->BtnOk(), Qt::Key_Space);
    EXPECT_EQ(S(cw->Result()), S(want));
}

// Every caption, hint and message of the wizard in both languages.
TEST(GenWizTexts, EveryTextExistsInBothLanguages) {
    TProgramDir dir;
    dir.InstallLanguageFiles();
    const QStringList keys = {
        "Gen-Caption", "Gen-Mode-Play-Cap", "Gen-Mode-Play-Hnt", "Gen-Mode-Save-Cap", "Gen-Mode-Save-Hnt",
        "Gen-List-Hnt", "Gen-Col-Preset", "Gen-Col-Count", "Gen-Col-Start", "Gen-Col-Out", "Gen-Preset-Cap",
        "Gen-Preset-Hnt", "Gen-Count-Cap", "Gen-Count-Hnt", "Gen-Start-Cap", "Gen-Start-Hnt", "Gen-Out-Cap",
        "Gen-Out-Hnt", "Gen-Out-Pick-Hnt", "Gen-Add-Cap", "Gen-Add-Hnt", "Gen-Upd-Cap", "Gen-Upd-Hnt",
        "Gen-Del-Cap", "Gen-Del-Hnt", "Gen-Time-Cap", "Gen-Time-Hnt", "Gen-Day-Cap", "Gen-Day-Hnt",
        "Gen-Shift-Cap", "Gen-Shift-Hnt", "Gen-Day-None", "Gen-Day-Now", "Gen-Day-Kept", "Gen-Mode-Msg-0",
        "Gen-Mode-Msg-1", "Gen-Sel-Play-Msg", "Gen-Sel-Msg", "Gen-Warn-Mod", "Gen-Warn-Daypart", "Gen-Add-Msg",
        "Gen-Upd-Msg", "Gen-Del-Msg", "Gen-Last-Spk", "Gen-NoPreset-Spk", "Gen-BadChar-Spk", "Gen-BadChar-Opt-Spk",
        "Gen-Mod-Row-Qry", "Gen-Mod-Row-Added-Msg", "Gen-Mod-Qry", "Gen-Mod-Opt-Add", "Gen-Mod-Opt-Keep",
        "Gen-Mod-Opt-Back", "Gen-Mod-Added-Msg", "Gen-Open-Msg", "Sched-Days-Long"};
    for (const char *lang : {"de", "en"}) {
        ASSERT_TRUE(LoadTransTable(lang)) << lang;
        for (const QString &k : keys)
            EXPECT_TRUE(HasText(k)) << lang << " " << S(k);
    }
    ResetTextsForTests();
}
