// A presenter's way through the song search of the real main window, by keys
// and mouse: Ctrl+F opens the panel, a file name is searched, the panel is
// closed and opened again with the track database at hand, a song is found
// there by artist, selected and (once adding from the source lists is
// built) appended to the playlist editor; what the voice says is checked.
#include "searchfixture.h"
#include "support/editorlist.h"

#include "core/settings/standortini.h"
#include "core/db/trackdblink.h"
#include "db/dbtestutil.h"
#include "mainwindow/shell/mainstate.h"

#include <QRadioButton>
#include <QTest>

namespace {
class SongSearchPathTest : public SearchFormTest {
protected:
    void CtrlF() {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : Form.get(), Qt::Key_F,
                        Qt::ControlModifier);
        QCoreApplication::processEvents();
    }
};
} // namespace

TEST_F(SongSearchPathTest, FileNameThenTrackDatabaseByKeys) {
    KV_REQUIRE_RIG("KV_MYSQL_HOST");
    UseLocalStation();
    PutFile(QStringLiteral("/Music/alpha.mp3"), "a");
    PutFile(QStringLiteral("/Music/gamma.mp3"), "g");
    PutFile(QStringLiteral("/Music/Sub/beta-song.mp3"), "b");
    // The station has no database at first; it comes later.
    Form->SetPanelDir(QStringLiteral("PnlSong"), QStringLiteral("/Music"));
    Form->show();
    Form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    QCoreApplication::processEvents();
    Form->ListSong->setFocus();

    // Ctrl+F: without a database only the file-name search is offered.
    CtrlF();
    ASSERT_FALSE(Form->PnlSearch->isHidden());
    EXPECT_EQ(Form->PageCtrlSrc->currentWidget(), Form->TabSong);
    ASSERT_EQ(QApplication::focusWidget(), Form->EdSongSearch);
    SpokenContains(QStringLiteral("Titelsuche geöffnet, Suche im Dateinamen"));
    EXPECT_TRUE(Form->findChild<QRadioButton *>(QStringLiteral("RBSongSearchDBArtTit"))->isHidden());

    QTest::keyClicks(Form->EdSongSearch, QStringLiteral("BETA"));
    QTest::keyClick(Form->EdSongSearch, Qt::Key_Return);
    ASSERT_TRUE(WaitSearchEnd());
    SpokenContains(QStringLiteral("Suche beendet, 1 Treffer"));
    EXPECT_EQ(Rows(), QStringList{"beta-song.mp3|/Music/Sub"});
    EXPECT_EQ(QApplication::focusWidget(), Form->ListSong);
    EXPECT_TRUE(Form->EdSongSearch->isEnabled());

    // Ctrl+F closes the panel: the song folder is listed again.
    CtrlF();
    EXPECT_TRUE(Form->PnlSearch->isHidden());
    ASSERT_TRUE(WaitListings());
    EXPECT_EQ(Captions(Form->ListSong), (QStringList{"..", "Sub", "alpha.mp3", "gamma.mp3"}));

    // The track database is reachable now: opening offers its modes.
    bool connected = false;
    Form->TrackDb()->RunAndWait([&connected](TDBConnection &C) {
        connected = RigConnect(C);
        if (!connected)
            return;
        RigTempTables(C);
        RigExec(C, QStringLiteral("INSERT INTO tracks2 (track_id, fn, valid) VALUES "
                                  "(1, 'E:\\\\Music\\\\alpha.mp3', 1), (2, 'E:\\\\Music\\\\gamma.mp3', 1),"
                                  "(3, 'E:\\\\Music\\\\Sub\\\\beta-song.mp3', 1)"));
        RigExec(C, QStringLiteral("INSERT INTO taginfo (track_id, artist, title) VALUES "
                                  "(1, 'Alpha Band', 'First Light'), (2, 'Alphaville', 'Big'), (3, 'Beta', 'Alpha Song')"));
    });
    ASSERT_TRUE(connected);
    CtrlF();
    ASSERT_FALSE(Form->PnlSearch->isHidden());
    SpokenContains(QStringLiteral("Titelsuche geöffnet, Suche in Interpret und Titel"));

    // The artist mode by mouse: it is stored and its hint is spoken.
    auto *artist = Form->findChild<QRadioButton *>(QStringLiteral("RBSongSearchDBArtist"));
    ASSERT_FALSE(artist->isHidden());
    QTest::mouseClick(artist, Qt::LeftButton);
    EXPECT_TRUE(artist->isChecked());
    SpokenContains(QStringLiteral("Im Interpreten suchen"));
    EXPECT_EQ(Form->IniDatei->ReadString(QStringLiteral("Init"), QStringLiteral("SongSearchMode"), QString()),
              QStringLiteral("DBArtist"));
    EXPECT_FALSE(Form->CBSongSearchRepeatRule->isHidden());

    Form->EdSongSearch->setFocus();
    Form->EdSongSearch->selectAll();
    QTest::keyClicks(Form->EdSongSearch, QStringLiteral("alpha"));
    QTest::keyClick(Form->EdSongSearch, Qt::Key_Return);
    SpokenContains(QStringLiteral("Suche in der Titeldatenbank beendet, 2 Treffer"));
    // "Alpha Song" is a title, not an artist.
    EXPECT_EQ(Rows(), (QStringList{"alpha.mp3|/Music", "gamma.mp3|/Music"}));
    ASSERT_EQ(QApplication::focusWidget(), Form->ListSong);
    // Another source page and back: the results stay.
    ClickTab(Form->PageCtrlSrc, Form->TabVT);
    ClickTab(Form->PageCtrlSrc, Form->TabSong);
    ASSERT_TRUE(WaitListings());
    EXPECT_EQ(Rows(), (QStringList{"alpha.mp3|/Music", "gamma.mp3|/Music"}));
    Form->ListSong->setFocus();

    // The hit is selected with the arrow keys.
    Key(Form->ListSong, Qt::Key_End);
    Key(Form->ListSong, Qt::Key_Home);
    ASSERT_EQ(Form->ListSong->selectedItems().size(), 1);
    EXPECT_EQ(Form->ListSong->selectedItems().first()->text(0), QStringLiteral("alpha.mp3"));
    SpokenContains(QStringLiteral("alpha.mp3"));
    EXPECT_EQ(Form->ListSong->toolTip(), QStringLiteral("Suchergebnis, 2 Einträge, markiert: alpha.mp3"));

    // Appending to the editor runs through the source lists' menu, whose
    // adding is built elsewhere; it is checked here once it is registered.
    if (Form->Handlers().Registered(QStringLiteral("TrkAddExecute"))) {
        const int before = EditorList(*Form)->topLevelItemCount();
        Key(Form->ListSong, Qt::Key_Return);
        ASSERT_TRUE(ChooseInMenu(QStringLiteral("TrkAppend1")));
        ASSERT_EQ(EditorList(*Form)->topLevelItemCount(), before + 1);
        const QTreeWidgetItem *added = EditorList(*Form)->topLevelItem(before);
        EXPECT_EQ(added->text(0), QStringLiteral("alpha.mp3"));
        EXPECT_EQ(added->text(1), QStringLiteral("E:\\Music\\"));
    }

    // Enter in the empty field closes the panel and lists the folder again.
    Form->EdSongSearch->setFocus();
    Form->EdSongSearch->clear();
    QTest::keyClick(Form->EdSongSearch, Qt::Key_Return);
    EXPECT_TRUE(Form->PnlSearch->isHidden());
    ASSERT_TRUE(WaitListings());
    EXPECT_EQ(Captions(Form->ListSong), (QStringList{"..", "Sub", "alpha.mp3", "gamma.mp3"}));
    EXPECT_EQ(QApplication::focusWidget(), Form->ListSong);
}
