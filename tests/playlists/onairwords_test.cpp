// The on-air list in the real window against the playout simulator: what is
// said after a change is what the list read after its answer shows; the
// presenter's row goes with a move and stays chosen through the reads that
// follow; a key that finds nothing to act on says so; the cue mark's place
// is told when the chosen one goes.
#include "../commands/recordingsink.h"
#include "backend/bossadapter.h"
#include "backend/radiobossbackend.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "fixture.h"
#include "mainwindow/onair/rules/cuemark.h"
#include "mainwindow/playlists/onairchoice.h"
#include "mainwindow/playlists/playlistentries.h"
#include "mainwindow/shell/mainstate.h"

#include <QAction>
#include <QTest>
#include <thread>

namespace {
class OnAirWordsTest : public PlaylistFormTest {
protected:
    // The simulator's list as read now, each row's file (the window's list
    // is read again first).
    QStringList ListNow() {
        ReadOnAirList();
        QStringList files;
        for (int i = 0; i < Form->OnAirList->topLevelItemCount(); ++i)
            files << Form->OnAirList->topLevelItem(i)->text(1) + Form->OnAirList->topLevelItem(i)->text(0);
        return files;
    }
    void ReadOnAirList() {
        Form->OnAir_RefreshList(Form->OnAirList, false);
        ASSERT_TRUE(WaitIdle());
    }
    bool ChangesDone(int Ms = 30000) {
        return WaitFor([this] { return Form->Entries()->PendingLive() == 0 && Form->PendingRefreshes() == 0; }, Ms);
    }
    // Another hand puts File first in the list as soon as the window's
    // change has read the list for its request (the simulator takes each
    // request as it comes and answers it late).
    void OtherHandInsertsAfterTheChangesRead(const QString &File) {
        ASSERT_TRUE(WaitFor([this] { return Sim->Requests().filter(QStringLiteral("action=getplaylist2")).size() > 0; }))
            << Sim->Requests().join(' ').toStdString();
        const QString site = Sim->Site();
        std::thread other([File] {
            BOSS_GetEnc(QStringLiteral("action=inserttrack&filename=") + URLEncodeUTF8(File) + QStringLiteral("&pos=1"),
                        false);
        });
        ASSERT_TRUE(ChangesDone());
        other.join();
    }
    // The row that shows File's name.
    int RowOf(const QString &Caption) {
        for (int i = 0; i < Form->OnAirList->topLevelItemCount(); ++i)
            if (Form->OnAirList->topLevelItem(i)->text(0) == Caption)
                return i;
        return -1;
    }
    void SelectOnly(int Row) {
        QTreeWidget *l = Form->OnAirList;
        l->clearSelection();
        l->setCurrentItem(l->topLevelItem(Row), 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
};
} // namespace

// RadioBOSS answers late, and another hand puts a title first between the
// move's own read of the list and its request: the request moves another
// entry. What is said is where the chosen entry stands in the list read
// after the answer, and that the list changed meanwhile; never the place
// the presenter chose.
TEST_F(OnAirWordsTest, AMoveIsSaidAsTheListReadAfterItsAnswerShowsIt) {
    KV_REQUIRE_SIM_STARTED(StartSim());
    Form->PageCtrlLeft->setCurrentWidget(Form->TabOnAirPL);
    ReadOnAir();
    const QString station = QStringLiteral("Station ID.mp3");
    ASSERT_EQ(RowOf(station), 1);
    TRecordingSink said;
    SelectOnly(1);
    Sim->Control(QStringLiteral("delay=700"));
    Sim->ClearRequests();
    Form->Action(QStringLiteral("PLDown1"))->trigger();
    ASSERT_NO_FATAL_FAILURE(OtherHandInsertsAfterTheChangesRead(QStringLiteral("D:\\Music\\Other Hand.mp3")));
    Sim->Control(QStringLiteral("delay=0"));
    const QStringList now = ListNow();
    const int at = int(now.indexOf(QStringLiteral("D:\\Jingles\\Station ID.mp3")));
    ASSERT_GE(at, 0);
    ASSERT_NE(now.value(at - 1), QStringLiteral("D:\\Music\\Rock\\The Rivets - Über den Dächern.mp3"))
        << "the move went where it was chosen: the other hand came too late";
    const QString want = Tr(QStringLiteral("OAL-Chg-Meanwhile-Msg")) + QStringLiteral(": ") +
                         TransLang(QStringLiteral("OAL-Chg-NowAt-Msg"), {station, QString::number(at + 1)});
    EXPECT_TRUE(said.Said(want)) << said.Spoken.join('|').toStdString();
    EXPECT_TRUE(said.Spoken.filter(QStringLiteral("verschoben")).isEmpty()) << said.Spoken.join('|').toStdString();
}

// The same for an insert after the chosen entry: where the new entry stands
// in the list read after the answer is said.
TEST_F(OnAirWordsTest, AnInsertIsSaidAsTheListReadAfterItsAnswerShowsIt) {
    KV_REQUIRE_SIM_STARTED(StartSim());
    Form->PageCtrlLeft->setCurrentWidget(Form->TabOnAirPL);
    ReadOnAir();
    TRecordingSink said;
    SelectOnly(RowOf(QStringLiteral("Station ID.mp3")));
    const TOnAirChoice anchor = TOnAirChoice::Selected(*Form->OnAirList);
    ASSERT_EQ(anchor.Size(), 1);
    Sim->Control(QStringLiteral("delay=700"));
    Sim->ClearRequests();
    const QString file = QStringLiteral("D:\\Music\\Pop\\Morning.mp3");
    Form->Entries()->SendInserts({TLiveRequest::InsertAt(TLiveTarget::End(), file)}, {QStringLiteral("Morning.mp3")},
                                 TLiveTarget::AfterEntry(anchor.Entry()), false);
    ASSERT_NO_FATAL_FAILURE(OtherHandInsertsAfterTheChangesRead(QStringLiteral("D:\\Music\\Other Hand.mp3")));
    Sim->Control(QStringLiteral("delay=0"));
    const QStringList now = ListNow();
    const int at = int(now.indexOf(file));
    ASSERT_GE(at, 1);
    ASSERT_NE(now.value(at - 1), QStringLiteral("D:\\Jingles\\Station ID.mp3")) << "the other hand came too late";
    const QString want = Tr(QStringLiteral("OAL-Chg-Meanwhile-Msg")) + QStringLiteral(": ") +
                         TransLang(QStringLiteral("OAL-Chg-NowAt-Msg"), {QStringLiteral("Morning.mp3"), QString::number(at + 1)});
    EXPECT_TRUE(said.Said(want)) << said.Spoken.join('|').toStdString();
    EXPECT_TRUE(said.Spoken.filter(QStringLiteral("eingefügt")).isEmpty()) << said.Spoken.join('|').toStdString();
}

// A move by the row menu: the moved entry stays the selected and current
// row at its new place, and the line that follows says its new number.
TEST_F(OnAirWordsTest, AMovedEntryStaysChosenAtItsNewRow) {
    KV_REQUIRE_SIM_STARTED(StartSim());
    Form->resize(1024, 720);
    Form->show();
    Form->PageCtrlLeft->setCurrentWidget(Form->TabOnAirPL);
    ReadOnAir();
    QTreeWidget *l = Form->OnAirList;
    TRecordingSink said;
    for (const char *move : {"PLDown1", "PLUp1"}) {
        SCOPED_TRACE(move);
        const bool down = QLatin1String(move) == QLatin1String("PLDown1");
        const int from = RowOf(QStringLiteral("Station ID.mp3"));
        SelectOnly(from);
        said.Spoken.clear();
        Form->Action(QLatin1String(move))->trigger();
        ASSERT_TRUE(ChangesDone());
        const int to = RowOf(QStringLiteral("Station ID.mp3"));
        ASSERT_EQ(to, down ? from + 1 : from - 1);
        ASSERT_EQ(l->selectedItems().size(), 1);
        EXPECT_EQ(l->selectedItems().first(), l->topLevelItem(to));
        EXPECT_EQ(l->currentIndex().row(), to);
        EXPECT_TRUE(said.Said(TransLang(QStringLiteral("OAL-Mov-Done-Msg"),
                                        {QStringLiteral("Station ID.mp3"), from + 1, to + 1})))
            << said.Spoken.join('|').toStdString();
    }
}

// A row clicked as soon as F5's read is said stays chosen, and Delete asks
// for it; Delete on the command row after the playing title asks too.
TEST_F(OnAirWordsTest, ARowChosenRightAfterARefreshStaysChosenAndDeleteAsks) {
    KV_REQUIRE_SIM_STARTED(StartSim());
    Form->resize(1024, 720);
    Form->show();
    Form->activateWindow();
    Form->PageCtrlLeft->setCurrentWidget(Form->TabOnAirPL);
    ReadOnAir();
    QTreeWidget *l = Form->OnAirList;
    l->setFocus();
    ASSERT_TRUE(WaitFor([l] { return l->hasFocus(); }));
    TRecordingSink said;
    for (const int row : {3, 4}) { // Mila & Co, then stop.command
        SCOPED_TRACE(row);
        said.Spoken.clear();
        QTest::keyClick(l, Qt::Key_F5);
        ASSERT_TRUE(WaitFor([&said] { return !said.Spoken.filter(QStringLiteral("Sendeliste gelesen")).isEmpty(); }));
        QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, RowPoint(l, row));
        ASSERT_TRUE(ChangesDone());
        ASSERT_EQ(l->selectedItems().size(), 1);
        const QString caption = l->topLevelItem(row)->text(0);
        Dialogs.Questions.clear();
        Dialogs.Answers = {mrNo};
        QTest::keyClick(l, Qt::Key_Delete);
        ASSERT_EQ(Dialogs.Questions.size(), 1) << said.Spoken.join('|').toStdString();
        EXPECT_TRUE(Dialogs.Questions.first().Text.contains(caption)) << Dialogs.Questions.first().Text.toStdString();
    }
}

// The marked entry deleted by another hand: the next read says the mark
// went because its entry is no longer there, and in the same line where
// the automatic mark stands now; the start then starts that entry and says
// its position.
TEST_F(OnAirWordsTest, TheMarksPlaceIsToldWhenItsEntryGoesAndTheStartSaysItsPosition) {
    KV_REQUIRE_SIM_STARTED(StartSim());
    Form->PageCtrlLeft->setCurrentWidget(Form->TabOnAirPL);
    const QString station = QStringLiteral("D:\\Jingles\\Station ID.mp3");
    ASSERT_TRUE(GetBackend()->Playout()->AddEntry(4, station, QString(), tgMain)); // a second one at row 4
    ReadOnAir();
    QTreeWidget *l = Form->OnAirList;
    ASSERT_EQ(l->topLevelItem(3)->text(0), QStringLiteral("Station ID.mp3"));
    SelectOnly(3);
    Form->MarkSelected();
    ASSERT_EQ(StatusPanelText(), QStringLiteral("4, Station ID vorgemerkt"));
    TRecordingSink said;
    ASSERT_TRUE(GetBackend()->Playout()->DeleteEntry(QStringLiteral("4"), tgMain)); // another hand
    ReadOnAirList();
    const QString why = CueText(QStringLiteral("Cue-Mark-Gone")) + QStringLiteral("; ") +
                        CueTextFmt(QStringLiteral("Cue-Mark-Now"), 2, QStringLiteral("Station ID"));
    EXPECT_TRUE(said.Said(why)) << said.Spoken.join('|').toStdString();
    said.Spoken.clear();
    Sim->ClearRequests();
    Form->StartMarked();
    ASSERT_TRUE(ChangesDone());
    EXPECT_EQ(Commands().filter(QStringLiteral("cmd=")), QStringList{QStringLiteral("cmd=play 2")});
    EXPECT_TRUE(said.Said(TransLang(QStringLiteral("OAL-Start-Done-Msg"), {QStringLiteral("Station ID.mp3"), 2})))
        << said.Spoken.join('|').toStdString();
}
