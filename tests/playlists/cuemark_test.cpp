// The cue mark in the window against the playout simulator (its rules:
// tests/mainwindow/cuemarkrules_test.cpp).
#include "../commands/recordingsink.h"
#include "backend/backendintf.h"
#include "backend/backendtypes.h"
#include "backend/radiobossbackend.h"
#include "core/texts/status.h"
#include "fixture.h"
#include "mainwindow/playlists/playlistentries.h"
#include "mainwindow/onair/rules/cuemark.h"
#include "mainwindow/shell/mainstate.h"
#include "pads/padservices.h"

#include <QAction>
#include <QDropEvent>
#include <QMenu>
#include <QTest>

using CueMarkWindowTest = PlaylistFormTest;

TEST_F(CueMarkWindowTest, InstalledColumnAndMenuItem) {
    EXPECT_EQ(Form->CueColumnIndex(), 5);
    EXPECT_EQ(Form->OnAirList->headerItem()->text(5), QStringLiteral("Vorgemerkt"));
    ASSERT_NE(Form->CueMarkMenuItem, nullptr);
    EXPECT_EQ(Form->PopOnAir->actions().indexOf(Form->CueMarkMenuItem), 3);
    Form->InstallCueMark(); // a second call does nothing
    EXPECT_EQ(Form->OnAirList->columnCount(), 6);
}

TEST_F(CueMarkWindowTest, MarkFollowsRefreshesAndStartsWithItsPosition) {
    KV_REQUIRE_SIM_STARTED(StartSim());
    ReadOnAir();
    QTreeWidget *l = Form->OnAirList;
    ASSERT_EQ(l->topLevelItemCount(), 7);
    ASSERT_EQ(OnAirPos, 1);
    // Automatic: the entry after the playing one, shown in the mark column and coloured.
    EXPECT_EQ(l->topLevelItem(1)->text(5), QStringLiteral("Vorgemerkt"));
    EXPECT_EQ(l->topLevelItem(1)->background(0).color(), QColor(45, 45, 115));

    // Ctrl+Alt+Down three times: rows 3, 4, then 6 (row 5 is the stop command).
    EXPECT_FALSE(Form->CueMarkShortCut(Qt::Key_Down, true, false)); // Ctrl not held
    // Pressed as a user does, with the focus in the on-air list.
    Form->show();
    l->setFocus();
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(l, Qt::Key_Down, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(StatusPanelText(), QStringLiteral("6, Quartet Nord - Blue Hour vorgemerkt"));
    EXPECT_EQ(l->topLevelItem(5)->text(5), QStringLiteral("Vorgemerkt"));
    EXPECT_TRUE(l->topLevelItem(1)->text(5).isEmpty());

    // An entry arrives at position 2: the refresh keeps the chosen mark on its title, now row 7.
    ASSERT_TRUE(GetBackend()->Playout()->AddEntry(2, QStringLiteral("D:\\Music\\New.mp3"), QString(), tgMain));
    Form->OnAir_RefreshList(l, false);
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(l->topLevelItemCount(), 8);
    EXPECT_EQ(l->topLevelItem(6)->text(5), QStringLiteral("Vorgemerkt"));
    EXPECT_TRUE(l->topLevelItem(5)->text(5).isEmpty());
    EXPECT_FALSE(Form->CueState().MarkIsAuto);
    TApiMark api;
    api.Stand = 9;
    EXPECT_TRUE(Form->MarkStateForApi(api));
    EXPECT_EQ(api.Backend, QStringLiteral("radioboss"));
    EXPECT_EQ(api.Instance, QStringLiteral("haupt"));
    EXPECT_TRUE(api.OwnChoice);
    EXPECT_EQ(api.Mark.Position, 7);
    EXPECT_EQ(api.Mark.Name, QStringLiteral("Quartet Nord - Blue Hour.flac"));
    EXPECT_EQ(api.Mark.Path, QStringLiteral("D:\\Music\\Jazz\\"));
    EXPECT_EQ(api.Playing.Position, 1);
    EXPECT_EQ(api.Stand, 0);

    // Ctrl+Alt+Enter sends "play" with the entry's position.
    Sim->ClearRequests();
    RefreshTicks = 100;
    QTest::keyClick(l, Qt::Key_Return, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(RefreshTicks, 5);
    EXPECT_FALSE(Form->CueState().MarkedTitle.Active);
    // Sent in the background, as every on-air change.
    ASSERT_TRUE(WaitFor([this] { return Form->Entries()->PendingLive() == 0; }));
    EXPECT_EQ(Commands().filter(QStringLiteral("cmd=")), QStringList{QStringLiteral("cmd=play 7")});

    // The marked title plays now; the next check marks the following title automatically.
    ReadOnAir();
    EXPECT_EQ(OnAirPos, 7);
    EXPECT_EQ(CurFileName, QStringLiteral("Quartet Nord - Blue Hour.flac"));
    EXPECT_TRUE(Form->CueState().MarkIsAuto);
    EXPECT_EQ(l->topLevelItem(7)->text(5), QStringLiteral("Vorgemerkt"));

    // Nothing chosen after the last title: Enter with no mark says so.
    Form->CueState().MarkedTitle.Active = false;
    Form->StartMarked();
    EXPECT_EQ(StatusPanelText(), QStringLiteral("Nichts vorgemerkt"));
}

TEST_F(CueMarkWindowTest, MenuPicksOnlyTitlesAndAVanishedMarkIsSaid) {
    KV_REQUIRE_SIM_STARTED(StartSim());
    ReadOnAir();
    QTreeWidget *l = Form->OnAirList;
    l->topLevelItem(4)->setSelected(true); // stop.command
    emit Form->PopOnAir->aboutToShow();
    EXPECT_FALSE(Form->CueMarkMenuItem->isEnabled());
    l->clearSelection();
    l->topLevelItem(3)->setSelected(true);
    emit Form->PopOnAir->aboutToShow();
    EXPECT_TRUE(Form->CueMarkMenuItem->isEnabled());
    EXPECT_TRUE(Form->CueMarkMenuItem->toolTip().contains(QStringLiteral("Mila & Co - Rain \"Live\"")));
    Form->CueMarkMenuItem->trigger();
    EXPECT_EQ(l->topLevelItem(3)->text(5), QStringLiteral("Vorgemerkt"));

    // The marked entry is deleted elsewhere: the next refresh drops the mark and says so.
    Form->OnAirList->clearSelection();
    ASSERT_TRUE(GetBackend()->Playout()->DeleteEntry(QStringLiteral("4"), tgMain));
    Form->OnAir_RefreshList(l, false);
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(StatusPanelText().contains(QStringLiteral("Vormerkung entfällt")));
    EXPECT_TRUE(Form->CueState().MarkIsAuto);
}

TEST_F(CueMarkWindowTest, TheMarkIsTheEntryChosenNeverAnotherOfItsFile) {
    KV_REQUIRE_SIM_STARTED(StartSim());
    // "Station ID" twice: rows 2 and 4; the presenter marks the second one.
    const QString station = QStringLiteral("D:\\Jingles\\Station ID.mp3");
    ASSERT_TRUE(GetBackend()->Playout()->AddEntry(4, station, QString(), tgMain));
    ReadOnAir();
    QTreeWidget *l = Form->OnAirList;
    ASSERT_EQ(l->topLevelItemCount(), 8);
    l->clearSelection();
    l->topLevelItem(3)->setSelected(true);
    Form->MarkSelected();
    EXPECT_EQ(StatusPanelText(), QStringLiteral("4, Station ID vorgemerkt"));

    // Another hand puts a title in after the playing one: the mark stays on its entry, now row 5.
    ASSERT_TRUE(GetBackend()->Playout()->AddEntry(2, QStringLiteral("D:\\Music\\New.mp3"), QString(), tgMain));
    l->clearSelection();
    Form->OnAir_RefreshList(l, false);
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(l->topLevelItemCount(), 9);
    EXPECT_EQ(l->topLevelItem(4)->text(5), QStringLiteral("Vorgemerkt"));
    EXPECT_TRUE(l->topLevelItem(2)->text(5).isEmpty());

    // Ctrl+Alt+Enter starts that entry, not the first one of its file.
    Sim->ClearRequests();
    Form->StartMarked();
    ASSERT_TRUE(WaitFor([this] { return Form->Entries()->PendingLive() == 0; }));
    EXPECT_EQ(Commands().filter(QStringLiteral("cmd=")), QStringList{QStringLiteral("cmd=play 5")});

    // Marked again, and a third entry of its file comes in: the mark cannot
    // tell its entry from the new one, so it is dropped and that is said.
    ReadOnAir();
    l->clearSelection();
    l->topLevelItem(2)->setSelected(true); // the first "Station ID"
    Form->MarkSelected();
    ASSERT_EQ(StatusPanelText(), QStringLiteral("3, Station ID vorgemerkt"));
    l->clearSelection();
    ASSERT_TRUE(GetBackend()->Playout()->AddEntry(3, station, QString(), tgMain));
    Form->OnAir_RefreshList(l, false);
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(StatusPanelText().contains(QStringLiteral("nicht mehr zu unterscheiden"))) << StatusPanelText().toStdString();
    EXPECT_TRUE(Form->CueState().MarkIsAuto);
}

// "Station ID" on rows 2 and 3: the presenter moves one of them past the
// other, by the row menu or by dragging, and Ctrl+Alt+Enter starts the entry
// marked, wherever the move took it.
TEST_F(CueMarkWindowTest, TheMarkStaysOnItsEntryWhenThePresentersMoveTakesOneOfItsFilePastIt) {
    KV_REQUIRE_SIM_STARTED(StartSim());
    QTreeWidget *l = Form->OnAirList;
    Form->resize(1024, 720);
    Form->show();
    Form->PageCtrlLeft->setCurrentWidget(Form->TabOnAirPL);
    Form->Entries()->DragSourceOf = [l](const QDropEvent *) { return l; };
    const QString station = QStringLiteral("D:\\Jingles\\Station ID.mp3");
    TRecordingSink Said;
    auto menu = [this](const char *Action) {
        return [this, Action] { Form->Action(QLatin1String(Action))->trigger(); };
    };
    auto dropOn = [this, l](int Row) {
        return [this, l, Row] { EXPECT_TRUE(Drag(l->viewport(), QEvent::Drop, RowPoint(l, Row))); };
    };
    struct Case {
        const char *Name;
        int Marked, Selected; // rows, from 1
        std::function<void()> Move;
        int Starts;           // the position "play" is sent with; 0: the mark is dropped, said
        bool Silent = false;  // the playout makes the move and gives no answer
    };
    const QList<Case> cases = {
        {"the other one moved down past it by the row menu", 3, 2, menu("PLDown1"), 2},
        {"the other one moved up past it by the row menu", 2, 3, menu("PLUp1"), 3},
        {"the marked one moved down past the other by the row menu", 2, 2, menu("PLDown1"), 3},
        {"the marked one moved up past the other by the row menu", 3, 3, menu("PLUp1"), 2},
        {"the other one dragged onto it from above", 3, 2, dropOn(2), 2},
        {"the other one dragged onto it from below", 2, 3, dropOn(1), 3},
        {"the other one dragged past it and the title after it", 3, 2, dropOn(3), 2},
        {"the other one moved past it, unanswered", 3, 2, menu("PLDown1"), 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Sim->Control(QStringLiteral("reset"));
        ASSERT_TRUE(GetBackend()->Playout()->AddEntry(3, station, QString(), tgMain));
        ReadOnAir();
        ASSERT_EQ(l->topLevelItemCount(), 8);
        ASSERT_EQ(l->topLevelItem(1)->text(0), l->topLevelItem(2)->text(0));
        l->clearSelection();
        l->topLevelItem(c.Marked - 1)->setSelected(true);
        Form->MarkSelected();
        ASSERT_EQ(StatusPanelText(), QStringLiteral("%1, Station ID vorgemerkt").arg(c.Marked));
        l->clearSelection();
        l->topLevelItem(c.Selected - 1)->setSelected(true);
        if (c.Silent)
            Sim->Control(QStringLiteral("applysilent=move"));
        Said.Spoken.clear();
        Sim->ClearRequests();
        c.Move();
        ASSERT_TRUE(WaitFor([this] { return Form->Entries()->PendingLive() == 0; }, 30000));
        ASSERT_TRUE(WaitIdle());
        Sim->Control(QStringLiteral("applysilent="));
        ASSERT_EQ(Commands().filter(QStringLiteral("action=move")).size(), 1) << Commands().join(' ').toStdString();
        l->clearSelection();
        if (c.Starts == 0) {
            // Made or not, the list reads the same: the mark cannot tell its entry from the other.
            // Said with where the mark stands now, in the same line.
            EXPECT_FALSE(Said.Spoken.filter(CueText(QStringLiteral("Cue-Mark-Doubt")) + QStringLiteral("; ")).isEmpty())
                << Said.Spoken.join('|').toStdString();
            EXPECT_TRUE(Form->CueState().MarkIsAuto);
            continue;
        }
        EXPECT_FALSE(Form->CueState().MarkIsAuto);
        Sim->ClearRequests();
        l->setFocus();
        QTest::keyClick(l, Qt::Key_Return, Qt::ControlModifier | Qt::AltModifier);
        ASSERT_TRUE(WaitFor([this] { return Form->Entries()->PendingLive() == 0; }));
        EXPECT_EQ(Commands().filter(QStringLiteral("cmd=")), QStringList{QStringLiteral("cmd=play %1").arg(c.Starts)});
    }
}

// The start pressed while the presenter's own move of an entry of the marked
// entry's file still waits for RadioBOSS's answer: the list before the move
// cannot say which of the two the mark is on, so nothing starts (said); once
// the move is answered, the mark has gone with its entry and starts it.
TEST_F(CueMarkWindowTest, AStartWhileThePresentersMoveOfANamesakeWaitsStartsNothingUntilItIsAnswered) {
    KV_REQUIRE_SIM_STARTED(StartSim());
    QTreeWidget *l = Form->OnAirList;
    Form->resize(1024, 720);
    Form->show();
    Form->PageCtrlLeft->setCurrentWidget(Form->TabOnAirPL);
    const QString station = QStringLiteral("D:\\Jingles\\Station ID.mp3");
    TRecordingSink Said;
    ASSERT_TRUE(GetBackend()->Playout()->AddEntry(3, station, QString(), tgMain));
    ReadOnAir();
    ASSERT_EQ(l->topLevelItemCount(), 8);
    l->clearSelection();
    l->topLevelItem(2)->setSelected(true); // the second "Station ID"
    Form->MarkSelected();
    ASSERT_EQ(StatusPanelText(), QStringLiteral("3, Station ID vorgemerkt"));
    l->clearSelection();
    l->topLevelItem(1)->setSelected(true); // the first one goes down past it
    Sim->Control(QStringLiteral("delay=1500"));
    Sim->ClearRequests();
    Said.Spoken.clear();
    Form->Action(QLatin1String("PLDown1"))->trigger();
    ASSERT_TRUE(WaitFor([this] { return Commands().filter(QStringLiteral("action=move")).size() == 1; }, 20000))
        << Sim->Requests().join(' ').toStdString();
    Form->StartMarked();
    EXPECT_TRUE(Said.Said(CueText(QStringLiteral("Cue-Mark-Wait")))) << Said.Spoken.join('|').toStdString();
    ASSERT_TRUE(WaitFor([this] { return Form->Entries()->PendingLive() == 0; }, 30000));
    ASSERT_TRUE(WaitIdle());
    Sim->Control(QStringLiteral("delay=0"));
    EXPECT_TRUE(Commands().filter(QStringLiteral("cmd=")).isEmpty()) << Commands().join(' ').toStdString();
    // Answered: the mark went with its entry to row 2, and starts it.
    l->clearSelection();
    Sim->ClearRequests();
    Form->StartMarked();
    ASSERT_TRUE(WaitFor([this] { return Form->Entries()->PendingLive() == 0; }));
    EXPECT_EQ(Commands().filter(QStringLiteral("cmd=")), QStringList{QStringLiteral("cmd=play 2")});
}
