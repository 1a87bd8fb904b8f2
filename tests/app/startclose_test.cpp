#include "backend/backendintf.h"
#include "support/editorlist.h"
#include "backend/radiobossbackend.h"
#include "backend/nowplaying/nowplaying.h"
#include "backend/nowplaying/npsettings.h"
#include "core/log.h"
#include "core/texts/texts.h"
#include "mainwindow/shell/mainform.h"
#include "mainwindow/shell/mainstate.h"
#include "widgets/panel.h"
#include "platform/inifile.h"
#include "support/testsupport.h"

#include <QAction>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <csignal>
#include <dlfcn.h>
#include <stdexcept>
#include <sys/stat.h>

namespace {
int FileMode(const QString &Path) {
    struct stat st{};
    return ::stat(QFile::encodeName(Path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

class StartClose : public ::testing::Test {
protected:
    void SetUp() override { ResetMainState(); }
    void TearDown() override { ResetMainState(); }
    TProgramDir pd;
    TScriptedDialogs dialogs;
};

} // namespace

TEST_F(StartClose, EmptyProgramFolderStartsShowsAndClosesQuietly) {
    {
        TMainForm form;
        ASSERT_FALSE(form.Terminating());
        form.show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(MainForm, &form);
        EXPECT_TRUE(form.close());
    }
    EXPECT_EQ(MainForm, nullptr);
    // No close question on a fresh start; no log unless verbose.
    // The only question on a fresh start is the one about the missing setup.
    for (const auto &q : dialogs.Questions)
        EXPECT_EQ(q.Text, Tr("Setup-Incomplete-Qry"));
    EXPECT_FALSE(QFileInfo::exists(pd.File("Kalvora.log")));
    // The main INI file is the executable's path + ".ini", private to the user.
    EXPECT_TRUE(QFileInfo::exists(pd.ExePath() + ".ini"));
    EXPECT_FALSE(QFileInfo::exists(pd.ExePath()));
    EXPECT_EQ(FileMode(pd.ExePath() + ".ini"), 0600);
    TIniFile ini(pd.ExePath() + ".ini");
    EXPECT_EQ(ini.ReadString("Start", "Style", ""), "Windows10 Dark");
    EXPECT_TRUE(ini.ReadBool("Init", "UpdateFolderMoved", false));
}

TEST_F(StartClose, StoredRecordingFormatSurvivesANormalClose) {
    for (const char *stored : {"0", "2"}) {
        pd.WriteText("Kalvora.ini", QStringLiteral("[Init]\nEncoding=%1\n").arg(stored));
        {
            TMainForm form;
            form.show();
            EXPECT_TRUE(form.close());
        }
        EXPECT_EQ(TIniFile(pd.ExePath() + ".ini").ReadString("Init", "Encoding", ""), stored);
    }
}

TEST_F(StartClose, VerboseStartLeavesALog) {
    pd.WriteText("Kalvora.ini", "[Init]\nLogVerbose=1\n");
    {
        TMainForm form;
        form.show();
        form.close();
    }
    const QString log = pd.ReadText("Kalvora.log");
    EXPECT_TRUE(log.contains("[INFO ] MainForm.FormCreate: Kalvora ")) << log.toStdString();
    EXPECT_TRUE(log.contains("MainForm.FormDestroy: closed"));
}

TEST_F(StartClose, LegacyFoldersMoveIntoTheProfileOnce) {
    pd.WriteText("Kalvora.ini", "[Init]\nUpdateFolder=/upd/\nUsrUploadDir=/up/\n");
    { TMainForm form; }
    TIniFile servers(pd.File("Servers.ini"));
    EXPECT_EQ(servers.ReadString("Server:Standard", "Update-Folder", ""), "/upd/");
    EXPECT_EQ(servers.ReadString("Server:Standard", "Usr-Upload-Dir", ""), "/up/");
    // Once moved, a changed old value is never copied again.
    TIniFile(pd.ExePath() + ".ini").WriteString("Init", "UpdateFolder", "/other/");
    servers.DeleteKey("Server:Standard", "Update-Folder");
    { TMainForm form; }
    EXPECT_FALSE(TIniFile(pd.File("Servers.ini")).ValueExists("Server:Standard", "Update-Folder"));
    EXPECT_EQ(FileMode(pd.File("Servers.ini")), 0600);
}

TEST_F(StartClose, CloseQuestionsEachAskedOnceAndCancelKeepsTheProgramOpen) {
    TMainForm form;
    EditorTouched(form);
    PresetModified = true;
    // Cancel ends the close at its question: nothing else is asked.
    dialogs.Answers = {mrCancel, mrNo};
    EXPECT_FALSE(form.FormCloseQuery());
    ASSERT_EQ(dialogs.Questions.size(), 1);
    EXPECT_EQ(dialogs.Questions[0].Text, TransLang("PL-Chg-Close-Qry", TFmtArgs{form.PnlPlay->text()}));
    EXPECT_FALSE(form.FClosing);
    // No preset is loaded: a save would store nothing, so it is not asked about.
    dialogs.Questions.clear();
    dialogs.Answers = {mrNo};
    EXPECT_TRUE(form.FormCloseQuery());
    ASSERT_EQ(dialogs.Questions.size(), 1);
    form.FClosing = false;
    // A second close request while the first is being processed is refused silently.
    form.FClosing = true;
    dialogs.Questions.clear();
    EXPECT_FALSE(form.FormCloseQuery());
    EXPECT_TRUE(dialogs.Questions.isEmpty());
    form.FClosing = false;
    form.PlaylistEditor().Empty();
    PresetModified = false;
    EXPECT_TRUE(form.FormCloseQuery());
}

TEST_F(StartClose, PlayoutServicesAreBoundAndTheListenerFollowsTheProfile) {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const int port = probe.serverPort();
    probe.close();
    {
        TIniFile servers(pd.File("Servers.ini"));
        servers.WriteString("Server:Standard", "Boss-Site", "http://127.0.0.1:9");
        servers.WriteString("Server:Standard", "Boss-Pass", "pw");
        servers.WriteBool("Server:Standard", "NP-ON", true);
        servers.WriteInteger("Server:Standard", "NP-Port", port);
        ASSERT_TRUE(WriteNPSourceCredentials(servers, "Server:Standard", "source", "hackme"));
    }
    {
        TMainForm form;
        EXPECT_TRUE(GetBackend()->Scheduler());
        EXPECT_TRUE(GetBackend()->Requests());
        EXPECT_TRUE(GetBackend()->Tags());
        EXPECT_NE(NPListener, nullptr);
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, quint16(port));
        EXPECT_TRUE(s.waitForConnected(3000));
    }
    EXPECT_EQ(NPListener, nullptr);
}

TEST_F(StartClose, ProfileConfiguresTheMainFileServerSession) {
    QDir().mkpath(pd.File("station"));
    {
        TIniFile servers(pd.File("Servers.ini"));
        servers.WriteInteger("Server:Standard", "FTP-Passive", 4);
        servers.WriteInteger("Server:Standard", "Root-Count", 1);
        servers.WriteString("Server:Standard", "Root1-Ftp", "/");
        servers.WriteString("Server:Standard", "Root1-Drive", "E:\\");
        servers.WriteString("Server:Standard", "Root1-Local", pd.File("station"));
    }
    TMainForm form;
    ASSERT_TRUE(form.FTPDoConnect());
    EXPECT_TRUE(form.FTPIsConnected());
    EXPECT_EQ(form.FTPStateTag(), "L|");
    EXPECT_EQ(form.DriveToFtp("E:\\Music\\a.mp3"), "/Music/a.mp3");
    form.FTPKeepAlive("/");
    EXPECT_TRUE(form.FTPIsConnected());
}

TEST_F(StartClose, CaptionsComeFromTheChosenLanguage) {
    pd.InstallLanguageFiles();
    struct Case {
        const char *Lang, *PlaylistTab, *Settings;
    };
    const Case cases[] = {{"de", "Wiedergabeliste", "Einstellungen"}, {"en", "Playlist", "Settings"},
                          {"fr", "Playlist", "Settings"}}; // there is no French file
    for (const auto &c : cases) {
        TIniFile(pd.ExePath() + ".ini").WriteString("Init", "Language", c.Lang);
        TMainForm form;
        const int tab = form.PageCtrlLeft->indexOf(form.TabPlay);
        if (QString(c.Lang) == "fr") {
            // An incomplete load keeps the window's built-in captions.
            EXPECT_EQ(form.PageCtrlLeft->tabText(tab), "Playlist") << c.Lang;
            continue;
        }
        EXPECT_EQ(form.PageCtrlLeft->tabText(tab), c.PlaylistTab) << c.Lang;
        auto *item = form.findChild<QAction *>("SysMenuSettings");
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text(), c.Settings) << c.Lang;
    }
}

namespace {
class TThrower : public QObject {
public:
    bool event(QEvent *E) override {
        if (E->type() == QEvent::User)
            throw std::runtime_error("boom");
        return QObject::event(E);
    }
};
} // namespace

TEST(AppExceptionTest, EscapingExceptionIsLoggedWithClassAndMessageAndShown) {
    TProgramDir pd;
    TScriptedDialogs dialogs;
    TThrower t;
    QCoreApplication::postEvent(&t, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    const QString log = pd.ReadText("Kalvora.log");
    EXPECT_TRUE(log.contains("[ERROR] MainForm.AppException: std::runtime_error: boom | map ")) << log.toStdString();
    EXPECT_TRUE(log.contains(" (at ")) << log.toStdString();
    // The throw site is known: the addresses are not zero.
    EXPECT_FALSE(log.contains("map 0 (at 0)")) << log.toStdString();
    ASSERT_EQ(dialogs.Questions.size(), 1);
    EXPECT_EQ(dialogs.Questions[0].Text, "boom");
    EXPECT_EQ(dialogs.Questions[0].Type, mtError);
}

// The real program, as a user starts it: an empty folder, offscreen, closed
// by the desktop (SIGTERM) during its start: the signal goes as soon as the
// main INI file exists, which is written while the window is still being
// built. The program keeps the signal until its window stands and then closes
// through its normal path, its first-start question with it if that is open
// by then. (The question, read while it is open, is the end-to-end case
// first_start.)
TEST(Program, StartsOnEmptyFolderAndClosesCleanly) {
    const QString exe = qEnvironmentVariable("KV_KALVORA_EXE");
    ASSERT_FALSE(exe.isEmpty());
    QTemporaryDir dir;
    const QString copy = dir.path() + "/Kalvora";
    ASSERT_TRUE(QFile::copy(exe, copy));
    const QByteArray before = [&] { QFile f(copy); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", dir.path() + "/config");
    env.insert("TMPDIR", dir.path());
    // The program ends without the libraries' teardown: the sound server's
    // client library, torn down while its own thread still runs, can abort
    // the process after everything was saved.
    const QString probe = dir.path() + "/teardown";
    const QString probeLib = qEnvironmentVariable("KV_EXIT_PROBE_LIB");
    ASSERT_FALSE(probeLib.isEmpty());
    env.insert("LD_PRELOAD", probeLib);
    env.insert("KV_EXIT_PROBE", probe);
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(dir.path());
    p.start(copy, {});
    ASSERT_TRUE(p.waitForStarted(10000));
    // The main INI file exists: the program is in its start.
    QDeadlineTimer up(30000);
    while (!QFileInfo::exists(copy + ".ini") && p.state() == QProcess::Running && !up.hasExpired())
        p.waitForFinished(10);
    ASSERT_TRUE(QFileInfo::exists(copy + ".ini")) << p.readAllStandardError().toStdString();
    ASSERT_EQ(p.state(), QProcess::Running) << p.readAllStandardError().toStdString();
    ::kill(pid_t(p.processId()), SIGTERM);
    ASSERT_TRUE(p.waitForFinished(15000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(probe));
    EXPECT_EQ(TIniFile(copy + ".ini").ReadString("Start", "Style", ""), "Windows10 Dark");
    const QByteArray after = [&] { QFile f(copy); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    EXPECT_EQ(before, after); // the INI never lands on the executable
    // Nothing is logged but, on a machine without network, the failed fetches
    // of the online help index and the update reminder from the maker's web server.
    QFile log(copy + ".log");
    if (log.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : log.readAll().split('\n')) {
            if (line.isEmpty())
                continue;
            EXPECT_TRUE(line.contains("[ERROR] HelpFrm.FetchHelpOnlineChapters: ") ||
                        line.contains("[ERROR] MainFrm.StartUpdateReminderCheck: "))
                << line.toStdString();
        }
    }
}
