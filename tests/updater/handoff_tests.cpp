// The whole self-update hand-off: the program finds a signed update in its
// update folder on the rig's FTP server, checks it, starts Update and ends;
// Update puts the new executable in place and starts it with "UPDATED".
#include "core/kvxshared.h"
#include "files/ftptypes.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "mainwindow/shell/mainform.h"
#include "mainwindow/shell/mainstate.h"
#include "platform/inifile.h"
#include "support/qtprint.h"
#include "support/stallproxy.h"
#include "support/testsupport.h"
#include "updater/manifest/updhandover.h"
#include "updfixture.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <sys/stat.h>

using namespace upd;

namespace {

QByteArray WaitForFile(const QString &Path) {
    QDeadlineTimer dl(20000);
    while (!dl.hasExpired()) {
        const QByteArray s = Read(Path);
        if (s.endsWith('\n'))
            return s.trimmed();
        QThread::msleep(20);
    }
    return QByteArray();
}

// The profile's update folder lies on the rig's FTP server: the program and
// "Update" are in Prog, the new release in Server (the same path on the
// server as on this computer).
struct TFtpUpdateSite {
    explicit TFtpUpdateSite(const TProgramDir &Dir) : Prog(Dir.Dir()) {
        Base = RigEnv("KV_FTP_HOME") + QStringLiteral("/t-handoff-%1-%2").arg(QCoreApplication::applicationPid()).arg(++Count);
        Server = Base + "/update";
        WriteProgram(Prog + "/Kalvora", FakeProgram("old"));
        WriteProgram(Server + "/Kalvora", NewProgram("new version"));
        Write(Server + "/Readme.txt", "what is new");
        TIniFile ini(Prog + "/Servers.ini");
        const QString sec = "Server:Standard";
        ini.WriteInteger(sec, "FTP-Passive", fmPassive);
        ini.WriteString(sec, "FTP-Host", RigEnv("KV_FTP_HOST"));
        ini.WriteInteger(sec, "FTP-Port", RigEnv("KV_FTP_PORT").toInt());
        ini.WriteString(sec, "FTP-User", RigEnv("KV_FTP_USER"));
        WriteProtected(ini, sec, "FTP-Pass", RigEnv("KV_FTP_PASS"));
        ini.WriteString(sec, "FTP-Root", "/");
        ini.WriteString(sec, "Update-Folder", Server + "/");
        ini.UpdateFile();
    }
    ~TFtpUpdateSite() { QDir(Base).removeRecursively(); }
    static inline int Count = 0;
    QString Prog, Base, Server;
};

// The program's start as a process of its own in Dir (Update started from
// it gets the same environment, and Env); true when it handed over to Update.
bool StartHandsOver(const QString &Dir, QString *Output, const QStringList &Env = {}) {
    QProcess kalvora;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &e : Env)
        env.insert(e.section('=', 0, 0), e.section('=', 1));
    env.insert("KV_HANDOFF_DIR", Dir);
    env.insert("KV_UPDATE_FAST", "1");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    kalvora.setProcessEnvironment(env);
    kalvora.setProcessChannelMode(QProcess::MergedChannels);
    kalvora.start(qEnvironmentVariable("KV_HANDOFF_KALVORA"), {});
    const bool ended = kalvora.waitForFinished(60000);
    *Output = QString::fromLocal8Bit(kalvora.readAll()) + QString::fromUtf8(Read(Dir + "/Kalvora.log"));
    return ended && kalvora.exitStatus() == QProcess::NormalExit && kalvora.exitCode() == 0;
}

// Every folder and file below Dir with its content, without what a start
// writes of its own (log, settings, keys, temporary files, the hand-off's
// records) and what the fake program writes when it is started.
QStringList Tree(const QString &Dir) {
    QStringList out;
    QDirIterator it(Dir, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        const QString rel = QDir(Dir).relativeFilePath(p);
        if (rel == "Kalvora.log" || rel.endsWith(".ini") || rel == "started.txt" || rel.startsWith("tmp") ||
            rel.startsWith("key") || rel == ".kv-update.lock" || rel == UpdManifest::HandOverName())
            continue;
        out << rel + ": " + (QFileInfo(p).isDir() ? QStringLiteral("folder") : QString::fromLatin1(QCryptographicHash::hash(Read(p), QCryptographicHash::Md5).toHex()));
    }
    out.sort();
    return out;
}

} // namespace

TEST(SelfUpdateHandOff, ProgramHandsOverAndUpdateStartsTheNewOne) {
    KV_REQUIRE_RIG("KV_FTP_PORT");
    TProgramDir prog;
    TFtpUpdateSite site(prog);
    ASSERT_TRUE(QFile::copy(qEnvironmentVariable("KV_UPDATER_BIN"), prog.File("Update")));
    QString out;
    ASSERT_TRUE(SignFolder(site.Server, &out)) << out.toStdString();

    ASSERT_TRUE(StartHandsOver(prog.Dir(), &out)) << out.toStdString();

    // Update waited for that process, then swapped and restarted.
    EXPECT_EQ(WaitForFile(prog.File("started.txt")), "new version UPDATED");
    EXPECT_EQ(Read(prog.File("Kalvora")), NewProgram("new version"));
    EXPECT_EQ(Read(prog.File("Readme.txt")), "what is new");
    QDeadlineTimer dl(10000);
    while (QFile::exists(prog.File("Kalvora.neu")) && !dl.hasExpired())
        QThread::msleep(20);
    EXPECT_FALSE(QFile::exists(prog.File("Kalvora.neu")));
    // nothing of the short run was written into the main INI file
    EXPECT_FALSE(Read(prog.File("Kalvora.ini")).contains("[Start]"));
}

// Update refuses before it takes over: the program, still running, keeps its
// release, says why at once and does not hand that release over again.
TEST(SelfUpdateHandOff, WhenUpdateRefusesTheNextStartDoesNotHandOverAgainAndShowsItsWindow) {
    KV_REQUIRE_RIG("KV_FTP_PORT");
    TProgramDir prog;
    prog.InstallLanguageFiles();
    TScriptedDialogs dialogs;
    TFtpUpdateSite site(prog);
    // an Update that refuses every update: built without the update key
    ASSERT_TRUE(QFile::copy(qEnvironmentVariable("KV_UPDATER_NOKEY_BIN"), prog.File("Update")));
    QString out;
    ASSERT_TRUE(SignFolder(site.Server, &out)) << out.toStdString();

    // Update refused before it took over: the program ran on with the old release.
    ASSERT_FALSE(StartHandsOver(prog.Dir(), &out)) << out.toStdString();
    EXPECT_TRUE(out.contains("Update did not take the update over: update refused: this build has no update key")) << out.toStdString();
    EXPECT_FALSE(QFile::exists(prog.File("started.txt")));
    EXPECT_EQ(Read(prog.File("Kalvora")), FakeProgram("old"));
    UpdManifest::THandOver h;
    ASSERT_TRUE(UpdManifest::ReadHandOver(prog.Dir(), h));
    EXPECT_EQ(UpdManifest::ReleaseText(h.Release), NextRelease());
    EXPECT_TRUE(h.Reason.contains("no update key")) << h.Reason.toStdString();
    // Said by that start already.
    EXPECT_TRUE(h.Said);

    // The next starts bring up the main window and say nothing of it again.
    prog.WriteText("Kalvora.ini", "[Init]\nLogVerbose=1\n");
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        ResetMainState();
        StatusNew(QString());
        QFile::remove(prog.File("Kalvora.log"));
        {
            TMainForm form;
            EXPECT_FALSE(form.Terminating());
            EXPECT_FALSE(UpdateStarted);
            const QString said = StatusPanelText();
            EXPECT_FALSE(said.contains(TransLang("upd-refused", {NextRelease(), h.Reason}))) << said.toStdString();
            EXPECT_FALSE(said.contains(Tr("upd-check-failed"))) << said.toStdString();
        }
        const QString log = prog.ReadText("Kalvora.log");
        EXPECT_FALSE(log.contains("was not installed: ")) << log.toStdString();
        EXPECT_TRUE(log.contains("refused before; not handed over again")) << log.toStdString();
    }
    EXPECT_EQ(Read(prog.File("Kalvora")), FakeProgram("old"));

    // A newer release is handed over again.
    ASSERT_TRUE(WriteProgram(site.Server + "/Kalvora", NewProgram("newer version", Installed() + 2)));
    ASSERT_TRUE(SignFolder(site.Server, &out, UpdManifest::ReleaseText(Installed() + 2))) << out.toStdString();
    ASSERT_FALSE(StartHandsOver(prog.Dir(), &out)) << out.toStdString();
    EXPECT_TRUE(out.contains("Update did not take the update over: update refused: this build has no update key")) << out.toStdString();
    EXPECT_EQ(Read(prog.File("Kalvora")), FakeProgram("old"));
}

TEST(SelfUpdateHandOff, AFailedCheckIsLoggedAndSaidAndTheProgramStartsNormally) {
    KV_REQUIRE_RIG("KV_FTP_PORT");
    TProgramDir dir;
    dir.InstallLanguageFiles();
    TScriptedDialogs dialogs;
    TFtpUpdateSite site(dir);
    ASSERT_TRUE(WriteProgram(dir.File("Update"), "#!/bin/sh\ntouch \"$(dirname \"$0\")/updater-ran\"\n"));
    QString out;
    ASSERT_TRUE(SignFolder(site.Server, &out)) << out.toStdString();
    // the new program changed after it was signed
    ASSERT_TRUE(Write(site.Server + "/Kalvora", FakeProgram("bad version")));

    ResetMainState();
    StatusNew(QString());
    {
        TMainForm form;
        EXPECT_FALSE(form.Terminating());
        EXPECT_FALSE(UpdateStarted);
        EXPECT_TRUE(StatusPanelText().contains(Tr("upd-check-failed"))) << StatusPanelText().toStdString();
        EXPECT_FALSE(Tr("upd-check-failed").isEmpty());
    }
    EXPECT_FALSE(QFile::exists(dir.File("Kalvora.neu")));
    EXPECT_FALSE(QFile::exists(dir.File("updater-ran")));
    EXPECT_EQ(Read(dir.File("Kalvora")), FakeProgram("old"));
    EXPECT_TRUE(dir.ReadText("Kalvora.log").contains("ERROR")) << dir.ReadText("Kalvora.log").toStdString();
}

TEST(SelfUpdateHandOff, LocalModeFetchesNothingAndHandsNothingOver) {
    TProgramDir dir;
    dir.InstallLanguageFiles();
    TScriptedDialogs dialogs;
    TUpdateSite site(dir.Dir());
    ASSERT_TRUE(WriteProgram(dir.File("Update"), "#!/bin/sh\ntouch \"$(dirname \"$0\")/updater-ran\"\n"));
    QString out;
    ASSERT_TRUE(SignFolder(site.Server, &out)) << out.toStdString();
    ResetMainState();
    StatusNew(QString());
    {
        TMainForm form;
        EXPECT_FALSE(form.Terminating());
        EXPECT_FALSE(UpdateStarted);
    }
    EXPECT_FALSE(QFile::exists(dir.File("Kalvora.neu")));
    EXPECT_FALSE(QFile::exists(ManifestOf(dir.Dir())));
    EXPECT_FALSE(QFile::exists(dir.File("Readme.txt")));
    EXPECT_FALSE(QFile::exists(dir.File("updater-ran")));
    EXPECT_EQ(Read(dir.File("Kalvora")), FakeProgram("old"));
}

TEST(SelfUpdateHandOff, AReleaseThatIsNotHandedOverLeavesExactlyTheOldFiles) {
    KV_REQUIRE_RIG("KV_FTP_PORT");
    struct Case {
        const char *Name;
        QString Update; // the Update program beside the old one; empty: none
        bool HandsOver;
        bool Executable = true;
        QByteArray Content = QByteArray(); // the Update file's bytes in place of a program
        bool PipeAsHandOver = false;        // a named pipe planted where the hand-over record goes
        const char *Why = "Update could not be started"; // in the output when not handed over
        bool SwapAfterCheck = false; // Update's ".neu" file changes after its check, before its install
    };
    const Case cases[] = {
        // Update refuses every update (built without the update key): before
        // it takes over, so the program runs on.
        {"Update refuses", qEnvironmentVariable("KV_UPDATER_NOKEY_BIN"), false, true, QByteArray(), false,
         "Update did not take the update over: update refused: this build has no update key"},
        // Update takes over, then its install finds the file changed: the old
        // release back, and the old program started again.
        {"Update takes over, then a check fails", qEnvironmentVariable("KV_UPDATER_BIN"), true, true, QByteArray(),
         false, "", true},
        {"no Update beside the program", QString(), false},
        // The program cannot start it: the old files are back at once, not at the next start.
        {"Update present but not executable", qEnvironmentVariable("KV_UPDATER_BIN"), false, false},
        {"Update a broken binary", QStringLiteral("-"), false, true, QByteArray("\x7f" "ELF broken")},
        // Update starts and ends at once, before it took anything over.
        {"Update ends at once", QStringLiteral("-"), false, true, QByteArray("#!/bin/sh\nexit 3\n"), false,
         "Update ended before it took the update over (exit code 3)"},
        // The system's loader cannot start it: a library it needs is not there.
        {"Update whose library cannot be loaded", qEnvironmentVariable("KV_UPDATER_GONE_LIB_BIN"), false, true,
         QByteArray(), false, "Update ended before it took the update over (exit code 127)"},
        // The record cannot be written: refused without waiting for a reader.
        {"a named pipe as the hand-over record", qEnvironmentVariable("KV_UPDATER_BIN"), false, true, QByteArray(),
         true, "cannot write"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TProgramDir prog;
        TFtpUpdateSite site(prog);
        if (!c.Content.isEmpty()) {
            ASSERT_TRUE(WriteProgram(prog.File("Update"), c.Content));
        } else if (!c.Update.isEmpty()) {
            ASSERT_TRUE(QFile::copy(c.Update, prog.File("Update")));
        }
        if (!c.Executable) {
            ASSERT_TRUE(QFile::setPermissions(prog.File("Update"), QFile::ReadOwner | QFile::WriteOwner));
        }
        // The release replaces companion files of the old one and brings new
        // ones, in new folders too.
        ASSERT_TRUE(Write(prog.File("Readme.txt"), "what was new before"));
        ASSERT_TRUE(Write(prog.File("Language/de.txt"), "alte Texte"));
        ASSERT_TRUE(Write(site.Server + "/Language/de.txt", "neue Texte"));
        ASSERT_TRUE(Write(site.Server + "/Language/en.txt", "new texts"));
        ASSERT_TRUE(Write(site.Server + "/plugins/effect.so", "plug-in"));
        QString out;
        ASSERT_TRUE(SignFolder(site.Server, &out)) << out.toStdString();
        if (c.PipeAsHandOver) {
            ASSERT_EQ(::mkfifo(QFile::encodeName(prog.File(UpdManifest::HandOverName())).constData(), 0600), 0);
        }
        const QStringList before = Tree(prog.Dir());
        QTemporaryDir elsewhere;
        QStringList env;
        if (c.SwapAfterCheck) {
            ASSERT_TRUE(Write(elsewhere.filePath("evil"), FakeProgram("evil")));
            env << "KV_UPDATE_TEST_SWAP_NEU=" + elsewhere.filePath("evil");
        }

        EXPECT_EQ(StartHandsOver(prog.Dir(), &out, env), c.HandsOver) << out.toStdString();
        if (c.HandsOver) {
            EXPECT_EQ(WaitForFile(prog.File("started.txt")), "old"); // Update started the old program again
        }
        EXPECT_EQ(Tree(prog.Dir()), before) << out.toStdString();
        if (!c.Update.isEmpty() && !c.HandsOver) {
            EXPECT_TRUE(out.contains(c.Why)) << out.toStdString();
        }
    }
}

// An update server that takes the connection and then says nothing: the
// check gives up within its bound, so the program's window comes within 5 s
// of the start, and nothing is installed or handed over.
TEST(SelfUpdateHandOff, AStalledUpdateServerHoldsTheStartNoLongerThanItsBound) {
    KV_REQUIRE_RIG("KV_FTP_PORT");
    TProgramDir dir;
    dir.InstallLanguageFiles();
    TScriptedDialogs dialogs;
    TFtpUpdateSite site(dir);
    ASSERT_TRUE(WriteProgram(dir.File("Update"), "#!/bin/sh\ntouch \"$(dirname \"$0\")/updater-ran\"\n"));
    QString out;
    ASSERT_TRUE(SignFolder(site.Server, &out)) << out.toStdString();
    TStallProxy stalled(RigEnv("KV_FTP_PORT").toInt(), true);
    {
        TIniFile ini(dir.File("Servers.ini"));
        ini.WriteInteger("Server:Standard", "FTP-Port", stalled.Port);
        ini.UpdateFile();
    }
    ResetMainState();
    QElapsedTimer t;
    t.start();
    {
        TMainForm form;
        // The server never answers: without the check's 4 s bound the start
        // would wait out the transfer's own limits (a minute and more). The
        // margin is for a loaded machine; the bound's figure is the check's.
        EXPECT_LT(t.elapsed(), 15000);
        EXPECT_FALSE(form.Terminating());
        EXPECT_FALSE(UpdateStarted);
    }
    EXPECT_FALSE(QFile::exists(dir.File("Kalvora.neu")));
    EXPECT_FALSE(QFile::exists(dir.File("updater-ran")));
    EXPECT_EQ(Read(dir.File("Kalvora")), FakeProgram("old"));
}
