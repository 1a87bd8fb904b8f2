// The lists of the file panels: a big folder fills while the window keeps
// running, a vanished folder is marked missing, a late answer is dropped,
// and the "FTPzu…" actions give each source list its folder.
#include "panelfixture.h"

#include "core/entrykinds.h"
#include "core/texts/status.h"
#include "files/fileserver.h"
#include "files/listrows.h"
#include "mainwindow/shell/bilder.h"
#include "mainwindow/filetab/filepanels.h"
#include "mainwindow/shell/mainstate.h"
#include "widgets/panel.h"
#include "widgets/statusbar.h"
#include "platform/inifile.h"

#include <QAction>
#include <QTest>
#include <QDir>
#include <QMenu>
#include <QProgressBar>
#include <QThread>
#include <QTreeWidget>
#include <atomic>

namespace {
class ListsTest : public PanelFormTest {
protected:
    void SetUp() override {
        PanelFormTest::SetUp();
        UseLocalStation();
    }
    // Holds every listing in the worker until Release().
    void Hold() {
        Held = 0;
        Released = false;
        Form->FilePanels().Lister().SetGateForTests([this] {
            WorkerThread = QThread::currentThread();
            ++Held;
            while (!Released)
                QThread::msleep(1);
        });
    }
    void Release() {
        Released = true;
        if (Form)
            Form->FilePanels().Lister().SetGateForTests(nullptr);
    }
    void TearDown() override {
        Release();
        PanelFormTest::TearDown();
    }
    std::atomic<int> Held{0};
    std::atomic<bool> Released{true};
    std::atomic<QThread *> WorkerThread{nullptr};
};
} // namespace

TEST_F(ListsTest, ABigFolderFillsWhileTheMainTimerKeepsTicking) {
    MakeDir(QStringLiteral("/Big"));
    for (int i = 0; i < 2000; ++i)
        QFile(FLocalRoot + QStringLiteral("/Big/t%1.mp3").arg(i, 4, 10, QLatin1Char('0'))).open(QIODevice::WriteOnly);
    Hold();
    Form->Timer1->start(5);
    const quint64 before = Form->TickCount();
    Form->FilePanels().FTPLoadDir(QStringLiteral("/Big"), Form->ListFTP);
    // While the listing is held in the worker, the window's own timer ticks on.
    ASSERT_TRUE(WaitFor([this] { return Held > 0; }));
    ASSERT_TRUE(WaitFor([this, before] { return Form->TickCount() >= before + 5; }));
    EXPECT_EQ(Form->FilePanels().PendingListings(), 1);
    EXPECT_NE(WorkerThread.load(), QThread::currentThread());
    Release();
    ASSERT_TRUE(WaitListings());
    Form->Timer1->stop();
    ASSERT_EQ(Form->ListFTP->topLevelItemCount(), 2001);
    EXPECT_EQ(Form->ListFTP->topLevelItem(0)->text(0), QStringLiteral(".."));
    EXPECT_EQ(Form->ListFTP->topLevelItem(1)->text(0), QStringLiteral("t0000.mp3"));
    EXPECT_EQ(RowImage(Form->ListFTP->topLevelItem(1)), int(ImgSong));
    EXPECT_EQ(Form->PanelDir(TPanelKind::FTP), QStringLiteral("/Big"));
    EXPECT_EQ(Form->ListFTP->toolTip(), QStringLiteral("Dateiliste, 2000 Einträge, 0 markiert"));
    EXPECT_EQ(Form->PnlFTP->toolTip(), QStringLiteral("Server-Ordner: /Big"));
}

TEST_F(ListsTest, OrderUpRowBreadcrumbAndJingleImages) {
    for (const char *n : {"b.mp3", "A.mp3", "sub2/", "Sub1/", ".hidden/", ".h.mp3"}) {
        const QString name = QString::fromLatin1(n);
        if (name.endsWith(QLatin1Char('/')))
            MakeDir(QStringLiteral("/Jingles/") + name);
        else
            PutFile(QStringLiteral("/Jingles/") + name, "x");
    }
    bool done = false;
    Form->FilePanels().FTPLoadDir(QStringLiteral("/Jingles"), Form->ListJingle, [&done](bool Ok) { done = Ok; });
    ASSERT_TRUE(WaitListings());
    EXPECT_TRUE(done);
    EXPECT_EQ(Captions(Form->ListJingle), (QStringList{"..", "Sub1", "sub2", ".h.mp3", "A.mp3", "b.mp3"}));
    EXPECT_EQ(RowImage(Form->ListJingle->topLevelItem(4)), int(ImgJingle));
    Form->FilePanels().FTPLoadDir(QStringLiteral("/Jingles"), Form->ListVT);
    ASSERT_TRUE(WaitListings());
    EXPECT_EQ(RowImage(Form->ListVT->topLevelItem(4)), int(ImgSong));
    // The breadcrumb: "/" › Jingles; a click on "/" lists the top folder.
    QList<TPanel *> labels;
    for (TPanel *l : Form->PnlJingle->findChildren<TPanel *>(QStringLiteral("BreadcrumbLabel")))
        labels << l;
    ASSERT_EQ(labels.size(), 2);
    EXPECT_EQ(labels[0]->Caption(), QStringLiteral("/"));
    EXPECT_EQ(labels[1]->Caption(), QStringLiteral("Jingles"));
    EXPECT_TRUE(Form->PnlJingle->Caption().isEmpty());
    EXPECT_EQ(labels[1]->toolTip(), QStringLiteral("/Jingles"));
    // Underlined while the mouse is over it.
    QEvent enter(QEvent::Enter), leave(QEvent::Leave);
    QCoreApplication::sendEvent(labels[1], &enter);
    EXPECT_TRUE(labels[1]->font().underline());
    QCoreApplication::sendEvent(labels[1], &leave);
    EXPECT_FALSE(labels[1]->font().underline());
    QTest::mouseClick(labels[0], Qt::LeftButton);
    ASSERT_TRUE(WaitListings());
    EXPECT_EQ(Form->PanelDir(TPanelKind::Jingle), QStringLiteral("/"));
    EXPECT_EQ(Captions(Form->ListJingle), (QStringList{"Jingles", "Music", "Playlists"}));
    // The top folder shows its "/" (a blank bar would say there is no folder).
    const QList<TPanel *> top = Form->PnlJingle->findChildren<TPanel *>(QStringLiteral("BreadcrumbLabel"));
    ASSERT_EQ(top.size(), 1);
    EXPECT_EQ(top[0]->Caption(), QStringLiteral("/"));
}

TEST_F(ListsTest, AFolderThatVanishedIsMarkedMissing) {
    MakeDir(QStringLiteral("/Music/Rock"));
    Form->PnlPreset->SetCaption(QStringLiteral("Morning"));
    Form->FilePanels().FTPLoadDir(QStringLiteral("/Music/Rock"), Form->ListSong);
    ASSERT_TRUE(WaitListings());
    ASSERT_EQ(Form->PanelDir(TPanelKind::Song), QStringLiteral("/Music/Rock"));
    PresetModified = false;
    QDir(FLocalRoot + QStringLiteral("/Music/Rock")).removeRecursively();
    bool ok = true;
    Form->FilePanels().FTPLoadDir(QString(), Form->ListSong, [&ok](bool Ok) { ok = Ok; });
    ASSERT_TRUE(WaitListings());
    EXPECT_FALSE(ok);
    EXPECT_TRUE(Form->PanelDir(TPanelKind::Song).isEmpty());
    EXPECT_EQ(Form->ListSong->topLevelItemCount(), 0);
    EXPECT_EQ(Form->PnlSong->toolTip(), QStringLiteral("Musikordner: kein Ordner geöffnet"));
    EXPECT_TRUE(PresetModified); // the preset's folder is gone
    EXPECT_TRUE(Form->PnlSong->findChildren<TPanel *>(QStringLiteral("BreadcrumbLabel")).isEmpty());
}

TEST_F(ListsTest, AnAnswerForAnOlderFolderIsDropped) {
    MakeDir(QStringLiteral("/Music/Old"));
    PutFile(QStringLiteral("/Music/Old/old.mp3"), "x");
    PutFile(QStringLiteral("/Playlists/new.m3u8"), "x");
    Hold();
    int oldDone = 0, newDone = 0;
    Form->FilePanels().FTPLoadDir(QStringLiteral("/Music/Old"), Form->ListFTP, [&oldDone](bool) { ++oldDone; });
    ASSERT_TRUE(WaitFor([this] { return Held > 0; }));
    // The presenter moved on before the first answer came.
    Form->FilePanels().FTPLoadDir(QStringLiteral("/Playlists"), Form->ListFTP, [&newDone](bool) { ++newDone; });
    Release();
    ASSERT_TRUE(WaitListings());
    EXPECT_EQ(oldDone, 0);
    EXPECT_EQ(newDone, 1);
    EXPECT_EQ(Form->PanelDir(TPanelKind::FTP), QStringLiteral("/Playlists"));
    EXPECT_EQ(Captions(Form->ListFTP), (QStringList{"..", "new.m3u8"}));
    // A folder change by the window (a profile switch) also outdates a running listing.
    Hold();
    Form->FilePanels().FTPLoadDir(QStringLiteral("/Music/Old"), Form->ListFTP);
    ASSERT_TRUE(WaitFor([this] { return Held > 0; }));
    Form->SetPanelDir(QStringLiteral("PnlFTP"), QString());
    Release();
    ASSERT_TRUE(WaitListings());
    EXPECT_TRUE(Form->PanelDir(TPanelKind::FTP).isEmpty());
}

TEST_F(ListsTest, AssignFolderGivesEachSourceListItsFolderAndTheProfileTheUploadFolder) {
    MakeDir(QStringLiteral("/Music/Pop"));
    PutFile(QStringLiteral("/Music/Pop/song.mp3"), "x");
    Form->PnlPreset->SetCaption(QStringLiteral("Morning"));
    const struct {
        const char *Action;
        TPanelKind Panel;
        QTreeWidget *TMainForm::*List;
        const char *Said;
    } cases[] = {
        {"FTPzuSong1", TPanelKind::Song, &TMainForm::ListSong, "Musikordner ist jetzt /Music/Pop"},
        {"FTPzuVT1", TPanelKind::VT, &TMainForm::ListVT, "Moderationsordner ist jetzt /Music/Pop"},
        {"FTPzuJingle1", TPanelKind::Jingle, &TMainForm::ListJingle, "Jingle-Ordner ist jetzt /Music/Pop"},
        {"FTPzuDrop1", TPanelKind::Drop, &TMainForm::ListDrop, "Drop-Ordner ist jetzt /Music/Pop"},
        {"FTPzuOpnr1", TPanelKind::Opener, &TMainForm::ListOpener, "Opener-Ordner ist jetzt /Music/Pop"},
        {"FTPzuPromo1", TPanelKind::Promo, &TMainForm::ListPromo, "Promo-Ordner ist jetzt /Music/Pop"},
        {"FTPzuCont1", TPanelKind::Cont, &TMainForm::ListCont, "Beitragsordner ist jetzt /Music/Pop"},
    };
    Form->FilePanels().FTPLoadDir(QStringLiteral("/Music"), Form->ListFTP);
    ASSERT_TRUE(WaitListings());
    ASSERT_EQ(Captions(Form->ListFTP), (QStringList{"..", "Pop"}));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Action);
        PresetModified = false;
        Form->ListFTP->clearSelection();
        Form->ListFTP->topLevelItem(1)->setSelected(true); // the folder row "Pop"
        Form->Action(QLatin1String(c.Action))->trigger();
        ASSERT_TRUE(WaitListings());
        EXPECT_EQ(Form->PanelDir(c.Panel), QStringLiteral("/Music/Pop"));
        EXPECT_EQ(Captions((*Form).*c.List), (QStringList{"..", "song.mp3"}));
        EXPECT_TRUE(PresetModified);
        SpokenContains(QLatin1String(c.Said));
    }
    // The up row is no folder to assign; without a selection the shown folder itself is meant.
    Form->ListFTP->clearSelection();
    Form->ListFTP->topLevelItem(0)->setSelected(true);
    Form->Action(QStringLiteral("FTPzuSong1"))->trigger();
    ASSERT_TRUE(WaitListings());
    EXPECT_EQ(Form->PanelDir(TPanelKind::Song), QStringLiteral("/Music/Pop"));
    Form->ListFTP->clearSelection();
    Form->Action(QStringLiteral("FTPzuSong1"))->trigger();
    ASSERT_TRUE(WaitListings());
    EXPECT_EQ(Form->PanelDir(TPanelKind::Song), QStringLiteral("/Music"));
    // The upload folder belongs to the profile and is stored with it.
    Form->ListFTP->topLevelItem(1)->setSelected(true);
    Form->Action(QStringLiteral("FTPzuUserUL1"))->trigger();
    EXPECT_EQ(UsrUploadDir, QStringLiteral("/Music/Pop/"));
    SpokenContains(QStringLiteral("Upload-Ordner ist jetzt /Music/Pop/"));
    Form.reset();
    TIniFile servers(Dir.File(QStringLiteral("Servers.ini")), false);
    EXPECT_EQ(servers.ReadString(QStringLiteral("Server:Standard"), QStringLiteral("Usr-Upload-Dir"), QString()),
              QStringLiteral("/Music/Pop/"));
}

TEST_F(ListsTest, TransferProgressShowsInTheWindowAndTheFocusIsSaidAgain) {
    TFakeClock clock;
    Form->show();
    Form->activateWindow();
    Form->PageCtrlLeft->setCurrentWidget(Form->TabFTP);
    ASSERT_TRUE(WaitListings());
    Form->ListFTP->setFocus();
    QCoreApplication::processEvents();
    SpokenContains(QStringLiteral("Dateiliste"));
    TTransferProgress &p = MainFileServer().Progress();
    p.ShowTransferProgress = true;
    // A size the server did not give: the bar runs, the speed is still shown (not spoken).
    p.WorkBegin(TWorkMode::Read, 0);
    EXPECT_FALSE(Form->ProgressBar1->isHidden());
    EXPECT_EQ(Form->ProgressBar1->maximum(), 0);
    clock.Advance(2000);
    p.Work(TWorkMode::Read, 4096);
    EXPECT_EQ(Form->StatusBar1->PanelText(0), QStringLiteral("Download: 2,00 KB/s"));
    // What the transfer's caller says meanwhile (the same line twice in a row
    // is said once).
    StatusNew(QStringLiteral("Datei geladen"));
    p.WorkEnd(TWorkMode::Read);
    EXPECT_TRUE(Form->ProgressBar1->isHidden());
    EXPECT_EQ(Form->ProgressBar1->maximum(), 1000);
    // Afterwards the focused control is announced again.
    SpokenContains(QStringLiteral("Dateiliste"));
    // A known size: the position in thousandths.
    p.TransferSize = 10000;
    p.WorkBegin(TWorkMode::Write, 10000);
    EXPECT_EQ(Form->ProgressBar1->maximum(), 1000);
    clock.Advance(1000);
    p.Work(TWorkMode::Write, 5000);
    EXPECT_EQ(Form->ProgressBar1->value(), 500);
    EXPECT_EQ(Form->StatusBar1->PanelText(0), QStringLiteral("Upload: 4,88 KB/s"));
    // While a file search runs the bar stays for it.
    SearchRunning = true;
    p.WorkEnd(TWorkMode::Write);
    EXPECT_FALSE(Form->ProgressBar1->isHidden());
    SearchRunning = false;
    p.ShowTransferProgress = false;
    // SFTP transfers show the running bar while they last.
    p.RunningBar(true);
    EXPECT_FALSE(Form->ProgressBar1->isHidden());
    EXPECT_EQ(Form->ProgressBar1->maximum(), 0);
    p.RunningBar(false);
    EXPECT_TRUE(Form->ProgressBar1->isHidden());
}

TEST_F(ListsTest, SourceListsFillOnFirstViewWalkByKeysAndShowTheirFolderInTheFileTab) {
    MakeDir(QStringLiteral("/Music/Pop"));
    PutFile(QStringLiteral("/Music/Pop/song.mp3"), "x");
    MakeDir(QStringLiteral("/Jingles/Xmas"));
    Form->PnlPreset->SetCaption(QStringLiteral("Morning"));
    // Folders as a loaded preset sets them; the lists fill when their page is first shown.
    Form->SetPanelDir(QStringLiteral("PnlSong"), QStringLiteral("/Music"));
    Form->SetPanelDir(QStringLiteral("PnlJingle"), QStringLiteral("/Jingles/Xmas"));
    EXPECT_EQ(Form->ListSong->topLevelItemCount(), 0);
    ClickTab(Form->PageCtrlSrc, Form->TabVT);
    ClickTab(Form->PageCtrlSrc, Form->TabSong);
    ASSERT_TRUE(WaitListings());
    ASSERT_EQ(Captions(Form->ListSong), (QStringList{"..", "Pop"}));
    EXPECT_EQ(Form->ListJingle->topLevelItemCount(), 0); // not shown yet

    // Enter on a folder row opens it, Backspace goes back up.
    QTreeWidget *songs = Form->ListSong;
    Key(songs, Qt::Key_Home);
    Key(songs, Qt::Key_End);
    Key(songs, Qt::Key_Return);
    ASSERT_TRUE(WaitListings());
    SpokenContains(QStringLiteral("Musikordner /Music/Pop"));
    EXPECT_EQ(Captions(songs), (QStringList{"..", "song.mp3"}));
    // Enter on a song opens the list's menu at the row.
    Key(songs, Qt::Key_Home);
    Key(songs, Qt::Key_End);
    Key(songs, Qt::Key_Return);
    SpokenContains(QStringLiteral("Menü für song.mp3"));
    ASSERT_EQ(OpenMenu(), Form->PopTracks);
    OpenMenu()->close();
    PresetModified = false;
    Key(songs, Qt::Key_Backspace);
    ASSERT_TRUE(WaitListings());
    EXPECT_EQ(Form->PanelDir(TPanelKind::Song), QStringLiteral("/Music"));
    EXPECT_FALSE(PresetModified); // still below the server root
    // In the other lists going up leaves the preset's folder.
    ClickTab(Form->PageCtrlSrc, Form->TabJingle);
    ASSERT_TRUE(WaitListings());
    Key(Form->ListJingle, Qt::Key_Backspace);
    ASSERT_TRUE(WaitListings());
    EXPECT_EQ(Form->PanelDir(TPanelKind::Jingle), QStringLiteral("/Jingles"));
    EXPECT_TRUE(PresetModified);

    // A double click on the folder bar shows the folder in the file tab.
    auto *flow = Form->PnlSong->findChild<QWidget *>(QStringLiteral("PnlSongFlow"));
    ASSERT_TRUE(flow);
    QTest::mouseDClick(flow, Qt::LeftButton);
    ASSERT_TRUE(WaitListings());
    EXPECT_EQ(Form->PageCtrlLeft->currentWidget(), Form->TabFTP);
    EXPECT_EQ(Form->PanelDir(TPanelKind::FTP), QStringLiteral("/Music"));
    SpokenContains(QStringLiteral("Musikordner /Music im Dateireiter"));
}
