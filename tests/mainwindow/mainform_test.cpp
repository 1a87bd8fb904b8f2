// The main window offscreen: its control tree, the on-air fill and header,
// the timer's alarm, focus speech and the player's reports.
#include "backend/backendtypes.h"
#include "core/entrykinds.h"
#include "core/texts/texts.h"
#include "mainwindow/shell/bilder.h"
#include "mainwindow/shell/mainform.h"
#include "mainwindow/shell/mainstate.h"
#include "widgets/paintbox.h"
#include "widgets/panel.h"
#include "widgets/statusbar.h"
#include "mainwindow/shell/streamreports.h"
#include "widgets/trackbar.h"
#include "core/texts/status.h"
#include "platform/inifile.h"
#include "support/testsupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QHash>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTest>
#include <QTabWidget>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {
// Each test builds a real main window, calls its methods or posts events as the program would, and
// reads the result back from the widgets. Much of the state lies outside the window, in variables
// such as OnAirPos, RefreshTicks, PlayState and Recording, so the fixture resets it before the
// form is made. The form's timer is stopped, and tests call Timer1Timer themselves, which makes
// the number of ticks exact. Data goes in through plain playlist and playback structures or posted
// stream reports, and comes out as captions, row images and status text.
class MainFormTest : public ::testing::Test {
protected:
    // The order matters: the state is reset before the constructor runs, so the new form cannot
    // pick up values left by the test before.
    void SetUp() override {
        ResetMainState();
        Form = std::make_unique<TMainForm>();
        // A live timer would tick whenever a test runs the event loop and would change counters
        // and captions between two checks.
        Form->Timer1->stop();
    }
    // Destroys the form here, while Dir and Dialogs still exist.
    void TearDown() override { Form.reset(); }
    QString ParentName(const char *Name) {
        auto *w = Form->findChild<QWidget *>(QLatin1String(Name));
        if (!w || !w->parentWidget())
            return QStringLiteral("<none>");
        return w->parentWidget()->objectName();
    }
    // Lists the pages by object name in tab order. Captions are left out, so the result does not
    // depend on the language.
    QStringList Tabs(QTabWidget *T) {
        QStringList r;
        for (int i = 0; i < T->count(); ++i)
            r << T->widget(i)->objectName();
        return r;
    }
    // Builds a playlist row with the same start time throughout; rows differ by file, index, cast
    // title and type. Index is text, as in the playlist data, so a test can pass one that is no
    // number.
    TPlayEntry Entry(const QString &File, const QString &Index, const QString &Cast = QString(),
                     const QString &Type = QString()) {
        TPlayEntry e;
        e.FileName = File;
        e.Index = Index;
        e.CastTitle = Cast;
        e.ItemType = Type;
        e.StartTime = QStringLiteral("12:00:00");
        return e;
    }
    // Members are built in this order and destroyed in reverse, so the directory and the scripted
    // dialogs are in place before SetUp creates the form and outlive it.
    TProgramDir Dir;
    TScriptedDialogs Dialogs;
    std::unique_ptr<TMainForm> Form;
};
} // namespace

// Pins the layout by object name. Renaming, moving or reordering a control, tab or menu item means
// changing the tables here as well.
TEST_F(MainFormTest, ControlTreeNestingAndOrder) {
    // Pairs of child and expected direct parent. A panel put between the two breaks the pair even
    // if the window looks the same.
    const char *const parents[][2] = {
        {"PnlTopClock", "PnlTop"},     {"PnlTopTitles", "PnlTop"},      {"PnlTopSpeak", "PnlTop"},
        {"PnlTopPrev", "PnlTopTitles"}, {"PnlTopCurr", "PnlTopTitles"}, {"PnlTopNext", "PnlTopTitles"},
        {"LblTopPrev", "PnlTopPrev"},  {"PnlTopCurTop", "PnlTopCurr"},  {"LblTopCurr", "PnlTopCurr"},
        {"PnlTopCurDur", "PnlTopCurTop"}, {"TrackProg", "PnlTopCurTop"}, {"LblTopNext", "PnlTopNext"},
        {"PnlLeft", "PnlMid"},         {"Splitter1", "PnlMid"},         {"PageCtrlSrc", "PnlMid"},
        {"ProgressBar1", "PnlMid"},    {"PageCtrlLeft", "PnlLeft"},     {"PnlTags", "PnlLeft"},
        {"PnlPlay", "TabPlay"},        {"PlayList", "TabPlay"},         {"PnlFTP", "TabFTP"},
        {"ListFTP", "TabFTP"},         {"PnlPreset", "TabPreset"},      {"PreTree", "TabPreset"},
        {"PnlOnAir", "TabOnAirPL"},    {"ChkBossLocal", "PnlOnAir"},    {"OnAirList", "TabOnAirPL"},
        {"PnlSearch", "TabSong"},      {"EdSongSearch", "PnlSearch"},   {"RBSongSearchDBAllFn", "GBSongSearchOpts"},
        {"PnlRec", "TabVT"},           {"bRecord", "PnlRec"},           {"ProgressBarVT", "PnlRec"},
        {"stStatus", "PnlRec"},        {"ListBoss", "TabBoss"},         {"LblPlayerTag", "PnlBot"},
        {"TrackPlayPos", "PnlBot"},    {"BitBtnLive", "PnlBot"},
    };
    for (const auto &p : parents)
        EXPECT_EQ(ParentName(p[0]), QLatin1String(p[1])) << p[0];
    EXPECT_EQ(Tabs(Form->PageCtrlLeft), (QStringList{"TabPlay", "TabFTP", "TabPreset", "TabOnAirPL"}));
    EXPECT_EQ(Tabs(Form->PageCtrlSrc), (QStringList{"TabSong", "TabVT", "TabJingle", "TabDrop", "TabOpener",
                                                    "TabPromo", "TabCont", "TabBoss"}));
    EXPECT_EQ(Form->PageCtrlLeft->tabText(3), QStringLiteral("OnAir"));
    EXPECT_EQ(Form->PageCtrlSrc->tabText(6), QStringLiteral("Beiträge"));

    // Columns, sizes and fixed rows.
    EXPECT_EQ(Form->OnAirList->columnCount(), 6); // the cue mark adds the sixth
    EXPECT_EQ(Form->OnAirList->headerItem()->text(4), QStringLiteral("#"));
    EXPECT_EQ(Form->OnAirList->columnWidth(3), 65);
    EXPECT_EQ(Form->StatusBar1->PanelCount(), 2);
    EXPECT_EQ(Form->StatusBar1->PanelText(1), QStringLiteral("-"));
    EXPECT_EQ(Form->PnlTop->height(), 55);
    // Stops the test on a wrong count, since rows 0 and 9 are dereferenced below.
    ASSERT_EQ(Form->ListBoss->topLevelItemCount(), 10);
    EXPECT_EQ(Form->ListBoss->topLevelItem(0)->text(0), QStringLiteral("Stop"));
    EXPECT_EQ(RowImage(Form->ListBoss->topLevelItem(0)), 44);
    EXPECT_EQ(Form->ListBoss->topLevelItem(9)->text(1), QStringLiteral("Broadcasting ausschalten"));
    EXPECT_EQ(RowImage(Form->ListBoss->topLevelItem(9)), 95);

    // Pop-up menus: items in order with separators.
    QStringList onAir;
    // Separators become "-", so the comparison covers the grouping of the items as well as their
    // order.
    for (QAction *a : Form->PopOnAir->actions())
        onAir << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
    EXPECT_EQ(onAir, (QStringList{"PLUp1", "PLDown1", "PLPlay1", "CueMarkMenuItem", "-", "PLEditComm1", "PLInsComm1",
                                  "PLDel1", "-", "PLStart1", "PLFTPJmp1", "-", "PLStopOL1", "PLFTPNav1"}));
    EXPECT_EQ(Form->PopAdmin->actions().size(), 8); // five admin tools, three location items
    EXPECT_EQ(Form->PopFTP->actions().size(), 27);
    EXPECT_FALSE(Form->Action(QStringLiteral("TrkAddNext1"))->isVisible());
    EXPECT_FALSE(Form->Action(QStringLiteral("TagsTrimVT1"))->isEnabled());
    // The action carries the name of its handler as a dynamic property, which lets the test check
    // the wiring without running the command.
    EXPECT_EQ(Form->Action(QStringLiteral("PLStart1"))->property("handler").toString(), QStringLiteral("PLStart1Execute"));

    // The settings item with F10 sits in the program menu: the menu shows the
    // key once, beside the caption, and the item has a hint of its own.
    auto *settings = Form->findChild<QAction *>(QStringLiteral("SysMenuSettings"));
    ASSERT_NE(settings, nullptr);
    EXPECT_FALSE(settings->text().contains(QStringLiteral("F10")));
    EXPECT_EQ(settings->shortcut(), QKeySequence(Qt::Key_F10));
    EXPECT_EQ(settings->toolTip(), Tr(QStringLiteral("Menu-Main-Set-Hint")));
    EXPECT_EQ(settings->text(), Tr(QStringLiteral("Menu-Main-Set-Capt")));
}

TEST_F(MainFormTest, VisibilityRulesOfTheOnAirParts) {
    // Without playout settings (the default profile) the on-air tab and the header stay hidden.
    EXPECT_FALSE(Form->PageCtrlLeft->isTabVisible(Form->PageCtrlLeft->indexOf(Form->TabOnAirPL)));
    EXPECT_FALSE(Form->PnlTopVisible());
    // The window is not shown in this test, so isVisible() would be false for any control.
    // isHidden() tells whether the control itself was hidden.
    EXPECT_TRUE(Form->PnlTags->isHidden());
    EXPECT_TRUE(Form->PnlSearch->isHidden());
    EXPECT_TRUE(Form->ChkBossLocal->isHidden());
    // "BossTab" off hides the commands tab, and with it the on-air tab and the header.
    Form->SetTabBossVisible(false);
    EXPECT_FALSE(Form->PageCtrlSrc->isTabVisible(Form->PageCtrlSrc->indexOf(Form->TabBoss)));
    // The setters work separately from the commands tab: the header comes back here although
    // TabBoss is still hidden.
    Form->SetTabOnAirPLVisible(true);
    Form->SetPnlTopVisible(true);
    EXPECT_FALSE(Form->PnlTop->isHidden());
    // With the header hidden the timer neither refreshes nor ticks the clock.
    Form->SetPnlTopVisible(false);
    // From zero, one tick must leave the counter at zero, queue no refresh and keep the clock at
    // its initial caption.
    RefreshTicks = 0;
    Form->Timer1Timer();
    EXPECT_EQ(RefreshTicks, 0);
    EXPECT_EQ(Form->PendingRefreshes(), 0);
    EXPECT_EQ(Form->PnlTopClock->Caption(), QStringLiteral("00:00:00"));
}

// One fill covers the row rules side by side. OnAirPos is 2, so the row with index "2" gets the
// playing mark, while the others get their image from their index, title, type or file name.
TEST_F(MainFormTest, FillShowsPlainTextAndSurvivesABadIndex) {
    StationID = QStringLiteral("Kalvora");
    OnAirPos = 2;
    TPlaylistData d;
    d.Name = QStringLiteral("<b>main</b>.m3u8");
    // Row by row: a title with markup, the playing row, an index that is no number, a title
    // holding the station ID in other letter case, a schedule entry and a command.
    d.Entries = {Entry(QStringLiteral("D:\\Music\\a.mp3"), QStringLiteral("1"), QStringLiteral("<i>A</i>")),
                 Entry(QStringLiteral("D:\\Music\\b.mp3"), QStringLiteral("2")),
                 Entry(QStringLiteral("D:\\Music\\c.mp3"), QStringLiteral("x3")),
                 Entry(QStringLiteral("D:\\Jingles\\id.mp3"), QStringLiteral("4"), QStringLiteral("kalvora ID")),
                 Entry(QStringLiteral("D:\\Music\\s.mp3"), QStringLiteral("5"), {}, QStringLiteral("SCHEDULE")),
                 Entry(QStringLiteral("stop.command"), QStringLiteral("6"))};
    Form->OnAir_FillList(Form->OnAirList, d, false);
    QTreeWidget *l = Form->OnAirList;
    ASSERT_EQ(l->topLevelItemCount(), 6); // the bad index ends nothing
    EXPECT_EQ(Form->PnlOnAir->Caption(), d.Name);
    // Plain text format keeps a name like "<b>main</b>.m3u8" from being rendered as bold text; the
    // tags stay readable.
    EXPECT_EQ(Form->PnlOnAir->textFormat(), Qt::PlainText);
    EXPECT_EQ(l->topLevelItem(0)->text(0), QStringLiteral("a.mp3"));
    // The path is cut after its last backslash: "D:\Music\a.mp3" gives "a.mp3" in column 0 and
    // "D:\Music\", with the backslash, in column 1.
    EXPECT_EQ(l->topLevelItem(0)->text(1), QStringLiteral("D:\\Music\\"));
    EXPECT_EQ(l->topLevelItem(0)->text(2), QStringLiteral("<i>A</i>"));
    EXPECT_EQ(RowImage(l->topLevelItem(1)), ImgPlaying);
    // "x3" cannot be compared with position 2, so the row keeps the plain song image and the rows
    // after it are still added.
    EXPECT_EQ(RowImage(l->topLevelItem(2)), ImgSong);
    EXPECT_EQ(RowImage(l->topLevelItem(3)), ImgJingle);
    // A SCHEDULE entry gets the played image although its index 5 lies after position 2; its type
    // decides here.
    EXPECT_EQ(RowImage(l->topLevelItem(4)), ImgPlayed);
    EXPECT_EQ(l->topLevelItem(5)->text(0), QStringLiteral("stop.command"));
    // A command has no folder, so the path column stays empty.
    EXPECT_EQ(l->topLevelItem(5)->text(1), QString());
    EXPECT_EQ(RowImage(l->topLevelItem(5)), EntryImageIndex(ekCommand));
    EXPECT_EQ(l->topLevelItem(5)->text(4), QStringLiteral("6"));

    // The selected row is found again by its caption after the next fill.
    l->topLevelItem(2)->setSelected(true);
    Form->OnAir_FillList(l, d, false);
    // Exactly one row may be selected: the fill must restore the selection without adding to it,
    // and first() below needs an item.
    ASSERT_EQ(l->selectedItems().size(), 1);
    EXPECT_EQ(l->selectedItems().first()->text(0), QStringLiteral("c.mp3"));

    // An empty answer clears the list and shows the name.
    TPlaylistData empty;
    empty.Name = QStringLiteral("leer");
    Form->OnAir_FillList(l, empty, false);
    EXPECT_EQ(l->topLevelItemCount(), 0);
    EXPECT_EQ(Form->PnlOnAir->Caption(), QStringLiteral("leer"));
}

// Starts with row 1 on air and feeds in an answer that says row 2, then follows its fields into
// the header labels, the shared variables and the row images.
TEST_F(MainFormTest, PlaybackAnswerUpdatesHeaderAndMarksPlayedRows) {
    OnAirPos = 1;
    TPlaylistData d;
    d.Name = QStringLiteral("main");
    d.Entries = {Entry(QStringLiteral("D:\\M\\a.mp3"), QStringLiteral("1")), Entry(QStringLiteral("D:\\M\\b.mp3"), QStringLiteral("2")),
                 Entry(QStringLiteral("D:\\M\\c.mp3"), QStringLiteral("3"))};
    Form->OnAir_FillList(Form->OnAirList, d, false);

    TPlaybackData p;
    p.Prev.CastTitle = QStringLiteral("Before <b>it</b>");
    // This cast title is not shown: the header takes artist and title instead and reads "A - B".
    p.Curr.CastTitle = QStringLiteral("befehlslisten -");
    p.Curr.Artist = QStringLiteral("A");
    p.Curr.Title = QStringLiteral("B");
    p.Curr.FileName = QStringLiteral("D:\\M\\b.mp3");
    p.Curr.HasDuration = true;
    p.Curr.Duration = QStringLiteral("3:25");
    p.Curr.HasIntro = true;
    p.Curr.Intro = QStringLiteral("12.5");
    p.Curr.HasOutro = true;
    p.Curr.Outro = QStringLiteral("8.2");
    // Next has neither cast title nor artist and title, so its label falls back to the file name
    // without the folder.
    p.Next.FileName = QStringLiteral("D:\\M\\c.mp3");
    p.Len = QStringLiteral("180000");
    p.Pos = QStringLiteral("10000");
    p.PlaylistPos = QStringLiteral("2");
    p.State = QStringLiteral("play");
    Form->OnAir_ShowPlaybackInfo(p, false);

    EXPECT_EQ(Form->LblTopPrev->text(), QStringLiteral("Before <b>it</b>"));
    EXPECT_EQ(Form->LblTopPrev->textFormat(), Qt::PlainText);
    EXPECT_EQ(Form->LblTopCurr->text(), QStringLiteral("A - B"));
    EXPECT_EQ(Form->LblTopNext->text(), QStringLiteral("c.mp3"));
    EXPECT_EQ(CurFileName, QStringLiteral("b.mp3"));
    // "3:25" is minutes and seconds: 3 * 60 + 25 = 205 seconds.
    EXPECT_EQ(CurDuration, 205);
    // Intro and outro arrive as decimal seconds and are kept in milliseconds: "12.5" becomes 12500
    // and "8.2" becomes 8200. Durations stay in seconds, so the units must not be mixed.
    EXPECT_EQ(CurIntroMs, 12500);
    EXPECT_EQ(CurOutroMs, 8200);
    EXPECT_EQ(Form->TrackProg->maximum(), 180000);
    EXPECT_EQ(OnAirPos, 2);
    EXPECT_EQ(PlayState, QStringLiteral("play"));
    // The wait until the next refresh is worked out from length, position and outro of this same
    // answer, so the test calls the same function with those numbers.
    EXPECT_EQ(RefreshTicks, NextRefreshTicks(180000, 10000, 8200, 0));
    EXPECT_EQ(Form->PendingRefreshes(), 0); // same file at row 2: no re-read
    // With the position now 2, the row before it turns to played, row 2 to playing, and the row
    // after it stays a song.
    EXPECT_EQ(RowImage(Form->OnAirList->topLevelItem(0)), ImgPlayed);
    EXPECT_EQ(RowImage(Form->OnAirList->topLevelItem(1)), ImgPlaying);
    EXPECT_EQ(RowImage(Form->OnAirList->topLevelItem(2)), ImgSong);

    // A break follows when no next title is known.
    p.Next = TPlaybackTrack();
    p.BreakKnown = true;
    Form->OnAir_ShowPlaybackInfo(p, false);
    // The wording comes from the language texts, so the test asks just for some text.
    EXPECT_FALSE(Form->LblTopNext->text().isEmpty());
}

TEST_F(MainFormTest, TimerSoundsTheAlarmOncePerTitleAndNotWhileRecording) {
    Form->SetTabOnAirPLVisible(true);
    Form->SetPnlTopVisible(true);
    // Replaces the sound with nothing; the alarm is still counted in AlarmCount.
    Form->OnMakeNoise = [] {};
    BossAlarm = QStringLiteral("jingle");
    // The alarm word "jingle" matches this name in spite of the capital letter.
    CurFileName = QStringLiteral("Jingle_Top.mp3");
    OnAirPos = 1;
    PlayState = QStringLiteral("play");
    Form->TrackProg->setMaximum(20000);
    Form->TrackProg->setValue(15000);
    // 150 is far above the 40 ticks of the loop, so the run is about the alarm and not about a
    // refresh.
    RefreshTicks = 150;
    for (int i = 0; i < 40; ++i) // 15.0 s .. 19.0 s: passes the point at 17.0 s
        Form->Timer1Timer();
    // About 20 ticks follow after the point at 17.0 s, so a count of 1 also shows that the alarm
    // does not repeat.
    EXPECT_EQ(Form->AlarmCount, 1);
    EXPECT_TRUE(Form->PnlTopCurDur->Caption().startsWith(QLatin1Char('-'))); // red zone: seconds to the end
    EXPECT_EQ(Form->StatusBar1->PanelText(1).right(3), QStringLiteral(" 10")); // shortcut before the change

    // Not while recording, and not for other files.
    Form->AlarmCount = 0;
    CurFileName = QStringLiteral("song.mp3");
    // 30 ticks lead from 15.0 s to 18.0 s, again past the point at 17.0 s. Silence is thus due to
    // the file name and not to the position.
    Form->TrackProg->setValue(15000);
    for (int i = 0; i < 30; ++i)
        Form->Timer1Timer();
    EXPECT_EQ(Form->AlarmCount, 0);
    BossAlarm = QStringLiteral("*");
    Recording = true;
    OnAirPos = 2;
    Form->TrackProg->setValue(15000);
    RefreshTicks = 150;
    for (int i = 0; i < 30; ++i)
        Form->Timer1Timer();
    EXPECT_EQ(Form->AlarmCount, 0);
    // Recording lies outside the fixture, so it is cleared before the form is torn down.
    Recording = false;
}

TEST_F(MainFormTest, StyleToggleAndClock) {
    const QString before = Form->StyleName();
    Form->PnlTopClockDblClick();
    EXPECT_NE(Form->StyleName(), before);
    // The panel colour follows the style, so the expected value is chosen by the style now active.
    // The test therefore holds whichever of the two the form starts with.
    EXPECT_EQ(Form->PnlOnAir->Color(), Form->StyleName() == QLatin1String("Windows10") ? QColor(0xF0, 0x80, 0x80)
                                                                                      : QColor(0x80, 0, 0));
    Form->PnlTopClockDblClick();
    EXPECT_EQ(Form->StyleName(), before);
}

// Reports are posted, not called: nothing reaches the panel until the event loop runs, hence
// processEvents() before the checks.
TEST_F(MainFormTest, StreamReportsReachThePlayerPanel) {
    PostStreamReport(srBuffering, 42);
    QCoreApplication::processEvents();
    EXPECT_EQ(Form->LblPlayerTag->text(), TransLang(QStringLiteral("Play-Strm-Buf-Msg"), {42}));
    PostStreamReport(srTitle, 0, QByteArray("Über <b>uns</b>"));
    QCoreApplication::processEvents();
    EXPECT_EQ(Form->LblPlayerTag->text(), QStringLiteral("Über <b>uns</b>"));
    EXPECT_EQ(Form->LblPlayerTag->textFormat(), Qt::PlainText);
    // A report of kind 5 must leave the title line alone.
    PostStreamReport(5, 0, QByteArray("ignored"));
    QCoreApplication::processEvents();
    EXPECT_EQ(Form->LblPlayerTag->text(), QStringLiteral("Über <b>uns</b>"));
    // A stream that ended by itself is no error: no box.
    PostStreamReport(srFailed, 0);
    QCoreApplication::processEvents();
    // The second pass gives a box opened by a later event the chance to appear, so that finding
    // none means something.
    QCoreApplication::processEvents();
    EXPECT_EQ(Form->LblPlayerTag->text(), Tr(QStringLiteral("Play-Strm-Idle-Msg")));
    EXPECT_EQ(Dialogs.Questions.size(), 0);
    // A failed connection opens the error box with its code.
    PostStreamReport(srFailed, 3, QByteArray("connection refused"));
    // The box may need more than one pass of the event loop. The loop ends as soon as it is there
    // and gives up after five passes, so a missing box fails the test instead of hanging it.
    for (int i = 0; i < 5 && Dialogs.Questions.isEmpty(); ++i)
        QCoreApplication::processEvents();
    ASSERT_EQ(Dialogs.Questions.size(), 1);
    EXPECT_EQ(Dialogs.Questions.first().Text,
              TransLang(QStringLiteral("Play-Strm-Err-Why-Msg"), {QStringLiteral("connection refused"), 3}));
    // The station's name stands on the title line until a title comes; the
    // bit rate follows the server's answer.
    PostStreamReport(srConnecting, 0);
    PostStreamReport(srHeader, 0, QByteArray("ICY 200 OK"));
    PostStreamReport(srName, 0, QByteArray("Radio Eins"));
    PostStreamReport(srBitRate, 0, QByteArray("bitrate: 128"));
    QCoreApplication::processEvents();
    EXPECT_EQ(Form->LblPlayerTag->text(), QStringLiteral("Radio Eins"));
    // The status label joins the server's answer and the bit rate with a comma; the bit rate does
    // not overwrite the answer.
    EXPECT_EQ(Form->stStatus->text(), QStringLiteral("ICY 200 OK, bitrate: 128"));
    PostStreamReport(srTitle, 0, QByteArray("A - B"));
    // A name arriving after a title must not replace it, so the line stays "A - B".
    PostStreamReport(srName, 0, QByteArray("Radio Zwei"));
    QCoreApplication::processEvents();
    EXPECT_EQ(Form->LblPlayerTag->text(), QStringLiteral("A - B"));
}

TEST_F(MainFormTest, FocusSpeechDescribesTheOnAirRow) {
    // With the program's own texts, as a user hears them.
    Form.reset();
    Dir.InstallLanguageFiles();
    Form = std::make_unique<TMainForm>();
    // The new form has a timer of its own, which SetUp did not stop.
    Form->Timer1->stop();
    TPlaylistData d;
    OnAirPos = 1;
    d.Entries = {Entry(QStringLiteral("D:\\M\\a.mp3"), QStringLiteral("1"))};
    Form->OnAir_FillList(Form->OnAirList, d, false);
    Form->OnAirList->topLevelItem(0)->setSelected(true);
    // Called directly, since this window is not shown and cannot take real keyboard focus.
    Form->FieldEnter(Form->OnAirList);
    EXPECT_TRUE(Form->StatusBar1->PanelText(0).contains(QStringLiteral("a.mp3")))
        << Form->StatusBar1->PanelText(0).toStdString();
    // A running search keeps focus changes silent but shown.
    SearchRunning = true;
    // Puts a known text in the status line first, so the check below can pass only if the focus
    // change replaced it.
    StatusNew(QStringLiteral("before"));
    Form->EdSongSearch->setToolTip(QStringLiteral("Suche "));
    Form->FieldEnter(Form->EdSongSearch);
    EXPECT_TRUE(Form->StatusBar1->PanelText(0).startsWith(QStringLiteral("Suche ")));
    SearchRunning = false;
}

// A box taking the focus from a list is no exit of the list: the list's tab
// is not announced over the question, which stays in the status line.
TEST_F(MainFormTest, AQuestionBoxTakingTheFocusKeepsItsText) {
    Form->show();
    Form->activateWindow();
    // Real focus changes need an active window; without one the rest of the test would prove
    // nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    // A list on a page that is not in front cannot take the focus, so its tab is selected first.
    Form->PageCtrlLeft->setCurrentWidget(Form->TabOnAirPL);
    Form->OnAirList->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Form->OnAirList->hasFocus(); }, 5000));
    // The question is put in the status line before the box opens. When the box then takes the
    // focus, the list's exit must not write over it.
    StatusNew(QStringLiteral("Eintrag löschen?"));
    QMessageBox box(QMessageBox::Warning, QString(), QStringLiteral("Eintrag löschen?"),
                    QMessageBox::Yes | QMessageBox::No, Form.get());
    box.setWindowModality(Qt::ApplicationModal);
    // show() returns at once, where exec() would block here until an answer. The modality is
    // therefore set by hand.
    box.show();
    box.activateWindow();
    // The focus lands on a child of the box, such as a button, so its window is compared and not
    // the widget itself. The null check covers the moment when nothing has the focus.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() && QApplication::focusWidget()->window() == &box; },
                                5000));
    // Lets focus handling that was queued run before the check, so a late announcement would be
    // caught.
    QCoreApplication::processEvents();
    EXPECT_EQ(Form->StatusBar1->PanelText(0), QStringLiteral("Eintrag löschen?"));
    box.close();
    Form->activateWindow();
    Form->ListSong->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Form->ListSong->hasFocus(); }, 5000));
    // Back in the window, the field that was left exits and the new one enters.
    EXPECT_NE(Form->StatusBar1->PanelText(0), QStringLiteral("Eintrag löschen?"));
}

TEST_F(MainFormTest, RecordLevelMeter) {
    // At a width of 100 pixels, an x coordinate below reads as a percentage of the scale.
    Form->ProgressBarVT->resize(100, 21);
    Form->DrawRecordLevel(0, false);
    EXPECT_EQ(Form->ProgressBarVT->Canvas().pixelColor(5, 5), QColor(0x20, 0x20, 0x20));
    // Two 16-bit levels share one 32-bit value, one in the low word and one in the high word;
    // 32768 in both gives 0x80008000. The u suffix matters, since this shift would overflow a
    // signed int.
    Form->DrawRecordLevel(32768u | (32768u << 16), true); // full scale both sides
    const QImage &img = Form->ProgressBarVT->Canvas();
    // The bar changes colour along its length: green at 10, yellow at 80, red at 95. The rows y =
    // 5 and y = 15 lie in the upper and lower half of the meter.
    EXPECT_EQ(img.pixelColor(10, 5), QColor(0x00, 0xAA, 0x00));
    EXPECT_EQ(img.pixelColor(80, 5), QColor(0xCC, 0xCC, 0x00));
    EXPECT_EQ(img.pixelColor(95, 15), QColor(0xCC, 0x00, 0x00));
    EXPECT_EQ(img.pixelColor(99, 5), QColor(Qt::white)); // peak mark at the right edge
}

// Without a language file the admin items keep the layout's own texts: they
// say what each tool does, word for word as the German language file, and
// the English file names the same tools.
TEST_F(MainFormTest, TheAdminItemsSayWhatTheToolsDoAlsoWithoutALanguageFile) {
    // Reads the "Adm-" lines of a language file into a map from key to text. The value is
    // everything after the first "=", so a text may contain further equals signs.
    auto texts = [](const QString &Lang) {
        QHash<QString, QString> r;
        QFile f(QStringLiteral(KV_TEST_SOURCE_DIR "/data/Language/") + Lang + QStringLiteral(".txt"));
        // EXPECT and not ASSERT, because the lambda returns a value and ASSERT needs a void
        // function. A file that does not open leaves the map empty, and the key check further down
        // then stops the test.
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << Lang.toStdString();
        for (const QString &line : QString::fromUtf8(f.readAll()).split(QRegularExpression(QStringLiteral("\r?\n"))))
            if (line.startsWith(QLatin1String("Adm-")) && line.contains(QLatin1Char('=')))
                r.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1));
        return r;
    };
    const QHash<QString, QString> de = texts(QStringLiteral("de")), en = texts(QStringLiteral("en"));
    // Pairs each action with the stem of its keys: "Adm-Orph" leads to "Adm-Orph-Cap" for the
    // caption and "Adm-Orph-Hnt" for the hint.
    const struct {
        const char *Action, *Key;
    } items[] = {{"AdmFuncFillTags1", "Adm-FillTags"},
                 {"AdmFuncGranTags1", "Adm-GranTags"},
                 {"AdmFuncOrphan1", "Adm-Orph"},
                 {"AdmFuncOrphDel1", "Adm-OrphDel"},
                 {"AdmFuncOrphBack1", "Adm-OrphBack"}};
    for (const auto &i : items) {
        SCOPED_TRACE(i.Action);
        QAction *a = Form->Action(QLatin1String(i.Action));
        ASSERT_NE(a, nullptr);
        const QString cap = QLatin1String(i.Key) + QStringLiteral("-Cap"), hint = QLatin1String(i.Key) + QStringLiteral("-Hnt");
        // value() returns an empty string for a missing key, which would match an item without
        // text, so the keys must be there first.
        ASSERT_TRUE(de.contains(cap) && de.contains(hint));
        EXPECT_EQ(a->text().toStdString(), de.value(cap).toStdString());
        EXPECT_EQ(a->statusTip().toStdString(), de.value(hint).toStdString());
        // An empty result stands for a missing key as well as for a blank text, so one check
        // covers both.
        EXPECT_FALSE(en.value(cap).isEmpty());
        EXPECT_FALSE(en.value(hint).isEmpty());
    }
    // The granular fill completes tags from the local files (no year lookup);
    // the restore makes marked, not deleted, tracks valid again.
    EXPECT_TRUE(de.value(QStringLiteral("Adm-GranTags-Cap")).contains(QStringLiteral("lokalen Dateien")));
    EXPECT_TRUE(en.value(QStringLiteral("Adm-GranTags-Cap")).contains(QStringLiteral("local files")));
    EXPECT_TRUE(de.value(QStringLiteral("Adm-OrphBack-Hnt")).contains(QStringLiteral("nicht gelöschten")));
    EXPECT_TRUE(en.value(QStringLiteral("Adm-OrphBack-Hnt")).contains(QStringLiteral("not deleted")));
}
