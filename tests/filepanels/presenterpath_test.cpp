// A presenter's way through the real main window by keys and mouse: the file
// tab, into "Playlists", a playlist into the editor, one entry moved, saved
// to the server, sent to the on-air list, and back up to the top folder;
// what the voice says is checked where it matters.
#include "panelfixture.h"
#include "support/editorlist.h"

#include "core/entrykinds.h"
#include "files/listrows.h"
#include "mainwindow/filetab/filepanels.h"
#include "mainwindow/shell/mainstate.h"
#include "widgets/panel.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>

namespace {
const QByteArray kShow = "\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:180,Alpha\r\nE:\\Music\\a.mp3\r\n"
                         "#EXTINF:181,Beta\r\nE:\\Music\\b.mp3\r\n#EXTINF:182,Gamma\r\nE:\\Music\\c.mp3\r\n";

class PresenterPathTest : public PanelFormTest {
protected:
    void Walk() {
        PutFile(QStringLiteral("/Playlists/show.m3u8"), kShow);
        PutFile(QStringLiteral("/Music/a.mp3"), "x");
        Sim = std::make_unique<TPlayoutSim>();
        KV_REQUIRE_SIM(*Sim);
        Sim->Install(false);
        Form->SetTabOnAirPLVisible(true);
        OpenFtpFolderOnEnter = true; // [Init] "OpenFtpFolderOnEnter"
        Form->show();
        Form->activateWindow();
        QCoreApplication::processEvents();
        QTreeWidget *files = Form->ListFTP;
        const QString top = FServerRoot.isEmpty() ? QStringLiteral("/") : FServerRoot;

        // The file tab, by mouse: it lists the start folder.
        ClickTab(Form->PageCtrlLeft, Form->TabFTP);
        ASSERT_EQ(Form->PageCtrlLeft->currentWidget(), Form->TabFTP);
        ASSERT_TRUE(WaitListings());
        SpokenContains(QStringLiteral("Dateien auf dem Server"));
        ASSERT_EQ(Captions(files), (QStringList{"Music", "Playlists"}));
        files->setFocus();

        // Into "Playlists" with the arrow keys and Enter.
        Key(files, Qt::Key_Down);
        Key(files, Qt::Key_Down);
        ASSERT_EQ(files->selectedItems().size(), 1);
        ASSERT_EQ(files->selectedItems().first()->text(0), QStringLiteral("Playlists"));
        Key(files, Qt::Key_Return);
        ASSERT_TRUE(WaitListings());
        SpokenContains(QStringLiteral("Ordner ") + ServerPath(QStringLiteral("/Playlists")));
        ASSERT_EQ(Captions(files).first(), QStringLiteral(".."));
        ASSERT_EQ(Captions(files).last(), QStringLiteral("show.m3u8"));

        // The playlist into the editor through its menu.
        Key(files, Qt::Key_Home);
        Key(files, Qt::Key_End);
        ASSERT_EQ(files->selectedItems().first()->text(0), QStringLiteral("show.m3u8"));
        Key(files, Qt::Key_Return);
        SpokenContains(QStringLiteral("Menü für show.m3u8"));
        ASSERT_TRUE(OpenMenu());
        EXPECT_FALSE(Form->Action(QStringLiteral("FTPOpnFldr1"))->isEnabled()); // set up for a playlist row
        ASSERT_TRUE(ChooseInMenu(QStringLiteral("PLOpen1")));
        // Said by the file's name, not its path.
        SpokenContains(QStringLiteral("Playlist show.m3u8 geöffnet"));
        ASSERT_EQ(Form->PageCtrlLeft->currentWidget(), Form->TabPlay);
        ASSERT_EQ(Captions(EditorList(*Form)), (QStringList{"a.mp3", "b.mp3", "c.mp3"}));

        // The first entry one down, through the editor's menu.
        EditorList(*Form)->setFocus();
        Key(EditorList(*Form), Qt::Key_End);
        Key(EditorList(*Form), Qt::Key_Home);
        ASSERT_EQ(EditorList(*Form)->selectedItems().size(), 1);
        Key(EditorList(*Form), Qt::Key_Return);
        SpokenContains(QStringLiteral("Menü für a.mp3"));
        ASSERT_TRUE(ChooseInMenu(QStringLiteral("PLDown1")));
        SpokenContains(QStringLiteral("Eintrag von 1 nach 2 verschoben"));
        ASSERT_EQ(Captions(EditorList(*Form)), (QStringList{"b.mp3", "a.mp3", "c.mp3"}));

        // Saved: the file on the server changes.
        Key(EditorList(*Form), Qt::Key_Return);
        ASSERT_TRUE(ChooseInMenu(QStringLiteral("PLSpeich1")));
        ASSERT_TRUE(WaitFor([] { return !SaveBusy; }));
        SpokenContains(QStringLiteral("Playlist show.m3u8 gespeichert"));
        const QString saved = QString::fromUtf8(FileData(QStringLiteral("/Playlists/show.m3u8")));
        EXPECT_LT(saved.indexOf(QStringLiteral("b.mp3")), saved.indexOf(QStringLiteral("a.mp3"))) << saved.toStdString();
        EXPECT_LT(saved.indexOf(QStringLiteral("a.mp3")), saved.indexOf(QStringLiteral("c.mp3")));

        // Sent to the on-air list from the file tab.
        Sim->ClearRequests();
        ClickTab(Form->PageCtrlLeft, Form->TabFTP);
        ASSERT_TRUE(WaitListings());
        ASSERT_EQ(Captions(files).last(), QStringLiteral("show.m3u8"));
        files->setFocus();
        Key(files, Qt::Key_Home);
        Key(files, Qt::Key_End);
        ASSERT_EQ(files->selectedItems().first()->text(0), QStringLiteral("show.m3u8"));
        Key(files, Qt::Key_Return);
        ASSERT_TRUE(ChooseInMenu(QStringLiteral("PLSendApd1")));
        ASSERT_TRUE(WaitFor([] { return !SendBusy; }));
        SpokenContains(QStringLiteral("3 Einträge gesendet"));
        QStringList inserts;
        for (const QString &r : Sim->Requests())
            if (r.contains(QLatin1String("inserttrack")))
                inserts << QUrl::fromPercentEncoding(r.toUtf8()).section(QStringLiteral("filename="), 1).section(QLatin1Char('&'), 0, 0);
        EXPECT_EQ(inserts, (QStringList{"E:\\Music\\b.mp3", "E:\\Music\\a.mp3", "E:\\Music\\c.mp3"}));
        ASSERT_TRUE(WaitFor([this] { return Form->PendingRefreshes() == 0; }));
        QStringList onAir;
        for (int i = 0; i < Form->OnAirList->topLevelItemCount(); ++i)
            onAir << Form->OnAirList->topLevelItem(i)->text(0);
        EXPECT_EQ(onAir.mid(onAir.size() - 3), (QStringList{"b.mp3", "a.mp3", "c.mp3"}));

        // Back up with Backspace to the top folder, where Backspace says so.
        Key(files, Qt::Key_Backspace);
        ASSERT_TRUE(WaitListings());
        SpokenContains(QStringLiteral("Ordner ") + top);
        EXPECT_EQ(Captions(files), (QStringList{"Music", "Playlists"}));
        EXPECT_EQ(Form->PanelDir(TPanelKind::FTP), top);
        Key(files, Qt::Key_Backspace);
        SpokenContains(QStringLiteral("Schon im obersten Ordner"));
    }
    void TearDown() override {
        PanelFormTest::TearDown();
        Sim.reset();
    }
    std::unique_ptr<TPlayoutSim> Sim;
};
} // namespace

TEST_F(PresenterPathTest, DemoStationFolder) {
    UseDemoStation();
    ASSERT_TRUE(QFile::exists(FLocalRoot + QStringLiteral("/Playlists/Demo.m3u8")));
    // The walk counts the two folders every station here has.
    for (const char *d : {"/Jingles", "/VoiceTracks"})
        QDir(LocalOf(QLatin1String(d))).removeRecursively();
    Walk();
}

TEST_F(PresenterPathTest, FtpServer) {
    KV_REQUIRE_RIG("KV_FTP_PORT");
    ASSERT_TRUE(UseFtpStation());
    Walk();
    QDir(FLocalRoot).removeRecursively();
}

TEST_F(PresenterPathTest, SftpServer) {
    KV_REQUIRE_RIG("KV_SFTP_PORT");
    ASSERT_TRUE(UseSftpStation());
    Walk();
    QDir(FLocalRoot).removeRecursively();
}

TEST_F(PresenterPathTest, EnterOnAFolderOpensItsMenuUnlessTheOptionSaysOpen) {
    UseLocalStation();
    OpenFtpFolderOnEnter = false;
    Form->FilePanels().ShowFtpFolder(QStringLiteral("/"));
    ASSERT_TRUE(WaitListings());
    QTreeWidget *files = Form->ListFTP;
    Key(files, Qt::Key_Down);
    Key(files, Qt::Key_Return);
    SpokenContains(QStringLiteral("Menü für Music"));
    QMenu *m = OpenMenu();
    ASSERT_TRUE(m);
    EXPECT_EQ(m, Form->PopFTP);
    EXPECT_TRUE(Form->Action(QStringLiteral("FTPOpnFldr1"))->isEnabled());
    EXPECT_FALSE(Form->Action(QStringLiteral("PLOpen1"))->isEnabled());
    m->close();
    EXPECT_EQ(Form->PanelDir(TPanelKind::FTP), QStringLiteral("/"));
    // Two rows selected: the menu for the selection.
    files->selectAll();
    Key(files, Qt::Key_Return);
    SpokenContains(QStringLiteral("Menü für die markierten Einträge"));
    if (QMenu *open = OpenMenu())
        open->close();
}
