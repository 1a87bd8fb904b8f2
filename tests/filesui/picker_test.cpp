// The remote file picker against a local folder and the rig's FTP server.
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "files/dirlister.h"
#include "files/fileserver.h"
#include "files/rootmapping.h"
#include "files/serverfixture.h"
#include "files/ui/ftppickform.h"
#include "files/ui/pickremote.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSemaphore>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {
std::string S(const QString &T) { return T.toStdString(); }

class TSaid : public IStatusSink {
public:
    TSaid() { SetStatusSink(this); }
    ~TSaid() override { SetStatusSink(nullptr); }
    QString PanelText() const override { return FText; }
    void SetPanelText(const QString &Text) override { FText = Text; }
    bool SpeechToggleOn() const override { return true; }
    bool SpeechExists() const override { return true; }
    void Speak(const QString &Text, bool) override { Spoken << Text; }
    bool OnAirLocal() const override { return false; }
    QString Last() const { return Spoken.isEmpty() ? QString() : Spoken.last(); }
    QStringList Spoken;

private:
    QString FText;
};

QStringList Rows(const TFTPPickForm &P) {
    QStringList r;
    for (int i = 0; i < P.List()->topLevelItemCount(); ++i)
        r << P.List()->topLevelItem(i)->text(0);
    return r;
}

// Moves the list's selection to the row captioned Name by the arrow keys.
void SelectByKeys(TFTPPickForm &P, const QString &Name) {
    QTreeWidget *l = P.List();
    QTest::keyClick(l, Qt::Key_Home);
    for (int i = 0; i < l->topLevelItemCount() && l->currentItem() && l->currentItem()->text(0) != Name; ++i)
        QTest::keyClick(l, Qt::Key_Down);
}

// Waits (bounded) until the picker's listing has come back.
bool Settled(TFTPPickForm &P) { return WaitUntil([&P] { return !P.Loading(); }); }

// Lists Folder in the picker; whether it could be shown.
bool Go(TFTPPickForm &P, const QString &Folder) {
    P.Navigate(Folder);
    return Settled(P) && P.LastListingOk();
}

// Runs Drive on the picker once it is shown by PickRemote and its folder is listed.
void WhenPickerShows(std::function<void(TFTPPickForm &)> Drive) {
    auto *t = new QTimer;
    QObject::connect(t, &QTimer::timeout, [t, Drive] {
        auto *p = qobject_cast<TFTPPickForm *>(QApplication::activeModalWidget());
        if (!p || !p->isVisible() || p->Loading())
            return;
        t->stop();
        t->deleteLater();
        Drive(*p);
        if (p->isVisible())
            p->reject(); // a drive that did not close it must not hang the test
    });
    t->start(10);
}

void WriteFile(const QString &Path) {
    QDir().mkpath(QFileInfo(Path).absolutePath());
    QFile f(Path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
}

class PickerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Dir.InstallLanguageFiles();
        LoadTransTable("de");
    }
    void TearDown() override {
        SetPickContextSource(nullptr);
        SetRootMaps({});
    }
    // Browses Fs with the profile's top folder Root and the file tab's folder Cur.
    void UseServer(TFileServer &Fs, const QString &Root, const QString &Cur, const QString &Initial = "/") {
        SetPickContextSource([&Fs, Root, Cur, Initial] { return TPickContext{&Fs, Root, Initial, Cur}; });
    }
    TProgramDir Dir;
    TScriptedDialogs Dialogs;
    TSaid Said;
};

class LocalPickerTest : public PickerTest {
protected:
    void SetUp() override {
        PickerTest::SetUp();
        for (const char *f : {"music/a.mp3", "music/B.MP3", "music/c.wav", "music/notes.txt", "music/sub/x.mp3",
                              "lists/show.m3u8"})
            WriteFile(Root.path() + "/" + f);
        QDir().mkpath(Root.path() + "/empty");
        TFileServerSettings s;
        s.Mode = fmLocal;
        s.Host = Root.path();
        s.Roots = {{"/", "E:\\", Root.path() + "/"}};
        Fs.Configure(s);
        SetRootMaps(s.Roots);
    }
    QTemporaryDir Root;
    TFileServer Fs;
};
} // namespace

TEST(PickPaths, RulesAndStartFolder) {
    EXPECT_EQ(S(TrimSlash("/a/b//")), "/a/b");
    EXPECT_EQ(S(TrimSlash("/")), "/");
    EXPECT_EQ(S(ParentDir("/a/b/")), "/a");
    EXPECT_EQ(S(ParentDir("/a")), "/");
    EXPECT_EQ(S(ParentDir("")), "/");
    EXPECT_EQ(S(ParentDir("rel")), "/");
    EXPECT_EQ(S(JoinPath("/", "x")), "/x");
    EXPECT_EQ(S(JoinPath("/a/", "x")), "/a/x");
    const auto toFtp = [](const QString &P) {
        return P.startsWith("E:\\") ? QString(P.mid(2)).replace('\\', '/') : QString();
    };
    const TPickStartDirs dirs{"/tab", "/initial", "/root"};
    EXPECT_EQ(S(PickStartFolder(" E:\\music\\a.mp3 ", pmFile, true, dirs, toFtp)), "/music");
    EXPECT_EQ(S(PickStartFolder("E:\\music\\sub", pmDir, true, dirs, toFtp)), "/music/sub");
    EXPECT_EQ(S(PickStartFolder("X:\\else\\a.mp3", pmFile, true, dirs, toFtp)), "/tab");
    EXPECT_EQ(S(PickStartFolder("", pmFile, true, {"", "/initial", "/root"}, toFtp)), "/initial");
    EXPECT_EQ(S(PickStartFolder("", pmFile, true, {"", "", "/root"}, toFtp)), "/root");
    EXPECT_EQ(S(PickStartFolder("/srv/a.mp3", pmFile, false, dirs, toFtp)), "/srv");
    EXPECT_TRUE(PickExtAllowed(ParsePickExts(" .MP3,.ogg "), "B.Mp3"));
    EXPECT_FALSE(PickExtAllowed(ParsePickExts(".mp3,.ogg"), "c.wav"));
    EXPECT_FALSE(PickExtAllowed(ParsePickExts(".mp3"), "mp3"));
    EXPECT_TRUE(PickExtAllowed(ParsePickExts(""), "any.thing"));
}

TEST(PickPaths, ListingOutcome) {
    struct Case {
        const char *Name;
        bool Ok, Missing, Ftp;
        const char *Resolved, *Requested;
        bool Taken;
    };
    const Case cases[] = {
        {"listed", true, false, true, "/a", "/a", true},
        {"empty FTP folder the server went to", false, false, true, "/a", "/A/", true},
        {"FTP folder that resolved elsewhere", false, false, true, "/b", "/a", false},
        {"empty SFTP folder", false, false, false, "/e", "/e", true},
        {"missing", false, true, true, "/a", "/a", false},
        // Not connected: the panel's placeholder folder is no listing.
        {"nothing resolved", true, false, true, "", "/a", false},
    };
    for (const Case &c : cases) {
        TPickState st;
        st.Dir = "/before";
        TLoadDirResult r;
        r.Ok = c.Ok;
        r.Missing = c.Missing;
        r.Resolved = c.Resolved;
        r.Dir = "/placeholder";
        EXPECT_EQ(st.ApplyListing(c.Requested, r, c.Ftp), c.Taken) << c.Name;
        EXPECT_EQ(S(st.Dir), c.Taken ? S(TrimSlash(c.Resolved)) : "/before") << c.Name;
    }
    TPickState st;
    st.Exts = ParsePickExts(".mp3");
    TLoadDirResult r;
    r.Ok = true;
    r.Resolved = "/m/";
    r.Rows = {UpRow(), FolderRow("f.wav"), FileRow("a.MP3", TPanelKind::Other, 1, {}),
              FileRow("b.wav", TPanelKind::Other, 1, {})};
    ASSERT_TRUE(st.ApplyListing("/m", r, true));
    QStringList kept;
    for (const TListRow &row : st.Rows)
        kept << row.Caption;
    EXPECT_EQ(kept, (QStringList{"..", "f.wav", "a.MP3"}));
    EXPECT_EQ(S(st.Dir), "/m");
    st.Mode = pmDir; // folder mode lists every file
    ASSERT_TRUE(st.ApplyListing("/m", r, true));
    EXPECT_EQ(st.Rows.size(), 4);
}

// Save mode: the folder a path names (its own when it ends in "/"), and the
// file a typed name stands for there.
TEST(PickPaths, SaveModeNamesTheFileInTheFolderShown) {
    const TPickStartDirs dirs{"/tab", "/initial", "/root"};
    EXPECT_EQ(S(PickStartFolder("/lists/", pmSave, false, dirs, {})), "/lists");
    EXPECT_EQ(S(PickStartFolder("/lists/a.m3u8", pmSave, false, dirs, {})), "/lists");
    EXPECT_EQ(S(PickStartFolder("", pmSave, false, dirs, {})), "/tab");
    TPickState st;
    st.Mode = pmSave;
    st.Exts = ParsePickExts(".m3u8");
    TLoadDirResult r;
    r.Ok = true;
    r.Resolved = "/lists";
    r.Rows = {UpRow(), FolderRow("old"), FileRow("Show.m3u8", TPanelKind::Other, 1, {}),
              FileRow("note.txt", TPanelKind::Other, 1, {})};
    ASSERT_TRUE(st.ApplyListing("/lists", r, true));
    EXPECT_EQ(st.Rows.size(), 3); // only playlists among the files
    const struct {
        const char *Typed, *Path;
    } cases[] = {{" Neu ", "/lists/Neu.m3u8"}, {"Neu.M3U8", "/lists/Neu.M3U8"}, {"", ""},   {"   ", ""},
                 {"a/b", ""},                  {"..", ""},                      {"x.txt", "/lists/x.txt.m3u8"}};
    for (const auto &c : cases)
        EXPECT_EQ(S(st.SavePath(c.Typed)), c.Path) << c.Typed;
    bool folder = true;
    EXPECT_EQ(st.SaveTarget("show.m3u8", &folder), TExists::Present);
    EXPECT_FALSE(folder);
    EXPECT_EQ(st.SaveTarget("old", &folder), TExists::Present);
    EXPECT_TRUE(folder);
    EXPECT_EQ(st.SaveTarget("neu.m3u8"), TExists::Absent);
    // A listing with lines that could not be read cannot tell that a name
    // such a line could be is absent; any other name it can.
    const struct {
        int NotUtf8;
        const char *Unparsed, *Name;
        TExists Expected;
    } gaps[] = {
        {1, "", "show.m3u8", TExists::Present},
        {1, "", "neu.m3u8", TExists::Absent},
        {1, "", "Grüße.m3u8", TExists::CannotTell},
        {0, "", "Grüße.m3u8", TExists::Absent},
        {0, "drwx?? weird NEU.m3u8 line", "neu.m3u8", TExists::CannotTell},
        {0, "drwx?? weird NEU.m3u8 line", "other.m3u8", TExists::Absent},
        {2, "?? x.m3u8", "x.m3u8", TExists::CannotTell},
    };
    for (const auto &g : gaps) {
        r.Gaps = {};
        r.Gaps.NotUtf8 = g.NotUtf8;
        if (*g.Unparsed)
            r.Gaps.Unparsed << QString::fromUtf8(g.Unparsed);
        r.Partial = r.Gaps.Count() > 0;
        ASSERT_TRUE(st.ApplyListing("/lists", r, true));
        EXPECT_EQ(st.SaveTarget(QString::fromUtf8(g.Name)), g.Expected) << g.Name << " " << g.Unparsed;
    }
    // Partial without the lines it lost: nothing absent can be told.
    r.Partial = true;
    r.Gaps = {};
    ASSERT_TRUE(st.ApplyListing("/lists", r, true));
    EXPECT_EQ(st.SaveTarget("neu.m3u8"), TExists::CannotTell);
}

TEST_F(LocalPickerTest, AFolderOfOneEntryIsSaidInTheSingular) {
    UseServer(Fs, "/", "/lists");
    WhenPickerShows([&](TFTPPickForm &P) { QTest::keyClick(&P, Qt::Key_Escape); });
    QString path = "E:\\music\\sub\\x.mp3";
    PickRemote(path, pmFile, true, QString());
    EXPECT_TRUE(Said.Spoken.contains("Ordner /music/sub, 1 Eintrag")) << S(Said.Spoken.join('|'));
    EXPECT_FALSE(Said.Spoken.join('|').contains("1 Einträge")) << S(Said.Spoken.join('|'));
}

TEST_F(LocalPickerTest, FileFromTheStartFolderWithTheExtensionFilter) {
    UseServer(Fs, "/", "/lists");
    QStringList rows;
    QString dir;
    WhenPickerShows([&](TFTPPickForm &P) {
        dir = P.Dir();
        rows = Rows(P);
        EXPECT_EQ(P.List()->currentItem(), P.List()->topLevelItem(0)); // the first row, chosen quietly
        SelectByKeys(P, "B.MP3");
        EXPECT_EQ(S(Said.Last()), S(TransLang("Pick-Sel-File-Msg", {"B.MP3"})));
        QTest::keyClick(P.List(), Qt::Key_Return);
    });
    QString path = "E:\\music\\a.mp3";
    ASSERT_TRUE(PickRemote(path, pmFile, true, ".mp3,.ogg"));
    EXPECT_EQ(S(dir), "/music");
    rows.sort();
    EXPECT_EQ(rows, (QStringList{"..", "B.MP3", "a.mp3", "sub"}));
    EXPECT_EQ(S(path), "E:\\music\\B.MP3");
    EXPECT_TRUE(Said.Spoken.contains(TransLang("Pick-Dir-Msg", {"/music", 3})));

    // Outside the roots: the file tab's folder; Esc leaves the value alone.
    WhenPickerShows([&](TFTPPickForm &P) {
        dir = P.Dir();
        QTest::keyClick(&P, Qt::Key_Escape);
    });
    path = "X:\\else\\a.mp3";
    EXPECT_FALSE(PickRemote(path, pmFile, true, QString()));
    EXPECT_EQ(S(dir), "/lists");
    EXPECT_EQ(S(path), "X:\\else\\a.mp3");
}

TEST_F(LocalPickerTest, FolderModeReturnsTheFolderShown) {
    UseServer(Fs, "/", QString());
    WhenPickerShows([&](TFTPPickForm &P) {
        EXPECT_EQ(S(P.Dir()), "/music/sub");
        SelectByKeys(P, "x.mp3");
        QTest::keyClick(P.List(), Qt::Key_Return); // a file does nothing here
        EXPECT_TRUE(P.isVisible());
        QTest::keyClick(P.BtnOk(), Qt::Key_Space);
    });
    QString path = "E:\\music\\sub";
    ASSERT_TRUE(PickRemote(path, pmDir, true, ".mp3"));
    EXPECT_EQ(S(path), "E:\\music\\sub");

    // A folder outside the mapped drives cannot be handed back in drive form.
    SetRootMaps({{"/music", "M:\\", Root.path() + "/music/"}});
    WhenPickerShows([&](TFTPPickForm &P) { QTest::keyClick(P.BtnOk(), Qt::Key_Space); });
    path = "X:\\";
    UseServer(Fs, "/", "/lists");
    EXPECT_FALSE(PickRemote(path, pmDir, true, QString()));
    EXPECT_EQ(S(path), "X:\\");
    EXPECT_TRUE(Said.Spoken.contains(TransLang("Pick-Outside-Msg", {"/lists"})));
}

TEST_F(LocalPickerTest, BackspaceStopsAtTheTopUpGoesAboveAndTheRootLabel) {
    TFTPPickForm p(pmFile, QString(), Fs, "/music");
    ASSERT_TRUE(Go(p, "/music/sub/"));
    p.show();
    EXPECT_EQ(S(p.Dir()), "/music/sub");
    QTest::keyClick(p.List(), Qt::Key_Backspace);
    ASSERT_TRUE(Settled(p));
    EXPECT_EQ(S(p.Dir()), "/music");
    QTest::keyClick(p.List(), Qt::Key_Backspace);
    EXPECT_EQ(S(p.Dir()), "/music");
    EXPECT_EQ(S(Said.Last()), S(Tr("FTP-Nav-Top-Msg")));
    QTest::keyClick(p.BtnUp(), Qt::Key_Space);
    ASSERT_TRUE(Settled(p));
    EXPECT_EQ(S(p.Dir()), "/");
    // The breadcrumb: "/" › "lists"; its root label leads to the profile's top folder.
    ASSERT_TRUE(Go(p, "/lists"));
    QStringList crumbs;
    for (QLabel *l : p.CrumbLabels())
        crumbs << l->text();
    EXPECT_EQ(crumbs, (QStringList{"/", " \u203A ", "lists"}));
    QTest::mouseClick(p.CrumbLabels().first(), Qt::LeftButton);
    ASSERT_TRUE(Settled(p));
    EXPECT_EQ(S(p.Dir()), "/music");
    // Missing folder: said, and the dialog stays where it was.
    EXPECT_FALSE(Go(p, "/nope"));
    EXPECT_EQ(S(p.Dir()), "/music");
    EXPECT_EQ(S(Dialogs.Questions.last().Text), S(TransLang("Pick-Nav-Err-Msg", {"/nope"})));
    // Empty folder ("..") alone counts as empty.
    ASSERT_TRUE(Go(p, "/empty"));
    EXPECT_EQ(S(Said.Last()), S(TransLang("Pick-Empty-Msg", {"/empty"})));
    // OK with nothing selected asks for a file and stays.
    p.List()->clearSelection();
    QTest::keyClick(p.BtnOk(), Qt::Key_Space);
    EXPECT_TRUE(p.isVisible());
    EXPECT_EQ(S(Dialogs.Questions.last().Text), S(Tr("Pick-NoFile-Msg")));
    // Focus speech: the list says the folder and the row, a button its hint.
    ASSERT_TRUE(Go(p, "/music"));
    p.List()->setFocus();
    QApplication::setActiveWindow(&p);
    p.BtnRefresh()->setFocus();
    EXPECT_EQ(S(Said.Last()), S(p.BtnRefresh()->toolTip()));
}

// Save pressed before the folder is listed: the name is taken once the
// listing is there, with the same checks.
TEST_F(LocalPickerTest, SavePressedWhileTheFolderIsReadWaitsForIt) {
    TDirLister lister;
    QSemaphore held;
    lister.SetGateForTests([&held] { held.acquire(); });
    SetPickContextSource([this, &lister] { return TPickContext{&Fs, "/", "/", "/lists", &lister}; });
    auto *t = new QTimer;
    QObject::connect(t, &QTimer::timeout, [t, &held] {
        auto *p = qobject_cast<TFTPPickForm *>(QApplication::activeModalWidget());
        if (!p || !p->isVisible() || !p->Loading())
            return;
        t->stop();
        t->deleteLater();
        p->NameEdit()->setText("neu");
        QTest::keyClick(p->NameEdit(), Qt::Key_Return);
        EXPECT_TRUE(p->isVisible());
        held.release();
    });
    t->start(10);
    QString path = "/lists/";
    std::optional<TReplaceConsent> replace;
    ASSERT_TRUE(PickRemoteSave(path, ".m3u8", replace));
    EXPECT_EQ(S(path), "/lists/neu.m3u8");
    EXPECT_FALSE(replace.has_value());
    lister.SetGateForTests({});
}

// Save mode in a folder that holds a name that is not UTF-8: a name the
// listing does not show may still be there only where it is not plain ASCII,
// so such a name is refused and said why; a plain new name is taken; a name
// it shows is replaced only on the presenter's yes, which the caller gets.
TEST_F(LocalPickerTest, SaveAsInAFolderThatCannotBeReadWholeRefusesOnlyNamesAnUnreadLineCouldBe) {
    WriteFile(Root.path() + "/lists/old.m3u8");
    {
        const QByteArray raw = QFile::encodeName(Root.path() + "/lists/") + "Caf\xe9.m3u8";
        FILE *f = fopen(raw.constData(), "w");
        ASSERT_TRUE(f);
        fclose(f);
    }
    UseServer(Fs, "/", "/lists");
    WhenPickerShows([&](TFTPPickForm &P) {
        EXPECT_TRUE(P.State().Partial);
        P.NameEdit()->setText(QString::fromUtf8("Café"));
        QTest::keyClick(P.BtnOk(), Qt::Key_Space);
        EXPECT_TRUE(P.isVisible());
        EXPECT_EQ(S(Dialogs.Questions.last().Text),
                  S(TransLang("Pick-Save-NotUtf8-Msg", {QString::fromUtf8("Café.m3u8")})));
        // A name the folder shows: asked, and No stays.
        P.NameEdit()->setText("old");
        Dialogs.Answers = {mrNo};
        QTest::keyClick(P.BtnOk(), Qt::Key_Space);
        EXPECT_TRUE(P.isVisible());
        EXPECT_EQ(S(Dialogs.Questions.last().Text), S(TransLang("Pick-Save-Exists-Qry", {"old.m3u8"})));
        Dialogs.Answers = {mrYes};
        QTest::keyClick(P.BtnOk(), Qt::Key_Space);
    });
    QString path = "/lists/";
    std::optional<TReplaceConsent> replace;
    ASSERT_TRUE(PickRemoteSave(path, ".m3u8", replace));
    EXPECT_EQ(S(path), "/lists/old.m3u8");
    ASSERT_TRUE(replace.has_value());
    EXPECT_TRUE(replace->Covers(path));
    // A plain new name: no unread line can be it.
    const int asked = int(Dialogs.Questions.size());
    WhenPickerShows([&](TFTPPickForm &P) {
        P.NameEdit()->setText("neu");
        QTest::keyClick(P.BtnOk(), Qt::Key_Space);
    });
    path = "/lists/";
    ASSERT_TRUE(PickRemoteSave(path, ".m3u8", replace));
    EXPECT_EQ(S(path), "/lists/neu.m3u8");
    EXPECT_FALSE(replace.has_value());
    EXPECT_EQ(Dialogs.Questions.size(), asked);
    ::unlink((QFile::encodeName(Root.path() + "/lists/") + "Caf\xe9.m3u8").constData());
}

// The folder is listed on a worker: while the server keeps it waiting the
// window says so, Esc leaves at once, and the late answer is dropped.
TEST_F(LocalPickerTest, AListingThatDoesNotComeBackLeavesTheWindowFree) {
    TDirLister lister;
    QSemaphore held;
    lister.SetGateForTests([&held] { held.acquire(); });
    SetPickContextSource([this, &lister] { return TPickContext{&Fs, "/", "/", "/lists", &lister}; });
    bool shown = false;
    auto *t = new QTimer;
    QObject::connect(t, &QTimer::timeout, [t, &shown, this] {
        auto *p = qobject_cast<TFTPPickForm *>(QApplication::activeModalWidget());
        if (!p || !p->isVisible() || !Said.Spoken.contains(TransLang("Pick-Wait-Msg", {"/lists"})))
            return;
        t->stop();
        t->deleteLater();
        shown = true;
        EXPECT_TRUE(p->Loading());
        EXPECT_TRUE(p->windowTitle().contains(TransLang("Pick-Wait-Msg", {"/lists"})));
        // Save while nothing is listed: the wait is said again, the choice
        // waits for the folder, and Esc still leaves.
        p->NameEdit()->setText("neu");
        QTest::keyClick(p->BtnOk(), Qt::Key_Space);
        EXPECT_TRUE(p->isVisible());
        QTest::keyClick(p, Qt::Key_Escape);
    });
    t->start(10);
    QString path = "/lists/";
    std::optional<TReplaceConsent> replace;
    EXPECT_FALSE(PickRemoteSave(path, ".m3u8", replace));
    EXPECT_TRUE(shown);
    EXPECT_FALSE(replace.has_value());
    // The answer that comes after the window closed is dropped.
    const int said = int(Said.Spoken.size());
    held.release(4);
    lister.SetGateForTests({});
    WaitUntil([] { return false; }, 100);
    for (int i = said; i < Said.Spoken.size(); ++i)
        EXPECT_FALSE(Said.Spoken[i].startsWith("Ordner /lists")) << S(Said.Spoken[i]);
}

TEST_F(LocalPickerTest, NoConnectionNoDialog) {
    TFileServer off;
    TFileServerSettings s;
    s.Mode = fmLocal;
    s.Host = Root.path() + "/missing";
    off.Configure(s);
    // The folder is looked at aside: the picker goes by that look.
    ASSERT_TRUE(WaitUntil([&] { return !off.FTPIsConnected(); }, 5000));
    UseServer(off, "/", QString());
    QString path = "E:\\x";
    EXPECT_FALSE(PickRemote(path, pmDir, true, QString()));
    EXPECT_EQ(S(path), "E:\\x");
    ASSERT_EQ(Dialogs.Questions.size(), 1);
    EXPECT_EQ(S(Dialogs.Questions[0].Text), S(Tr("Pick-NoConn-Msg")));
}

struct TRigMode {
    const char *Name;
    int Mode;
    const char *PortVar;
};
void PrintTo(const TRigMode &M, std::ostream *Os) { *Os << M.Name; }

class RigPickerTest : public PickerTest, public ::testing::WithParamInterface<TRigMode> {};

INSTANTIATE_TEST_SUITE_P(Modes, RigPickerTest,
                         ::testing::Values(TRigMode{"FtpPassive", fmPassive, "KV_FTP_PORT"},
                                           TRigMode{"FtpActive", fmActive, "KV_FTP_PORT"},
                                           TRigMode{"Sftp", fmSFTP, "KV_SFTP_PORT"}),
                         [](const auto &I) { return std::string(I.param.Name); });

TEST_P(RigPickerTest, ReturnsTheFolderItListedAndLeavesTheSessionWhereItWas) {
    const TRigMode &m = GetParam();
    KV_REQUIRE_RIG(m.PortVar);
    if (m.Mode == fmSFTP)
        WriteKnownHosts(Dir, RigEnv("KV_SFTP_KNOWN_HOST") + "\n");
    TFileServer fs;
    fs.Configure(RigSettings(m.Mode, m.PortVar));
    fs.FTPDoConnect();
    ASSERT_TRUE(fs.FTPIsConnected());
    const QString base = RigEnv("KV_FTP_HOME") + "/" + UniqueName(m.Name);
    for (const QString &d : {base, base + "/sub", base + "/empty"})
        fs.FTPRemoteMkDir(d);
    WriteFile(Dir.File("up.bin"));
    for (const char *f : {"a.mp3", "b.txt", "sub/x.mp3"})
        ASSERT_TRUE(JobUpload(fs, Dir.File("up.bin"), base + "/" + f));
    // The file tab stands in the test folder: the session's folder and CurFTPDir.
    ASSERT_TRUE(fs.FTPLoadDir(base, TPanelKind::FTP, QString()).Ok);
    const QString cwd = fs.Session()->CurrentDir();
    // The listing names the folder it resolved, whatever form it was asked in.
    EXPECT_EQ(S(fs.FTPLoadDir(base + "/sub/../", TPanelKind::Other, QString()).Resolved), S(base));
    EXPECT_TRUE(fs.FTPLoadDir(base + "/nope", TPanelKind::Other, QString()).Resolved.isEmpty());
    UseServer(fs, "/", base);

    QStringList rows;
    WhenPickerShows([&](TFTPPickForm &P) {
        rows = Rows(P);
        SelectByKeys(P, "sub");
        QTest::keyClick(P.List(), Qt::Key_Return);
        ASSERT_TRUE(Settled(P));
        EXPECT_EQ(S(P.Dir()), S(base + "/sub"));
        QTest::keyClick(P.BtnOk(), Qt::Key_Space);
    });
    QString path;
    ASSERT_TRUE(PickRemote(path, pmDir, false, QString()));
    EXPECT_EQ(S(path), S(base + "/sub"));
    rows.sort();
    EXPECT_EQ(rows, (QStringList{"..", "a.mp3", "b.txt", "empty", "sub"}));
    EXPECT_EQ(S(fs.Session()->CurrentDir()), S(cwd));

    // The extension filter, an empty folder, a missing one, and Backspace at the top.
    TFTPPickForm p(pmFile, ".mp3", fs, base);
    ASSERT_TRUE(Go(p, base + "/"));
    rows = Rows(p);
    rows.sort();
    EXPECT_EQ(rows, (QStringList{"..", "a.mp3", "empty", "sub"}));
    ASSERT_TRUE(Go(p, base + "/empty"));
    EXPECT_EQ(S(p.Dir()), S(base + "/empty"));
    EXPECT_EQ(S(Said.Last()), S(TransLang("Pick-Empty-Msg", {base + "/empty"})));
    EXPECT_FALSE(Go(p, base + "/nope"));
    EXPECT_EQ(S(p.Dir()), S(base + "/empty"));
    QTest::keyClick(p.List(), Qt::Key_Backspace);
    ASSERT_TRUE(Settled(p));
    EXPECT_EQ(S(p.Dir()), S(base));
    QTest::keyClick(p.List(), Qt::Key_Backspace);
    EXPECT_EQ(S(p.Dir()), S(base));
    EXPECT_EQ(S(Said.Last()), S(Tr("FTP-Nav-Top-Msg")));
}
