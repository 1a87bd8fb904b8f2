// The file tab's file operations through the real main window, in a local
// station folder and on the rig's FTP server: delete with "Yes to all" and
// Cancel, download with the overwrite question, upload, new folder, rename
// (the extension is kept, bad names are refused), the menu's hints, and a
// presenter's way through all of it by keys.
#include "panelfixture.h"

#include "core/entrykinds.h"
#include "core/texts/texts.h"
#include "files/fileserver.h"
#include "files/listrows.h"
#include "files/ui/editfrm.h"
#include "mainwindow/shell/bilder.h"
#include "mainwindow/filetab/filepanels.h"
#include "mainwindow/filetab/rules/filetabrules.h"
#include "mainwindow/shell/mainstate.h"
#include "support/stallproxy.h"
#include "widgets/panel.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QMimeData>
#include <QUrl>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::string S(const QString &T) { return T.toStdString(); }

// Runs Drive on the text editor once it is shown modally.
void WhenEditorShows(std::function<void(TEditForm &)> Drive) {
    auto *t = new QTimer;
    QObject::connect(t, &QTimer::timeout, [t, Drive] {
        auto *f = qobject_cast<TEditForm *>(QApplication::activeModalWidget());
        if (!f || !f->isVisible())
            return;
        t->stop();
        t->deleteLater();
        Drive(*f);
        if (f->isVisible())
            f->done(QDialog::Rejected); // a drive that did not close it must not hang the test
    });
    t->start(10);
}

class FileTabTest : public PanelFormTest {
protected:
    // 0: a local folder, 1: the rig's FTP server, 2: its SFTP server.
    bool Use(int Station) {
        if (Station == 0) {
            UseLocalStation();
            return true;
        }
        if (!(Station == 2 ? UseSftpStation() : UseFtpStation()))
            return false;
        // The rig's FTP user works in these folders too.
        for (const QString &d : {FLocalRoot, FLocalRoot + "/Music", FLocalRoot + "/Playlists"})
            QFile::setPermissions(d, QFileDevice::Permissions(0x7777));
        return true;
    }
    void TearDown() override {
        PanelFormTest::TearDown();
        if (!FServerRoot.isEmpty())
            QDir(FLocalRoot).removeRecursively();
    }
    void MakeOpenDir(const QString &Rel) {
        MakeDir(Rel);
        QFile::setPermissions(FLocalRoot + Rel, QFileDevice::Permissions(0x7777));
    }
    bool Exists(const QString &Rel) const { return QFileInfo::exists(FLocalRoot + Rel); }
    void Show(const QString &Rel) {
        Form->FilePanels().ShowFtpFolder(ServerPath(Rel));
        ASSERT_TRUE(WaitListings());
        Dialogs.Questions.clear();
    }
    void Select(const QStringList &Names) {
        QTreeWidget *l = Form->ListFTP;
        l->clearSelection();
        for (int i = 0; i < l->topLevelItemCount(); ++i)
            if (Names.contains(l->topLevelItem(i)->text(0)))
                l->topLevelItem(i)->setSelected(true);
    }
    // As from the pop-up menu: it is set up first, then the action runs.
    void Do(const char *Action) {
        Form->RunHandler(QStringLiteral("PopFTPPopup"), Form->PopFTP);
        QAction *a = Form->Action(QLatin1String(Action));
        ASSERT_TRUE(a);
        ASSERT_TRUE(a->isEnabled()) << Action;
        a->trigger();
        ASSERT_TRUE(WaitListings());
    }
    QStringList Rows() const { return Captions(Form->ListFTP); }
    // Waits until something said so far contains Part (nothing is used up).
    bool Heard(const QString &Part) {
        const bool found = WaitFor([&] {
            FHeard += Voice->Take();
            for (const QString &t : FHeard)
                if (t.contains(Part))
                    return true;
            return false;
        }, 5000);
        if (!found)
            ADD_FAILURE() << "not spoken: " << S(Part) << "\nspoken: " << S(FHeard.join(" / "));
        return found;
    }
    void ForgetHeard() {
        WaitFor([] { return false; }, 50);
        FHeard.clear();
        Voice->Take();
    }
    QStringList FHeard;
    QStringList QuestionTexts() const {
        QStringList r;
        for (const auto &q : Dialogs.Questions)
            r << q.Text;
        return r;
    }
};

class FileTabStations : public FileTabTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        FileTabTest::SetUp();
        if (GetParam() == 1)
            KV_REQUIRE_RIG("KV_FTP_PORT");
        if (GetParam() == 2)
            KV_REQUIRE_RIG("KV_SFTP_PORT");
        ASSERT_TRUE(Use(GetParam()));
    }
};
INSTANTIATE_TEST_SUITE_P(Station, FileTabStations, ::testing::Values(0, 1, 2), [](const auto &I) {
    return std::string(I.param == 0 ? "Local" : I.param == 1 ? "Ftp" : "Sftp");
});
} // namespace

TEST_P(FileTabStations, DeleteWithYesToAllStillAsksAboutFolders) {
    MakeOpenDir("/Music/Full");
    MakeOpenDir("/Music/Sub");
    PutFile("/Music/Full/keep.mp3", "x");
    for (const char *f : {"/Music/a.mp3", "/Music/b.mp3", "/Music/c.txt"})
        PutFile(f, "x");
    Show("/Music");
    ASSERT_EQ(Rows(), (QStringList{"..", "Full", "Sub", "a.mp3", "b.mp3", "c.txt"}));
    Form->ListFTP->selectAll();
    // Full (not empty): Yes; Sub: Yes; a.mp3: Yes to all; b and c go without a question.
    Dialogs.Answers = {mrYes, mrYes, mrYesToAll};
    Do("FTPDel1");
    EXPECT_EQ(QuestionTexts(), (QStringList{TransLang("FTP-Del-Dir-Qry", {"Full"}), TransLang("FTP-Del-Dir-Qry", {"Sub"}),
                                            TransLang("FTP-Del-File-Qry", {"a.mp3"})}));
    ASSERT_EQ(Dialogs.Questions.size(), 3);
    EXPECT_EQ(Dialogs.Questions[0].Buttons, TMsgDlgButtons(mbYes | mbNo));
    EXPECT_EQ(Dialogs.Questions[2].Buttons, TMsgDlgButtons(mbYes | mbNo | mbCancel | mbYesToAll));
    EXPECT_EQ(Dialogs.Questions[2].Default, mbNo);
    Heard(Tr("FTP-RmDir-Err-Msg"));
    Heard(TransLang("FTP-RmDir-OK-Msg", {"Sub"}));
    for (const char *f : {"a.mp3", "b.mp3", "c.txt"})
        Heard(TransLang("FTP-Del-File-Msg", {f})); // said for each, asked only for the first
    Heard(TransLang("FTP-Del-Files-OK-Msg", {3}));
    EXPECT_TRUE(Exists("/Music/Full/keep.mp3"));
    EXPECT_FALSE(Exists("/Music/Sub"));
    EXPECT_FALSE(Exists("/Music/a.mp3") || Exists("/Music/b.mp3") || Exists("/Music/c.txt"));
    ASSERT_TRUE(WaitListings());
    EXPECT_EQ(Rows(), (QStringList{"..", "Full"})); // reloaded
}

// The deletes run on a worker: a file the FTP server refuses to delete (its
// folder is not writable for it) is said in the server's words; a server that
// stops answering is said as such; the window's thread never waits for it.
TEST_F(FileTabTest, ADeleteRefusedOrUnansweredIsSaid) {
    KV_REQUIRE_RIG("KV_FTP_PORT");
    ASSERT_TRUE(Use(1));
    MakeOpenDir("/Music/Locked");
    PutFile("/Music/Locked/a.mp3", "x");
    PutFile("/Music/b.mp3", "x");
    Show("/Music/Locked");
    ASSERT_EQ(Rows(), (QStringList{"..", "a.mp3"}));
    auto relay = std::make_unique<TStallProxy>(RigEnv("KV_FTP_PORT").toInt());
    TFileServerSettings s = MainFileServer().Settings();
    s.Port = relay->Port;
    MainFileServer().Configure(s);
    ASSERT_TRUE(Reported([&](auto Done) { Form->FTPConnectThen(Done); }));
    TGuardProbe guard;

    QFile::setPermissions(FLocalRoot + "/Music/Locked", QFileDevice::Permissions(0x7555));
    Select({"a.mp3"});
    Dialogs.Answers = {mrYes};
    Do("FTPDel1");
    Heard(Tr("FTP-Del-Wait-Msg"));
    Heard(Tr("FTP-Del-Err-Msg"));
    Heard(TransLang("FS-Write-Why-Msg", {QString()}));
    EXPECT_TRUE(Exists("/Music/Locked/a.mp3"));
    QFile::setPermissions(FLocalRoot + "/Music/Locked", QFileDevice::Permissions(0x7777));
    ASSERT_TRUE(WaitListings()); // the folder read again after the delete

    ForgetHeard();
    relay->Hold();
    const int before = relay->Connections.load();
    Select({"a.mp3"});
    Dialogs.Answers = {mrYes};
    Do("FTPDel1");
    Heard(Tr("FTP-Del-Wait-Msg"));
    ASSERT_TRUE(WaitFor([&] { return relay->Connections.load() > before; }));
    relay.reset(); // the connection closes without an answer
    Heard(Tr("FTP-Del-Err-Msg"));
    Heard(Tr("FTP-NoAnswer-Msg"));
    EXPECT_TRUE(Exists("/Music/Locked/a.mp3"));
    EXPECT_TRUE(guard.Tripped.isEmpty()) << guard.Found();
}

// F5 on the file tab while the file server holds every answer: within a
// second it says that it waits for the folder; a server that then closes
// the connection without an answer is said as one that does not answer.
// Ctrl+V before the folder is listed says why nothing is pasted.
TEST_F(FileTabTest, F5AndPasteWhileTheServerIsSilentSayTheirWait) {
    KV_REQUIRE_RIG("KV_FTP_PORT");
    ASSERT_TRUE(Use(1));
    PutFile("/Music/a.mp3", "x");
    auto relay = std::make_unique<TStallProxy>(RigEnv("KV_FTP_PORT").toInt());
    TFileServerSettings s = MainFileServer().Settings();
    s.Port = relay->Port;
    MainFileServer().Configure(s);
    ASSERT_TRUE(Reported([&](auto Done) { Form->FTPConnectThen(Done); }));
    ASSERT_TRUE(WaitListings());
    ASSERT_TRUE(Form->FilePanels().Dir(TPanelKind::FTP).isEmpty());
    relay->Hold();
    ClickTab(Form->PageCtrlLeft, Form->TabFTP);
    Form->ListFTP->setFocus();
    ForgetHeard();
    const QString waits = Tr("FTP-Wait-List-Msg");
    ASSERT_TRUE(waits.startsWith("Warte auf den Dateiserver")) << S(waits);
    QElapsedTimer took;
    took.start();
    Key(Form->ListFTP, Qt::Key_F5);
    ASSERT_TRUE(Heard(waits));
    EXPECT_LT(took.elapsed(), 1500);

    // Ctrl+V while the folder is not listed yet: said, nothing goes.
    ASSERT_TRUE(Form->FilePanels().Dir(TPanelKind::FTP).isEmpty());
    {
        const QString upload = Dir.Dir() + "/upload.mp3";
        QFile f(upload);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.close();
        auto *mime = new QMimeData;
        mime->setUrls({QUrl::fromLocalFile(upload)});
        QApplication::clipboard()->setMimeData(mime);
        UsrUploadDir = QStringLiteral("/Upload"); // Ctrl+V uploads with an upload folder set
        QTest::keyClick(Form->ListFTP, Qt::Key_V, Qt::ControlModifier);
        Heard(Tr("FTP-Paste-Wait-Msg"));
    }

    relay.reset(); // the connection closes without an answer
    Heard(Tr("FTP-NoAnswer-Msg"));
    ASSERT_TRUE(WaitListings());
    EXPECT_FALSE(Exists("/upload.mp3"));
}

// A folder opened while the file server holds every answer, in the file
// tab (a double-click or Enter on it) and in a source list: within a second
// it says that it waits for the folder, once; then the folder, or that the
// server does not answer (and no folder change).
TEST_F(FileTabTest, AFolderOpenedWhileTheServerIsSilentSaysItsWaitThenItsOutcome) {
    KV_REQUIRE_RIG("KV_FTP_PORT");
    ASSERT_TRUE(Use(1));
    MakeOpenDir("/Music/Sub");
    PutFile("/Music/Sub/a.mp3", "x");
    auto relay = std::make_unique<TStallProxy>(RigEnv("KV_FTP_PORT").toInt());
    TFileServerSettings s = MainFileServer().Settings();
    s.Port = relay->Port;
    MainFileServer().Configure(s);
    ASSERT_TRUE(Reported([&](auto Done) { Form->FTPConnectThen(Done); }));
    Show("/Music");
    ASSERT_EQ(Rows(), (QStringList{"..", "Sub"}));
    const QString waits = Tr("FTP-Wait-List-Msg");
    const auto count = [&](const QString &Part) {
        FHeard += Voice->Take();
        return int(std::count_if(FHeard.begin(), FHeard.end(), [&](const QString &T) { return T.contains(Part); }));
    };

    // The file tab: the folder comes once the server answers again.
    ClickTab(Form->PageCtrlLeft, Form->TabFTP);
    ASSERT_TRUE(WaitListings()); // the tab shown lists its folder again
    Form->ListFTP->setFocus();
    Select({"Sub"});
    ForgetHeard();
    relay->Hold();
    QElapsedTimer took;
    took.start();
    Form->RunHandler("ListFTPDblClick", Form->ListFTP);
    ASSERT_TRUE(Heard(waits));
    EXPECT_LT(took.elapsed(), 1500);
    relay->Release();
    Heard(TransLang("FTP-Dir-Chg-Msg", {ServerPath("/Music/Sub")}));
    ASSERT_TRUE(WaitListings());
    EXPECT_EQ(count(waits), 1) << S(FHeard.join(" / "));
    EXPECT_EQ(Rows(), (QStringList{"..", "a.mp3"}));

    // An empty folder opened by its name: the folder is said all the same.
    MakeOpenDir("/Music/Sub/Empty");
    Show("/Music/Sub");
    Select({"Empty"});
    ForgetHeard();
    Form->RunHandler("ListFTPDblClick", Form->ListFTP);
    Heard(TransLang("FTP-Dir-Chg-Msg", {ServerPath("/Music/Sub/Empty")}));
    ASSERT_TRUE(WaitListings());
    EXPECT_EQ(Rows(), (QStringList{".."}));

    // The song list: a server that closes without an answer is said as such.
    Form->FilePanels().FTPLoadDir(ServerPath("/Music"), Form->ListSong);
    ASSERT_TRUE(WaitListings());
    ASSERT_EQ(Captions(Form->ListSong), (QStringList{"..", "Sub"}));
    Form->ListSong->setFocus();
    Form->ListSong->clearSelection();
    Form->ListSong->topLevelItem(1)->setSelected(true);
    ForgetHeard();
    relay->Hold();
    took.restart();
    Key(Form->ListSong, Qt::Key_Return); // a folder row: opened
    ASSERT_EQ(OpenMenu(), nullptr);
    ASSERT_TRUE(Heard(waits));
    EXPECT_LT(took.elapsed(), 1500);
    relay.reset(); // the connection closes without an answer
    Heard(Tr("FTP-NoAnswer-Msg"));
    ASSERT_TRUE(WaitListings());
    EXPECT_EQ(count(waits), 1) << S(FHeard.join(" / "));
    EXPECT_EQ(count(TransLang("Trk-Nav-Song-Msg", {QString()}).trimmed()), 0)
        << "a folder change said for a folder not opened: " << S(FHeard.join(" / "));
}

// A folder the FTP server does not let the panel into leaves the panel in
// the folder it showed, with its rows, and is said in the server's words;
// only a folder that a whole listing of its parent lacks is said missing.
TEST_F(FileTabTest, AFolderThatCannotBeOpenedKeepsTheFolderShown) {
    KV_REQUIRE_RIG("KV_FTP_PORT");
    ASSERT_TRUE(Use(1));
    MakeOpenDir("/Music/Locked");
    MakeOpenDir("/Music/Gone");
    PutFile("/Music/a.mp3", "x");
    Show("/Music");
    ASSERT_EQ(Rows(), (QStringList{"..", "Gone", "Locked", "a.mp3"}));
    const QString shown = Form->FilePanels().Dir(TPanelKind::FTP);
    ASSERT_FALSE(shown.isEmpty());

    QFile::setPermissions(FLocalRoot + "/Music/Locked", QFileDevice::Permissions(0x7000));
    ForgetHeard();
    Select({"Locked"});
    Form->RunHandler("ListFTPDblClick", Form->ListFTP);
    Heard(TransLang("FTP-Dir-Open-Err-Msg", {"Locked"}));
    Heard(TransLang("FS-Write-Why-Msg", {QString()}));
    ASSERT_TRUE(WaitListings());
    EXPECT_EQ(S(Form->FilePanels().Dir(TPanelKind::FTP)), S(shown));
    EXPECT_EQ(Rows(), (QStringList{"..", "Gone", "Locked", "a.mp3"}));
    QFile::setPermissions(FLocalRoot + "/Music/Locked", QFileDevice::Permissions(0x7777));

    // Gone since the folder was listed: its parent, read whole, lacks it.
    ASSERT_TRUE(QDir(FLocalRoot + "/Music/Gone").removeRecursively());
    ForgetHeard();
    Select({"Gone"});
    Form->RunHandler("ListFTPDblClick", Form->ListFTP);
    Heard(TransLang("FTP-Dir-Missing-Msg", {"Gone"}));
    ASSERT_TRUE(WaitListings());
}

TEST_P(FileTabStations, CancelStopsAtOnceAndKeepsWhatWasDeleted) {
    for (const char *f : {"/Music/a.mp3", "/Music/b.mp3", "/Music/c.mp3"})
        PutFile(f, "x");
    Show("/Music");
    Select({"a.mp3", "b.mp3", "c.mp3"});
    Dialogs.Answers = {mrYes, mrCancel};
    Do("FTPDel1");
    EXPECT_EQ(Dialogs.Questions.size(), 2);
    Heard(Tr("FTP-Del-Abrt-Msg"));
    // What was agreed to before goes, on a worker.
    EXPECT_TRUE(WaitFor([this] { return !Exists("/Music/a.mp3"); }));
    EXPECT_TRUE(Exists("/Music/b.mp3"));
    EXPECT_TRUE(Exists("/Music/c.mp3"));
    // No summary and no reload: the deleted row is still shown.
    EXPECT_EQ(Rows(), (QStringList{"..", "a.mp3", "b.mp3", "c.mp3"}));
    // No keeps a file; "Yes to all" given later covers the rest.
    Show("/Music");
    Select({"b.mp3", "c.mp3"});
    Dialogs.Answers = {mrNo, mrYesToAll};
    Do("FTPDel1");
    Heard(Tr("FTP-Del-File-OK-Msg"));
    EXPECT_TRUE(Exists("/Music/b.mp3"));
    EXPECT_FALSE(Exists("/Music/c.mp3"));
}

TEST_P(FileTabStations, RenameKeepsTheExtension) {
    const struct {
        const char *Old, *Answer, *New;
    } cases[] = {
        {"song.mp3", "neu", "neu.mp3"},
        {"take.mp3", "Take2.MP3", "Take2.MP3"}, // the extension in another case is not doubled
        {"liste.m3u8", "  abend  ", "abend.m3u8"},
        {"notes.txt", "n.wav", "n.wav.txt"},
        {"README", "info", "info"},
        {"Sub", "Sub2.d", "Sub2.d"}, // a folder keeps what was typed
    };
    for (const auto &c : cases) {
        if (QByteArray(c.Old) == "Sub")
            MakeOpenDir("/Music/Sub");
        else
            PutFile(QStringLiteral("/Music/") + c.Old, "x");
    }
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Old);
        Show("/Music");
        Select({c.Old});
        Dialogs.InputAnswers = {c.Answer};
        Do("FTPRenDir1");
        ASSERT_EQ(Dialogs.Inputs.size(), 1);
        EXPECT_EQ(Dialogs.Inputs.takeFirst().first, Tr("FTP-Ren-Qry-Tit"));
        Heard(TransLang("FTP-Ren-OK-Msg", {c.New}));
        EXPECT_TRUE(Exists(QStringLiteral("/Music/") + c.New));
        EXPECT_FALSE(Exists(QStringLiteral("/Music/") + c.Old));
        EXPECT_TRUE(Rows().contains(c.New));
    }
}

// A rename or an upload onto a name that is taken asks first (No keeps
// both files, Yes replaces), and a folder whose listing cannot be read whole
// is never written into under a name it may hold: each outcome is said.
TEST_P(FileTabStations, RenameAndUploadOntoATakenNameAskFirst) {
    PutFile("/Music/a.mp3", "A");
    PutFile("/Music/b.mp3", "B");
    Show("/Music");
    Select({"a.mp3"});
    Dialogs.InputAnswers = {"b"};
    Dialogs.Answers = {mrNo};
    Do("FTPRenDir1");
    ASSERT_EQ(QuestionTexts(), QStringList{TransLang("FS-Replace-Qry", {"b.mp3"})});
    EXPECT_EQ(Dialogs.Questions[0].Default, mbNo);
    Heard(TransLang("FS-Replace-Qry", {"b.mp3"}));
    Heard(TransLang("FS-Write-Exists-Msg", {"b.mp3"}));
    EXPECT_EQ(FileData("/Music/a.mp3"), "A");
    EXPECT_EQ(FileData("/Music/b.mp3"), "B");
    Dialogs.Questions.clear();
    Select({"a.mp3"});
    Dialogs.InputAnswers = {"b"};
    Dialogs.Answers = {mrYes};
    Do("FTPRenDir1");
    Heard(TransLang("FTP-Ren-OK-Msg", {"b.mp3"}));
    EXPECT_FALSE(Exists("/Music/a.mp3"));
    EXPECT_EQ(FileData("/Music/b.mp3"), "A");
    EXPECT_EQ(Rows(), (QStringList{"..", "b.mp3"}));

    // An upload of a file of a name that is there: No keeps the server's file.
    Dir.WriteText("b.mp3", "mine");
    QFile::setPermissions(Dir.File("b.mp3"), QFileDevice::Permissions(0x6666));
    Dialogs.Questions.clear();
    Dialogs.FileAnswers = {Dir.File("b.mp3")};
    Dialogs.Answers = {mrNo};
    Do("FTPUpload1");
    ASSERT_EQ(QuestionTexts(), QStringList{TransLang("FS-Replace-Qry", {"b.mp3"})});
    Heard(TransLang("FS-Write-Exists-Msg", {"b.mp3"}));
    EXPECT_EQ(FileData("/Music/b.mp3"), "A");

    // A name the folder's listing could not read: nothing is renamed onto a
    // name it may hold (a name its line holds; any name that is not plain
    // ASCII for one that is not UTF-8). (A line break splits an FTP listing;
    // a name that is not UTF-8 stands in for it where the protocol lists
    // names whole.)
    const QByteArray odd = GetParam() == 1 ? QByteArray("line\nbreak.mp3") : QByteArray("Caf\xe9.mp3");
    {
        const QByteArray raw = QFile::encodeName(FLocalRoot + "/Music/") + odd;
        FILE *f = fopen(raw.constData(), "w");
        ASSERT_TRUE(f);
        fclose(f);
        ::chmod(raw.constData(), 0666);
    }
    Show("/Music");
    Select({"b.mp3"});
    Dialogs.Questions.clear();
    const QString hidden = GetParam() == 1 ? QStringLiteral("break") : QString::fromUtf8("Café");
    Dialogs.InputAnswers = {hidden};
    Do("FTPRenDir1");
    Heard(TransLang("FS-Write-Unknown-Msg", {hidden + ".mp3"}));
    EXPECT_TRUE(Dialogs.Questions.isEmpty());
    EXPECT_FALSE(Exists("/Music/" + hidden + ".mp3"));
    EXPECT_EQ(FileData("/Music/b.mp3"), "A");
    ::unlink((QFile::encodeName(FLocalRoot + "/Music/") + odd).constData());
}

TEST_P(FileTabStations, NamesThatAreNoPlainNameAreRefused) {
    MakeOpenDir("/Music/Sub");
    PutFile("/Music/song.mp3", "x");
    Show("/Music");
    const char *bad[] = {"a/b", "a\\b", ".", "..", "x\ty", "../up", "/abs"};
    for (const char *name : bad) {
        SCOPED_TRACE(name);
        Dialogs.InputAnswers = {name};
        Do("FTPMkDir1");
        Heard(TransLang("FTP-Name-Bad-Msg", {ShownName(name)}));
    }
    // Renames: a folder to "..", a file into another folder.
    for (const auto &[row, answer] : {std::pair{"Sub", ".."}, std::pair{"song.mp3", "../x"}, std::pair{"Sub", "a\\b"}}) {
        Select({row});
        Dialogs.InputAnswers = {answer};
        Do("FTPRenDir1");
        Heard(QStringLiteral("ist nicht erlaubt"));
    }
    auto names = [](const QString &Folder) {
        QStringList l = QDir(Folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        l.sort();
        return l;
    };
    EXPECT_EQ(names(FLocalRoot + "/Music"), (QStringList{"Sub", "song.mp3"}));
    EXPECT_EQ(names(FLocalRoot), (QStringList{"Music", "Playlists"}));
    // Blanks only, or Cancel: nothing happens.
    Dialogs.InputAnswers = {"   "};
    Do("FTPMkDir1");
    Do("FTPMkDir1"); // no answer left: Cancel
    // A good name works.
    Dialogs.InputAnswers = {" Neu "};
    Do("FTPMkDir1");
    Heard(TransLang("FTP-MkDir-OK-Msg", {"Neu"}));
    EXPECT_TRUE(Exists("/Music/Neu"));
    EXPECT_TRUE(Rows().contains("Neu"));
}

TEST_P(FileTabStations, DownloadAsksBeforeOverwritingAndUploadLandsInTheFolder) {
    PutFile("/Music/song.mp3", "server");
    Show("/Music");
    const QString local = Dir.File("song.mp3");
    Select({"song.mp3"});
    // Chooser cancelled.
    Do("FTPDnLoad1");
    Heard(Tr("FTP-DnLd-Abrt-Msg"));
    ASSERT_EQ(Dialogs.FileDialogs.size(), 1);
    EXPECT_EQ(Dialogs.FileDialogs[0], qMakePair(Tr("FTP-DnLd-Dlg-Title"), QStringLiteral("song.mp3")));
    // A new file.
    Dialogs.FileAnswers = {local};
    Do("FTPDnLoad1");
    Heard(TransLang("FTP-DnLd-OK-Msg", {"song.mp3", local}));
    QFile f(local);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("server"));
    f.close();
    // An existing one: Cancel is the default and keeps it.
    Dir.WriteText("song.mp3", "mine");
    Dialogs.FileAnswers = {local};
    Do("FTPDnLoad1");
    ASSERT_EQ(Dialogs.Questions.size(), 1);
    EXPECT_EQ(Dialogs.Questions[0].Text, TransLang("FTP-DnLd-Exst-Qry", {local}));
    EXPECT_EQ(Dialogs.Questions[0].Buttons, TMsgDlgButtons(mbOK | mbCancel));
    EXPECT_EQ(Dialogs.Questions[0].Default, mbCancel);
    Heard(TransLang("FTP-DnLd-Exst-Msg", {local}));
    Heard(Tr("FTP-DnLd-Abrt-Msg"));
    EXPECT_EQ(Dir.ReadText("song.mp3"), "mine");
    Dialogs.FileAnswers = {local};
    Dialogs.Answers = {mrOk};
    ForgetHeard();
    Do("FTPDnLoad1");
    // The file comes from a worker: its outcome is said once it is there.
    Heard(TransLang("FTP-DnLd-OK-Msg", {"song.mp3", local}));
    EXPECT_EQ(Dir.ReadText("song.mp3"), "server");

    // Upload: the file lands in the folder shown, which is listed again.
    Dir.WriteText("jingle.mp3", "new jingle");
    QFile::setPermissions(Dir.File("jingle.mp3"), QFileDevice::Permissions(0x6666));
    Dialogs.FileAnswers = {Dir.File("jingle.mp3")};
    Do("FTPUpload1");
    Heard(TransLang("FTP-Upl-Dlg-Spk", {ServerPath("/Music")}));
    Heard(TransLang("FTP-Upl-OK-Msg", {"jingle.mp3", ServerPath("/Music")}));
    EXPECT_EQ(FileData("/Music/jingle.mp3"), QByteArray("new jingle"));
    EXPECT_EQ(Rows(), (QStringList{"..", "jingle.mp3", "song.mp3"}));
    if (GetParam() == 1) { // an FTP transfer reports its speed in the status bar as it runs
        EXPECT_TRUE(MainFileServer().Progress().LastPanelText().startsWith("Upload:"))
            << S(MainFileServer().Progress().LastPanelText());
    }
    Do("FTPUpload1");
    Heard(Tr("FTP-Upl-Abrt-Msg"));
}

TEST_F(FileTabTest, RenamingAFolderMovesTheSourcePagesThatShowIt) {
    UseLocalStation();
    MakeDir("/Music/Pop/vt");
    PutFile("/Music/Pop/a.mp3", "x");
    Form->PnlPreset->SetCaption("Morning");
    Form->FilePanels().SetPanelDir(TPanelKind::Song, "/Music/Pop");
    Form->FilePanels().SetPanelDir(TPanelKind::VT, "/Music/Pop/vt");
    Form->FilePanels().SetPanelDir(TPanelKind::Jingle, "/Music/Popular");
    PresetModified = false;
    Show("/Music");
    Select({"Pop"});
    Dialogs.InputAnswers = {"Rock"};
    Do("FTPRenDir1");
    EXPECT_EQ(S(Form->PanelDir(TPanelKind::Song)), "/Music/Rock");
    EXPECT_EQ(S(Form->PanelDir(TPanelKind::VT)), "/Music/Rock/vt");
    EXPECT_EQ(S(Form->PanelDir(TPanelKind::Jingle)), "/Music/Popular");
    EXPECT_TRUE(PresetModified);

    // The source lists rename through TrkRen1 in their own folder.
    Form->PageCtrlSrc->setCurrentWidget(Form->TabSong);
    Form->FilePanels().ListShownSourcePage();
    ASSERT_TRUE(WaitListings());
    ASSERT_EQ(Captions(Form->ListSong), (QStringList{"..", "vt", "a.mp3"}));
    Form->ListSong->topLevelItem(2)->setSelected(true);
    Dialogs.InputAnswers = {"b"};
    Form->Action("TrkRen1")->trigger();
    ASSERT_TRUE(WaitListings());
    Heard(TransLang("FTP-Ren-OK-Msg", {"b.mp3"}));
    EXPECT_TRUE(Exists("/Music/Rock/b.mp3"));
    EXPECT_EQ(Captions(Form->ListSong), (QStringList{"..", "vt", "b.mp3"}));
    // On the RadioBoss page there is nothing to rename.
    Form->PageCtrlSrc->setCurrentWidget(Form->TabBoss);
    Dialogs.Inputs.clear();
    Form->Action("TrkRen1")->trigger();
    EXPECT_TRUE(Dialogs.Inputs.isEmpty());
}

TEST_F(FileTabTest, MenuStatesAndHints) {
    UseLocalStation();
    MakeDir("/Music/x.txt");
    PutFile("/Music/c.TXT", "x");
    PutFile("/Music/s.mp3", "x");
    Show("/Music");
    auto state = [this](const char *A) { return Form->Action(QLatin1String(A))->isEnabled(); };
    auto hint = [this](const char *A) { return Form->Action(QLatin1String(A))->toolTip(); };
    Select({"c.TXT"});
    Form->RunHandler("PopFTPPopup", Form->PopFTP);
    EXPECT_TRUE(state("FTPEdit1"));
    EXPECT_EQ(hint("FTPEdit1"), TransLang("Menu-FTP-Edit-Hint-1", {"c.TXT"}));
    EXPECT_TRUE(state("FTPRenDir1"));
    EXPECT_EQ(hint("FTPDel1"), TransLang("Menu-FTP-Del-Hint-1", {"c.TXT", 1}));
    // A folder whose name looks like a text file is no text file.
    Select({"x.txt"});
    Form->RunHandler("PopFTPPopup", Form->PopFTP);
    EXPECT_FALSE(state("FTPEdit1"));
    EXPECT_EQ(hint("FTPEdit1"), TransLang("Menu-FTP-Edit-Hint-0", {"x.txt"}));
    EXPECT_EQ(hint("FTPzuSong1"), TransLang("Menu-FTP-ToSong-Hint-1", {"x.txt"}));
    Select({"c.TXT", "s.mp3"});
    Form->RunHandler("PopFTPPopup", Form->PopFTP);
    EXPECT_FALSE(state("FTPEdit1"));
    EXPECT_FALSE(state("FTPDnLoad1"));
    EXPECT_EQ(hint("FTPDel1"), TransLang("Menu-FTP-Del-Hint-2", {QString(), 2}));
    EXPECT_TRUE(hint("FTPDel1").contains("2"));
    Select({});
    Form->RunHandler("PopFTPPopup", Form->PopFTP);
    EXPECT_EQ(hint("FTPzuSong1"), TransLang("Menu-FTP-ToSong-Hint-1", {"/Music"}));
    EXPECT_EQ(hint("FTPDel1"), TransLang("Menu-FTP-Del-Hint-0", {QString(), 0}));
    EXPECT_FALSE(hint("FTPMkDir1").startsWith("Menu-")); // every hint has its text
}

TEST_F(FileTabTest, DoubleClickOnATextFileEditsIt) {
    UseLocalStation();
    PutFile("/Music/cue.txt", "eins\r\n");
    Show("/Music");
    Select({"cue.txt"});
    WhenEditorShows([](TEditForm &F) {
        F.Memo()->moveCursor(QTextCursor::End);
        QTest::keyClicks(F.Memo(), "zwei");
        QTest::keyClick(F.Memo(), Qt::Key_S, Qt::ControlModifier);
    });
    Form->RunHandler("ListFTPDblClick", Form->ListFTP);
    // Loaded and saved on a worker.
    Heard(Tr("Edit-Upload-OK-Spk"));
    EXPECT_EQ(FileData("/Music/cue.txt"), QByteArray("eins\r\nzwei"));
}

// ---- a presenter's way by keys ----------------------------------------------

namespace {
class FileTabPathTest : public FileTabTest, public ::testing::WithParamInterface<bool> {
protected:
    // Moves the selection to the row Name with the arrow keys.
    void KeyTo(QTreeWidget *List, const QString &Name) {
        Key(List, Qt::Key_Home);
        for (int i = 0; i < 2 * List->topLevelItemCount(); ++i) {
            const QList<QTreeWidgetItem *> sel = List->selectedItems();
            if (sel.size() == 1 && sel.first()->text(0) == Name)
                return;
            const int last = List->topLevelItemCount() - 1;
            Key(List, List->currentItem() == List->topLevelItem(last) ? Qt::Key_Home : Qt::Key_Down);
        }
    }
    void Walk() {
        PutFile("/alt.mp3", "x");
        Dir.WriteText("notes.txt", "Ablauf\r\n");
        QFile::setPermissions(Dir.File("notes.txt"), QFileDevice::Permissions(0x6666));
        OpenFtpFolderOnEnter = false;
        Form->show();
        Form->activateWindow();
        QCoreApplication::processEvents();
        QTreeWidget *files = Form->ListFTP;
        const QString top = FServerRoot.isEmpty() ? QStringLiteral("/") : FServerRoot;

        ClickTab(Form->PageCtrlLeft, Form->TabFTP);
        ASSERT_TRUE(WaitListings());
        ASSERT_EQ(Captions(files), (QStringList{"Music", "Playlists", "alt.mp3"}));
        files->setFocus();

        // A new folder from the menu of the first row.
        KeyTo(files, "Music");
        ASSERT_EQ(files->selectedItems().size(), 1);
        ASSERT_EQ(files->selectedItems().first()->text(0), "Music");
        Key(files, Qt::Key_Return);
        Heard("Menü für Music");
        Dialogs.InputAnswers = {"Neu"};
        ASSERT_TRUE(ChooseInMenu("FTPMkDir1"));
        Heard(Tr("FTP-MkDir-Qry-Msg"));
        Heard("Ordner Neu angelegt");
        ASSERT_TRUE(WaitListings());
        ASSERT_EQ(Captions(files), (QStringList{"Music", "Neu", "Playlists", "alt.mp3"}));
        EXPECT_TRUE(QFileInfo(FLocalRoot + "/Neu").isDir());

        // A file uploaded into the folder shown.
        KeyTo(files, "Music");
        Key(files, Qt::Key_Return);
        Dialogs.FileAnswers = {Dir.File("notes.txt")};
        ASSERT_TRUE(ChooseInMenu("FTPUpload1"));
        Heard("notes.txt hochgeladen nach " + top);
        ASSERT_TRUE(WaitListings());
        ASSERT_EQ(Captions(files), (QStringList{"Music", "Neu", "Playlists", "alt.mp3", "notes.txt"}));

        // Renamed without its extension: it keeps ".txt".
        KeyTo(files, "notes.txt");
        ASSERT_EQ(files->selectedItems().first()->text(0), "notes.txt");
        Key(files, Qt::Key_Return);
        Heard("Menü für notes.txt");
        Dialogs.InputAnswers = {"ablauf"};
        ASSERT_TRUE(ChooseInMenu("FTPRenDir1"));
        Heard("Umbenannt in ablauf.txt");
        ASSERT_TRUE(WaitListings());
        ASSERT_EQ(Captions(files), (QStringList{"Music", "Neu", "Playlists", "ablauf.txt", "alt.mp3"}));

        // Opened in the editor from the menu, changed and saved: the server's copy changes.
        KeyTo(files, "ablauf.txt");
        ASSERT_EQ(files->selectedItems().first()->text(0), "ablauf.txt");
        Key(files, Qt::Key_Return);
        bool edited = false;
        WhenEditorShows([&](TEditForm &F) {
            QPlainTextEdit *memo = F.Memo();
            Heard("ablauf.txt geöffnet, Kodierung UTF-8");
            ForgetHeard();
            QTest::keyClick(memo, Qt::Key_Down); // to the empty last line
            Heard(Tr("Edit-Line-Empty-Spk"));
            QTest::keyClicks(memo, "Musik");
            ForgetHeard();
            QTest::keyClick(memo, Qt::Key_Up);
            Heard("Ablauf");
            QTest::keyClick(memo, Qt::Key_S, Qt::ControlModifier);
            edited = true;
        });
        ASSERT_TRUE(ChooseInMenu("FTPEdit1"));
        ASSERT_TRUE(WaitFor([&] { return edited; })); // the file is read on a worker
        Heard(Tr("Edit-Upload-OK-Spk"));
        EXPECT_EQ(FileData("/ablauf.txt"), QByteArray("Ablauf\r\nMusik"));

        // Both files marked by keys and deleted with "Yes to all": one question.
        files->setFocus();
        KeyTo(files, "ablauf.txt");
        QTest::keyClick(files, Qt::Key_End, Qt::ShiftModifier);
        QCoreApplication::processEvents();
        ASSERT_EQ(files->selectedItems().size(), 2);
        Key(files, Qt::Key_Return);
        Heard("Menü für die markierten Einträge");
        Dialogs.Questions.clear();
        Dialogs.Answers = {mrYesToAll};
        ASSERT_TRUE(ChooseInMenu("FTPDel1"));
        Heard("Datei ablauf.txt löschen");
        Heard("Datei alt.mp3 löschen");
        Heard("2 Dateien gelöscht");
        EXPECT_EQ(Dialogs.Questions.size(), 1);
        ASSERT_TRUE(WaitListings());
        EXPECT_EQ(Captions(files), (QStringList{"Music", "Neu", "Playlists"}));
        EXPECT_FALSE(QFile::exists(FLocalRoot + "/alt.mp3"));
        EXPECT_FALSE(QFile::exists(FLocalRoot + "/ablauf.txt"));
    }
};
INSTANTIATE_TEST_SUITE_P(Station, FileTabPathTest, ::testing::Values(false, true),
                         [](const auto &I) { return std::string(I.param ? "Ftp" : "Local"); });
} // namespace

TEST_P(FileTabPathTest, FolderUploadRenameEditDelete) {
    if (GetParam())
        KV_REQUIRE_RIG("KV_FTP_PORT");
    ASSERT_TRUE(Use(GetParam() ? 1 : 0));
    Walk();
}
