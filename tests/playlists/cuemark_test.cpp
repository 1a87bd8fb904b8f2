// The cue mark: its rules on row snapshots, and in the window against the
// playout simulator.
#include "backend/backendintf.h"
#include "backend/backendtypes.h"
#include "backend/radiobossbackend.h"
#include "core/texts/status.h"
#include "fixture.h"
#include "mainwindow/cuemark.h"
#include "mainwindow/mainstate.h"
#include "pads/padservices.h"

#include <QAction>
#include <QMenu>
#include <QTest>

namespace {
// Rows as "name" (a song in D:\m\) or "name.command"; positions 1..n.
QList<TCueEntry> Rows(const QStringList &Names) {
    QList<TCueEntry> r;
    int pos = 0;
    for (const QString &n : Names) {
        ++pos;
        const bool cmd = n.endsWith(QLatin1String(".command"));
        r.append(MakeCueEntry(cmd ? QString() : QStringLiteral("D:\\m\\"), n, QString::number(pos)));
    }
    return r;
}
} // namespace

TEST(CueMarkRules, FindMarkKeepsTheNearerCopyAndTiesToTheUpperRow) {
    // The same file twice, at rows 2 and 5; the mark was on row 5.
    QList<TCueEntry> rows = Rows({"a.mp3", "x.mp3", "b.mp3", "c.mp3", "x.mp3"});
    TCueMark m = MakeMark(rows, 5);
    EXPECT_EQ(FindMark(rows, m), 5);
    // A row was inserted at the top: the copies are at 3 and 6; 6 is nearer to 5.
    rows = Rows({"new.mp3", "a.mp3", "x.mp3", "b.mp3", "c.mp3", "x.mp3"});
    EXPECT_EQ(FindMark(rows, m), 6);
    // Copies at 3 and 7 are both 2 away from 5: the upper one wins.
    rows = Rows({"n1.mp3", "a.mp3", "x.mp3", "b.mp3", "c.mp3", "d.mp3", "x.mp3"});
    EXPECT_EQ(FindMark(rows, m), 3);
    // Gone: no row.
    rows = Rows({"a.mp3"});
    EXPECT_EQ(FindMark(rows, m), 0);
}

TEST(CueMarkRules, MovesSkipEntriesThatCannotBePlayed) {
    const QList<TCueEntry> rows = Rows({"a.mp3", "b.mp3", "stop.command", "c.mp3"});
    TCueMarkState s;
    // Nothing plays, nothing anchored: the automatic mark is the first playable entry.
    s.Check(rows, 0, QStringLiteral("stop"), true);
    EXPECT_TRUE(s.MarkedTitle.Active);
    EXPECT_EQ(s.MarkedTitle.Pos, 1);
    EXPECT_EQ(s.Move(rows, +1, 0, QString()), QStringLiteral("2, b vorgemerkt"));
    EXPECT_EQ(s.Move(rows, +1, 0, QString()), QStringLiteral("4, c vorgemerkt")); // the command is passed over
    EXPECT_FALSE(s.MarkIsAuto);
    // Past the last playable entry: the end text, the mark stays.
    EXPECT_EQ(s.Move(rows, +1, 0, QString()), QStringLiteral("Ende der Liste, 4, c vorgemerkt"));
    EXPECT_EQ(s.MarkedTitle.Pos, 4);
    EXPECT_EQ(s.Select(rows, 3), QStringLiteral("Dieser Eintrag ist kein Titel"));
    EXPECT_EQ(s.Move({}, +1, 0, QString()), QStringLiteral("Die Liste ist leer"));
}

TEST(CueMarkRules, TitlesLoseOnlyTheirFirstAudioExtension) {
    EXPECT_EQ(CueStripExt(QStringLiteral("Song.MP3 ")), QStringLiteral("Song"));
    EXPECT_EQ(CueStripExt(QStringLiteral("a.mp3.wav")), QStringLiteral("a.mp3"));
    EXPECT_EQ(CueStripExt(QStringLiteral("talk.txt")), QStringLiteral("talk.txt"));
}

TEST(CueMarkRules, PlayCommandUsesThePlayoutPositionAndRefusesANonNumber) {
    // The list shows positions 11..13 (another instance numbering): "play" takes 12, not row 2.
    QList<TCueEntry> rows;
    rows << MakeCueEntry(QStringLiteral("D:\\m\\"), QStringLiteral("a.mp3"), QStringLiteral("11"))
         << MakeCueEntry(QStringLiteral("D:\\m\\"), QStringLiteral("b.mp3"), QStringLiteral("12"))
         << MakeCueEntry(QStringLiteral("D:\\m\\"), QStringLiteral("c.mp3"), QStringLiteral("x3"));
    TCueMarkState s;
    s.Select(rows, 2);
    QString cmd, err;
    EXPECT_TRUE(s.PlayCommand(rows, cmd, err));
    EXPECT_EQ(cmd, QStringLiteral("play 12"));
    EXPECT_FALSE(s.MarkedTitle.Active); // taken
    s.Select(rows, 3);
    EXPECT_FALSE(s.PlayCommand(rows, cmd, err));
    EXPECT_TRUE(cmd.isEmpty());
    EXPECT_EQ(err, QStringLiteral("x3"));
    EXPECT_TRUE(s.LastPosError);
}

TEST(CueMarkRules, AChosenMarkEndsWhenItsTitleStarts) {
    const QList<TCueEntry> rows = Rows({"a.mp3", "b.mp3", "c.mp3", "d.mp3"});
    TCueMarkState s;
    s.Check(rows, 1, QStringLiteral("play"), true);
    EXPECT_EQ(s.MarkedTitle.Pos, 2); // automatic: after the playing one
    s.Select(rows, 3);
    s.Check(rows, 1, QStringLiteral("play"), true);
    EXPECT_EQ(s.MarkedTitle.Pos, 3);
    EXPECT_FALSE(s.MarkIsAuto);
    // The marked title plays now: the mark moves on automatically.
    s.Check(rows, 3, QStringLiteral("play"), true);
    EXPECT_TRUE(s.MarkIsAuto);
    EXPECT_EQ(s.MarkedTitle.Pos, 4);
    // Chosen while it already plays: kept until the position changes.
    s.Select(rows, 3);
    s.Check(rows, 3, QStringLiteral("play"), true);
    EXPECT_EQ(s.MarkedTitle.Pos, 3);
    EXPECT_FALSE(s.MarkIsAuto);
    // Another backend kind: no mark at all.
    s.Reset();
    s.Check(rows, 1, QStringLiteral("play"), false);
    EXPECT_FALSE(s.MarkedTitle.Active);
}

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
    EXPECT_EQ(Commands(), QStringList{QStringLiteral("cmd=play 7")});
    EXPECT_EQ(RefreshTicks, 5);
    EXPECT_FALSE(Form->CueState().MarkedTitle.Active);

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
