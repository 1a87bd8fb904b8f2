// The file search through the real main window, in local mode and on the
// rig's FTP and SFTP servers: hits in name order with their folders, folder
// names are no hits, an unreadable folder is told, and a cancelled search
// never reaches the one started after it.
#include "searchfixture.h"

#include "mainwindow/shell/mainstate.h"

#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QTest>
#include <atomic>

namespace {
class FileSearchTest : public SearchFormTest {
protected:
    // b is found first (in the start folder), a and C in sub-folders after it;
    // "song folder" matches by name but only its matching file is a hit.
    void MakeTree() {
        PutFile(QStringLiteral("/Music/song-b.mp3"), "b");
        PutFile(QStringLiteral("/Music/other.mp3"), "o");
        PutFile(QStringLiteral("/Music/A/song-a.mp3"), "a");
        PutFile(QStringLiteral("/Music/B/Song-C.mp3"), "c");
        PutFile(QStringLiteral("/Music/song folder/inner.mp3"), "i");
        PutFile(QStringLiteral("/Music/song folder/song-d.mp3"), "d");
        PutFile(QStringLiteral("/Music/.hidden/song-h.mp3"), "h");
    }
    QString Folder(const QString &Rel) const {
        return FServerRoot.isEmpty() ? Rel : FServerRoot + Rel;
    }
    void Search(const QString &Dir, const QString &Text) {
        Form->FileSearch().FTPFileSearch(ServerPath(Dir), Form->ListSong, Text, true);
        ASSERT_TRUE(WaitSearchEnd());
    }
    void ExpectTreeHits(bool HiddenFoldersToo) {
        MakeTree();
        Search(QStringLiteral("/Music"), QStringLiteral("SONG"));
        QStringList want = {"song-a.mp3|" + Folder("/Music/A"), "song-b.mp3|" + Folder("/Music"),
                            "Song-C.mp3|" + Folder("/Music/B"), "song-d.mp3|" + Folder("/Music/song folder")};
        if (HiddenFoldersToo)
            want << "song-h.mp3|" + Folder("/Music/.hidden");
        EXPECT_EQ(Rows(), want);
        EXPECT_FALSE(SearchRunning);
        EXPECT_TRUE(Form->EdSongSearch->isEnabled());
        SpokenContains(QStringLiteral("Suche beendet, %1 Treffer").arg(want.size()));
    }
    // A folder only root may open: the rig's server user cannot read it.
    void MakeLockedFolder(const QString &Rel) {
        MakeDir(Rel);
        QFile::setPermissions(LocalOf(ServerPath(Rel)),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
};
} // namespace

TEST_F(FileSearchTest, LocalHitsComeInNameOrderWithTheirFoldersAndFolderNamesAreNoHits) {
    UseLocalStation();
    ExpectTreeHits(true); // local mode searches hidden folders too
}

TEST_F(FileSearchTest, FtpHitsComeInNameOrderWithTheirFoldersAndFolderNamesAreNoHits) {
    KV_REQUIRE_RIG("KV_FTP_PORT");
    ASSERT_TRUE(UseFtpStation());
    ExpectTreeHits(false);
}

TEST_F(FileSearchTest, SftpHitsComeInNameOrderWithTheirFoldersAndFolderNamesAreNoHits) {
    KV_REQUIRE_RIG("KV_SFTP_PORT");
    ASSERT_TRUE(UseSftpStation());
    ExpectTreeHits(false);
}

TEST_F(FileSearchTest, TheFileListShowsSizeTimeAndFolderOfEachHit) {
    UseLocalStation();
    PutFile(QStringLiteral("/Music/A/song-a.mp3"), "12345");
    Form->FileSearch().FTPFileSearch(QStringLiteral("/Music"), Form->ListFTP, QStringLiteral("song"), true);
    ASSERT_TRUE(WaitSearchEnd()); // walked on a worker, as in the other modes
    ASSERT_EQ(Form->ListFTP->topLevelItemCount(), 1);
    const QTreeWidgetItem *it = Form->ListFTP->topLevelItem(0);
    EXPECT_EQ(it->text(0), QStringLiteral("song-a.mp3"));
    EXPECT_EQ(it->text(1), QStringLiteral("5"));
    EXPECT_FALSE(it->text(2).isEmpty());
    EXPECT_EQ(it->text(3), QStringLiteral("/Music/A"));
}

TEST_F(FileSearchTest, LocalFolderThatCannotBeReadIsToldAndAMissingStartFolderEndsWithNoHits) {
    UseLocalStation();
    MakeTree();
    // A link inside the station that leads out of it: the program refuses to read it.
    const QString outside = Dir.File(QStringLiteral("outside"));
    QDir().mkpath(outside);
    QFile(outside + QStringLiteral("/song-x.mp3")).open(QIODevice::WriteOnly);
    ASSERT_TRUE(QFile::link(outside, LocalOf(QStringLiteral("/Music/Z-link"))));
    Search(QStringLiteral("/Music"), QStringLiteral("song"));
    EXPECT_FALSE(Rows().join(' ').contains(QStringLiteral("song-x"))) << Rows().join(' ').toStdString();
    SpokenContains(QStringLiteral("Ordner /Music/Z-link nicht lesbar, die Suche endete dort"));
    EXPECT_TRUE(Dir.ReadText(QStringLiteral("Kalvora.log")).contains(QStringLiteral("FTPFileSearchWorker(Local)")));

    Form->show();
    Form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    Form->PnlSearch->setVisible(true);
    Search(QStringLiteral("/Nope"), QStringLiteral("song"));
    EXPECT_TRUE(Rows().isEmpty());
    SpokenAll({QStringLiteral("Suche beendet, 0 Treffer"), QStringLiteral("Ordner /Nope nicht lesbar")});
    EXPECT_EQ(QApplication::focusWidget(), Form->EdSongSearch);
}

TEST_F(FileSearchTest, FtpFolderThatCannotBeEnteredEndsTheSearchAndSaysWhere) {
    KV_REQUIRE_RIG("KV_FTP_PORT");
    ASSERT_TRUE(UseFtpStation());
    PutFile(QStringLiteral("/Lock/song-1.mp3"), "1");
    MakeLockedFolder(QStringLiteral("/Lock/Locked"));
    Search(QStringLiteral("/Lock"), QStringLiteral("song"));
    EXPECT_EQ(Rows(), QStringList{"song-1.mp3|" + Folder("/Lock")});
    SpokenAll({QStringLiteral("Suche beendet, 1 Treffer"),
               QStringLiteral("Ordner ") + Folder("/Lock/Locked") + QStringLiteral(" nicht lesbar, die Suche endete dort")});
}

TEST_F(FileSearchTest, SftpFolderThatCannotBeReadIsSkippedAndNamed) {
    KV_REQUIRE_RIG("KV_SFTP_PORT");
    ASSERT_TRUE(UseSftpStation());
    PutFile(QStringLiteral("/Lock/song-1.mp3"), "1");
    PutFile(QStringLiteral("/Lock/Open/song-3.mp3"), "3");
    MakeLockedFolder(QStringLiteral("/Lock/Locked"));
    Search(QStringLiteral("/Lock"), QStringLiteral("song"));
    EXPECT_EQ(Rows(), (QStringList{"song-1.mp3|" + Folder("/Lock"), "song-3.mp3|" + Folder("/Lock/Open")}));
    SpokenAll({QStringLiteral("Suche beendet, 2 Treffer"),
               QStringLiteral("Ordner ") + Folder("/Lock/Locked") + QStringLiteral(" nicht lesbar, übersprungen")});
}

// Esc stops a search whose hits are still on their way; a search started at
// once gets none of them, and the old worker's end does not end it.
TEST_F(FileSearchTest, CancelThenSearchAgainAtOnceShowsOnlyTheNewSearchsHits) {
    KV_REQUIRE_RIG("KV_FTP_PORT");
    ASSERT_TRUE(UseFtpStation());
    MakeTree();
    PutFile(QStringLiteral("/Music/B/other-2.mp3"), "o");
    TFileSearch &fs = Form->FileSearch();
    const quint64 first = fs.Generation() + 1, second = first + 1;
    // Shared with the workers, which may outlive a failed test case.
    auto holdFirst = std::make_shared<QSemaphore>(), holdSecond = std::make_shared<QSemaphore>();
    auto firstHeld = std::make_shared<std::atomic<int>>(0);
    struct TRelease {
        std::shared_ptr<QSemaphore> A, B;
        ~TRelease() {
            A->release(1000);
            B->release(1000);
        }
    } release{holdFirst, holdSecond};
    fs.SetHitGateForTests([=](quint64 Gen) {
        if (Gen == first) {
            ++*firstHeld;
            holdFirst->acquire();
        } else if (Gen == second) {
            holdSecond->acquire();
        }
    });
    Form->show();
    Form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    Form->PnlSearch->setVisible(true);
    Form->SetPanelDir(QStringLiteral("PnlSong"), ServerPath(QStringLiteral("/Music")));
    fs.FTPFileSearch(ServerPath(QStringLiteral("/Music")), Form->ListSong, QStringLiteral("song"), true);
    ASSERT_TRUE(fs.Running());
    EXPECT_TRUE(SearchRunning);
    ASSERT_TRUE(WaitFor([&] { return *firstHeld > 0; }));
    // A second start while one runs does nothing.
    fs.FTPFileSearch(ServerPath(QStringLiteral("/Music")), Form->ListSong, QStringLiteral("other"), true);
    EXPECT_EQ(fs.Generation(), first);

    QTest::keyClick(Form->ListSong, Qt::Key_Escape);
    EXPECT_FALSE(fs.Running());
    EXPECT_FALSE(SearchRunning);
    EXPECT_TRUE(Form->EdSongSearch->isEnabled());
    SpokenContains(QStringLiteral("Suche beendet, 0 Treffer"));

    // At once a new search, by keys in the search field.
    Form->EdSongSearch->setFocus();
    Form->EdSongSearch->setText(QStringLiteral("other"));
    QTest::keyClick(Form->EdSongSearch, Qt::Key_Return);
    ASSERT_EQ(fs.Generation(), second);
    ASSERT_TRUE(fs.Running());
    // The first worker goes on: its hit and its end arrive now.
    holdFirst->release(1000);
    ASSERT_TRUE(WaitFor([&] { return fs.WorkersEnded() >= 1; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(fs.Running()) << "the old worker ended the new search";
    EXPECT_TRUE(Rows().isEmpty()) << Rows().join(' ').toStdString();
    holdSecond->release(1000);
    ASSERT_TRUE(WaitSearchEnd());
    EXPECT_EQ(Rows(), (QStringList{"other-2.mp3|" + Folder("/Music/B"), "other.mp3|" + Folder("/Music")}));
    SpokenContains(QStringLiteral("Suche beendet, 2 Treffer"));
    fs.SetHitGateForTests(nullptr);
}

// The worker's own session never asks about host keys: the main session asks
// first. After No, the search says that nothing was searched.
TEST_F(FileSearchTest, SftpHostNotYetKnownIsAskedByTheMainSessionFirst) {
    KV_REQUIRE_RIG("KV_SFTP_PORT");
    ASSERT_TRUE(UseSftpStation());
    PutFile(QStringLiteral("/Music/song-b.mp3"), "b");
    Dir.WriteText(QStringLiteral("sftp_known_hosts"), QString());
    Dialogs.Answers = {mrNo};
    Search(QStringLiteral("/Music"), QStringLiteral("song"));
    EXPECT_EQ(Dialogs.Questions.size(), 1);
    EXPECT_TRUE(Rows().isEmpty());
    SpokenAll({QStringLiteral("Suche beendet, 0 Treffer"), QStringLiteral("Keine Verbindung zum Dateiserver")});

    Dialogs.Answers = {mrYes};
    Search(QStringLiteral("/Music"), QStringLiteral("song"));
    EXPECT_EQ(Dialogs.Questions.size(), 2);
    EXPECT_EQ(Rows(), QStringList{"song-b.mp3|" + Folder("/Music")});
}
