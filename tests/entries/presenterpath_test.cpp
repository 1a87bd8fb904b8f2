// A presenter's way through the real main window by keys and mouse: a file
// of the "Musik" list after the selected editor row, a command before it,
// one row dragged down, the start times, then a file into the live list of
// the playout simulator. What the voice says is checked where it matters.
#include "../filepanels/panelfixture.h"
#include "mainwindow/playlists/playlisteditor.h"
#include "support/editorlist.h"

#include "core/texts/texts.h"
#include "mainwindow/shell/mainstate.h"
#include "mainwindow/playlists/playlistentries.h"

#include <QAction>
#include <QMimeData>
#include <QMenu>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

namespace {
const QByteArray kShow = "\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:180,Demo - Morning\r\nE:\\Music\\Morning.mp3\r\n"
                         "#EXTINF:200,Demo - Noon\r\nE:\\Music\\Noon.mp3\r\n#EXTINF:190,Demo - Evening\r\n"
                         "E:\\Music\\Evening.mp3\r\n";

class EntriesPresenterPath : public PanelFormTest {
protected:
    void TearDown() override {
        WaitFor([this] { return Form->Entries()->PendingLive() == 0 && Form->PendingRefreshes() == 0; });
        PanelFormTest::TearDown();
        Sim.reset();
    }
    // Moves the selection of a focused list to Row with the arrow keys.
    void KeyTo(QTreeWidget *L, int Row) {
        L->setFocus();
        Key(L, Qt::Key_End);
        Key(L, Qt::Key_Home);
        for (int i = 0; i < Row; ++i)
            Key(L, Qt::Key_Down);
    }
    int RowOf(const QTreeWidget *L, const QString &Caption) const { return int(Captions(L).indexOf(Caption)); }
    // A row dragged with the mouse onto another row. The offscreen platform
    // has no drag manager, so the drag's events are sent as it would send them.
    void DragRow(QTreeWidget *L, int From, int Onto) {
        const auto [moved, dropped] = DragRows(L, From, L, Onto);
        EXPECT_TRUE(moved);
        EXPECT_TRUE(dropped);
    }
    // Row From of Source dragged onto row Onto of Target, carrying what the
    // source list itself would carry. Whether the move and the drop were
    // accepted.
    std::pair<bool, bool> DragRows(QTreeWidget *Source, int From, QTreeWidget *Target, int Onto) {
        QWidget *vp = Target->viewport();
        const QPoint onto = Target->visualItemRect(Target->topLevelItem(Onto)).center();
        if (Source == Target)
            QTest::mouseClick(vp, Qt::LeftButton, {}, Target->visualItemRect(Target->topLevelItem(From)).center());
        Form->Entries()->DragSourceOf = [Source](const QDropEvent *) { return Source; };
        std::unique_ptr<QMimeData> mime(Source->model()->mimeData({Source->model()->index(From, 0)}));
        QDragEnterEvent enter(onto, Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(vp, &enter);
        QDragMoveEvent move(onto, Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(vp, &move);
        QDropEvent drop(QPointF(onto), Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(vp, &drop);
        Form->Entries()->DragSourceOf = [](const QDropEvent *E) -> QObject * { return E ? E->source() : nullptr; };
        return {move.isAccepted(), drop.isAccepted()};
    }
    std::unique_ptr<TPlayoutSim> Sim;
};
} // namespace

TEST_F(EntriesPresenterPath, AddCommandDragAndLiveInsert) {
    UseLocalStation();
    for (const char *f : {"Evening.mp3", "Jingle.mp3", "Morning.mp3", "Noon.mp3"})
        PutFile(QStringLiteral("/Music/") + QLatin1String(f), "x");
    PutFile(QStringLiteral("/Playlists/show.m3u8"), kShow);
    Sim = std::make_unique<TPlayoutSim>();
    KV_REQUIRE_SIM(*Sim);
    Sim->Install(false);
    Form->BOSS_Site = Sim->Site();
    Form->BOSS_Pass = Sim->Password();
    Form->SetTabOnAirPLVisible(true);
    Form->show();
    Form->activateWindow();
    QCoreApplication::processEvents();
    ASSERT_TRUE(Reported([&](auto Done) { Form->LoadPlaylistFile(QStringLiteral("/Playlists/show.m3u8"), -1, Done); }));
    Form->SetPanelDir(QStringLiteral("PnlSong"), QStringLiteral("/Music"));
    QTreeWidget *pl = EditorList(*Form), *songs = Form->ListSong, *boss = Form->ListBoss;

    // The editor's first row, by keys: its description is said.
    ClickTab(Form->PageCtrlLeft, Form->TabPlay);
    KeyTo(pl, 0);
    SpokenContains(QStringLiteral("Morning.mp3"));

    // The "Musik" page by mouse (from the command page); it lists its folder
    // on first view. Jingle.mp3 after the row.
    ClickTab(Form->PageCtrlSrc, Form->TabBoss);
    ClickTab(Form->PageCtrlSrc, Form->TabSong);
    ASSERT_EQ(Form->PageCtrlSrc->currentWidget(), Form->TabSong);
    ASSERT_TRUE(WaitListings());
    ASSERT_GE(RowOf(songs, QStringLiteral("Jingle.mp3")), 0);
    KeyTo(songs, RowOf(songs, QStringLiteral("Jingle.mp3")));
    Key(songs, Qt::Key_Return);
    SpokenContains(QStringLiteral("Menü für Jingle.mp3"));
    ASSERT_TRUE(ChooseInMenu(QStringLiteral("TrkAddAft1")));
    ASSERT_EQ(Captions(pl), (QStringList{"Morning.mp3", "Jingle.mp3", "Noon.mp3", "Evening.mp3"}));
    ASSERT_EQ(pl->selectedItems().size(), 1);
    EXPECT_EQ(pl->selectedItems().first()->text(0), QStringLiteral("Jingle.mp3"));
    EXPECT_EQ(pl->topLevelItem(1)->text(1), QStringLiteral("E:\\Music\\"));
    EXPECT_TRUE(Form->PlaylistEditor().Document().Changed());

    // A cast-title command before it, from the command list.
    ClickTab(Form->PageCtrlSrc, Form->TabBoss);
    KeyTo(boss, RowOf(boss, QStringLiteral("setcasttitle")));
    Key(boss, Qt::Key_Return);
    SpokenContains(QStringLiteral("Menü für setcasttitle"));
    Dialogs.InputAnswers = {QStringLiteral("Live aus dem Studio")};
    ASSERT_TRUE(ChooseInMenu(QStringLiteral("TrkAddBef1")));
    SpokenContains(Tr(QStringLiteral("Trk-Cmd-CTi-Msg")));
    const QString cmd = QStringLiteral("setcasttitle Live aus dem Studio.command");
    ASSERT_EQ(Captions(pl), (QStringList{"Morning.mp3", cmd, "Jingle.mp3", "Noon.mp3", "Evening.mp3"}));
    EXPECT_EQ(pl->topLevelItem(1)->text(2), QStringLiteral("#EXTINF:0,Live aus dem Studio -"));

    // The first row dragged one down: it lands before the row it was dropped on.
    DragRow(pl, 0, 2);
    ASSERT_EQ(Captions(pl), (QStringList{cmd, "Morning.mp3", "Jingle.mp3", "Noon.mp3", "Evening.mp3"}));
    QStringList starts;
    for (int i = 0; i < pl->topLevelItemCount(); ++i)
        starts << pl->topLevelItem(i)->text(3);
    EXPECT_EQ(starts, (QStringList{"+ 00:00:00", "+ 00:00:00", "+ 00:03:00", "+ 00:03:00", "+ 00:06:20 - 00:09:30"}));
    // The editor's menu, opened by Enter, says what its items do.
    pl->setFocus();
    KeyTo(pl, 1);
    Key(pl, Qt::Key_Return);
    ASSERT_TRUE(OpenMenu());
    EXPECT_TRUE(Form->Action(QStringLiteral("PLPlay1"))->isEnabled());
    EXPECT_FALSE(Form->Action(QStringLiteral("PLEditComm1"))->isEnabled());
    OpenMenu()->close();

    // The live list of the playout simulator: a file after its third row.
    ClickTab(Form->PageCtrlLeft, Form->TabOnAirPL);
    ASSERT_TRUE(WaitFor([this] { return Form->PendingRefreshes() == 0 && Form->OnAirList->topLevelItemCount() > 3; }));
    QTreeWidget *live = Form->OnAirList;
    const int before = live->topLevelItemCount();
    const QString third = live->topLevelItem(2)->text(0);
    KeyTo(live, 2);
    SpokenContains(third);
    ClickTab(Form->PageCtrlSrc, Form->TabSong);
    KeyTo(songs, RowOf(songs, QStringLiteral("Evening.mp3")));
    Key(songs, Qt::Key_Return);
    SpokenContains(QStringLiteral("Menü für Evening.mp3"));
    ASSERT_TRUE(ChooseInMenu(QStringLiteral("TrkAddAft1")));
    ASSERT_TRUE(WaitFor([&] {
        return Form->Entries()->PendingLive() == 0 && Form->PendingRefreshes() == 0 &&
               live->topLevelItemCount() == before + 1;
    }));
    EXPECT_EQ(live->topLevelItem(3)->text(0), QStringLiteral("Evening.mp3"));
    EXPECT_EQ(live->topLevelItem(3)->text(1), QStringLiteral("E:\\Music\\"));
    // The selected entry stays selected through the re-read.
    ASSERT_EQ(live->selectedItems().size(), 1);
    EXPECT_EQ(live->selectedItems().first()->text(0), third);
}

// Rows of a list that takes no part in the editor (the file tab, whose rows
// start drags for the pads, and the live list) are refused there: the
// editor's rows and its saved state stay as they were.
TEST_F(EntriesPresenterPath, RowsFromListsThatTakeNoPartAreRefused) {
    UseLocalStation();
    PutFile(QStringLiteral("/Playlists/show.m3u8"), kShow);
    PutFile(QStringLiteral("/Playlists/other.m3u8"), kShow);
    Form->show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(Reported([&](auto Done) { Form->LoadPlaylistFile(QStringLiteral("/Playlists/show.m3u8"), -1, Done); }));
    Form->SetPanelDir(QStringLiteral("PnlFTP"), QStringLiteral("/Playlists"));
    ClickTab(Form->PageCtrlLeft, Form->TabFTP);
    ASSERT_TRUE(WaitListings());
    QTreeWidget *ftp = Form->ListFTP, *pl = EditorList(*Form), *live = Form->OnAirList;
    const int other = RowOf(ftp, QStringLiteral("other.m3u8"));
    ASSERT_GE(other, 0);
    new QTreeWidgetItem(live, {QStringLiteral("Live row"), QStringLiteral("E:\\Music\\"), QString(), QString(),
                               QStringLiteral("3")});
    ClickTab(Form->PageCtrlLeft, Form->TabPlay);
    const QStringList rows = Captions(pl);
    ASSERT_EQ(rows, (QStringList{"Morning.mp3", "Noon.mp3", "Evening.mp3"}));
    struct Case {
        const char *What;
        QTreeWidget *Source;
        int Row;
    };
    for (const Case &c : {Case{"file tab", ftp, other}, Case{"live list", live, 0}}) {
        const auto [moved, dropped] = DragRows(c.Source, c.Row, pl, 1);
        EXPECT_FALSE(moved) << c.What;
        EXPECT_FALSE(dropped) << c.What;
        EXPECT_EQ(Captions(pl), rows) << c.What;
        EXPECT_FALSE(Form->PlaylistEditor().Document().Changed()) << c.What;
    }
}
