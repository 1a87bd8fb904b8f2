// The real Update program, run in a program folder of its own with a fake
// target program.
#include "updfixture.h"
#include "updater/manifest/updstart.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMap>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace upd;

namespace {
// Update gives up after this many tries (TUpdaterForm::MaxTries).
constexpr int kMaxTries = 60;

class UpdaterRun : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Dir.isValid());
        ASSERT_TRUE(QFile::copy(qEnvironmentVariable("KV_UPDATER_BIN"), P("Update")));
        ASSERT_TRUE(WriteProgram(P("Kalvora"), FakeProgram("old")));
        // the maker's folder: the new program, signed
        ASSERT_TRUE(WriteProgram(Maker.filePath("Kalvora"), NewProgram("new")));
        QString out;
        ASSERT_TRUE(SignFolder(Maker.path(), &out)) << out.toStdString();
        ASSERT_TRUE(QFile::copy(ManifestOf(Maker.path()), ManifestOf(Dir.path())));
        ASSERT_TRUE(QFile::copy(SignatureOf(Maker.path()), SignatureOf(Dir.path())));
        ASSERT_TRUE(Write(P("Kalvora.neu"), NewProgram("new")));
    }
    QString P(const QString &Name) const { return Dir.filePath(Name); }

    // Runs Update to its end; its shown texts are its standard error lines.
    int Run(const QStringList &Args, QProcess *Started = nullptr) {
        QProcess &p = Started ? *Started : FProc;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("KV_UPDATE_FAST", "1");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        for (auto it = Env.cbegin(); it != Env.cend(); ++it)
            env.insert(it.key(), it.value());
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(QDir::tempPath());   // the folder that counts is the updater's own
        // The program passes the release it runs.
        p.start(P("Update"), (Installed.isEmpty() ? QStringList() : QStringList{"--installed", Installed}) + Args);
        if (Started)
            return -1;
        EXPECT_TRUE(p.waitForFinished(60000));
        Shown = QString::fromLocal8Bit(p.readAllStandardError());
        return p.exitCode();
    }
    // The restarted program writes started.txt; it runs detached, so wait (bounded) for it.
    QString StartedWith() const {
        QDeadlineTimer dl(10000);
        while (!dl.hasExpired()) {
            const QByteArray s = Read(P("started.txt"));
            if (s.endsWith('\n'))
                return QString::fromUtf8(s.trimmed());
            QThread::msleep(20);
        }
        return QString();
    }
    // The target as it was, and nothing of the install left beside it.
    void ExpectUntouched() {
        EXPECT_EQ(Read(P("Kalvora")), FakeProgram("old"));
        EXPECT_TRUE(QFileInfo(P("Kalvora")).isExecutable());
        EXPECT_TRUE(QFile::exists(P("Kalvora.neu")));
        EXPECT_FALSE(QFile::exists(P(".Kalvora.upd-tmp")));
        EXPECT_FALSE(QFile::exists(P(".Kalvora.upd-tmp.old")));
    }
    // Update did not install: the old program runs again, without "UPDATED",
    // and the log says why.
    void ExpectOldRestarted(const QString &Args, const QString &Why) {
        ExpectUntouched();
        EXPECT_EQ(StartedWith(), ("old " + Args).trimmed());
        const QString log = QString::fromUtf8(Read(P("Kalvora.log")));
        EXPECT_TRUE(log.contains("[ERROR] Update.") && log.contains(Why) && log.contains("started again"))
            << log.toStdString();
        QFile::remove(P("started.txt"));
        QFile::remove(P("Kalvora.log"));
    }

    // An old program running from the target's path: a real executable
    // started there, its file then replaced by the fake old program (as
    // after an update of the file the process was started from).
    void StartOld(QProcess &Old) {
        ASSERT_TRUE(QFile::remove(P("Kalvora")));
        ASSERT_TRUE(QFile::copy("/bin/sleep", P("Kalvora")));
        Old.start(P("Kalvora"), {"120"});
        ASSERT_TRUE(Old.waitForStarted());
        ASSERT_TRUE(QFile::remove(P("Kalvora")));
        ASSERT_TRUE(WriteProgram(P("Kalvora"), FakeProgram("old")));
    }
    QString WaitShown(QProcess &Upd, const QByteArray &Text) {
        Upd.setReadChannel(QProcess::StandardError);
        QByteArray err;
        QDeadlineTimer dl(30000);
        while (!err.contains(Text) && !dl.hasExpired()) {
            Upd.waitForReadyRead(100);
            err += Upd.readAllStandardError();
        }
        return QString::fromLocal8Bit(err);
    }

    QString Installed = UpdManifest::ReleaseText(upd::Installed());
    QMap<QString, QString> Env;
    QTemporaryDir Dir, MakerDir;
    QDir Maker{MakerDir.path()};
    QProcess FProc;
    QString Shown;
};

} // namespace

TEST_F(UpdaterRun, ReplacesTheTargetRestartsItAndRemovesTheNewFile) {
    ASSERT_EQ(Run({"Kalvora", "-x", "y"}), 0) << Shown.toStdString();
    EXPECT_EQ(Read(P("Kalvora")), NewProgram("new"));
    EXPECT_TRUE(QFileInfo(P("Kalvora")).isExecutable());
    EXPECT_FALSE(QFile::exists(P("Kalvora.neu")));
    EXPECT_FALSE(QFile::exists(P(".Kalvora.upd-tmp")));
    EXPECT_EQ(StartedWith(), "new -x y UPDATED");
    EXPECT_TRUE(Shown.contains("Versionsupdate Kalvora...")) << Shown.toStdString();
    EXPECT_TRUE(Shown.trimmed().endsWith("Update OK")) << Shown.toStdString();
}

TEST_F(UpdaterRun, WithoutParametersTheTargetIsKalvora) {
    ASSERT_EQ(Run({}), 0) << Shown.toStdString();
    EXPECT_EQ(StartedWith(), "new UPDATED");
}

TEST_F(UpdaterRun, RefusesWhatTheSignedManifestDoesNotVouchFor) {
    // a new file with one byte changed
    QByteArray changed = NewProgram("new");
    changed[changed.size() - 2] = 'X';
    ASSERT_TRUE(Write(P("Kalvora.neu"), changed));
    EXPECT_EQ(Run({"Kalvora", "-x"}), 5) << Shown.toStdString();
    EXPECT_TRUE(Shown.contains("Update nicht echt - abgebrochen"));
    ExpectOldRestarted("-x", "does not match the manifest");

    // a manifest changed after signing
    ASSERT_TRUE(Write(P("Kalvora.neu"), NewProgram("new")));
    QByteArray text = Read(ManifestOf(Dir.path()));
    text.replace("Kalvora", "Kalvorb");
    ASSERT_TRUE(Write(ManifestOf(Dir.path()), text));
    EXPECT_EQ(Run({"Kalvorb"}), 4);   // no Kalvorb.neu
    EXPECT_EQ(Run({"Kalvora"}), 5) << Shown.toStdString();
    ExpectOldRestarted("", "signature does not verify");

    // no signature at all
    ASSERT_TRUE(QFile::remove(SignatureOf(Dir.path())));
    EXPECT_EQ(Run({"Kalvora"}), 5);
    ExpectOldRestarted("", "manifest or signature missing");
}

TEST_F(UpdaterRun, AFileSwappedBetweenCheckAndInstallIsRefused) {
    // Another program puts other bytes in place of the ".neu" file once
    // Update has checked it, as an old instance's wait would allow.
    ASSERT_TRUE(WriteProgram(Maker.filePath("evil"), FakeProgram("evil")));
    Env["KV_UPDATE_TEST_SWAP_NEU"] = Maker.filePath("evil");
    EXPECT_EQ(Run({"Kalvora", "-x"}), 5) << Shown.toStdString();
    EXPECT_TRUE(Shown.contains("Versionsupdate Kalvora...")) << Shown.toStdString();   // the check had passed
    EXPECT_TRUE(Shown.contains("Update nicht echt - abgebrochen")) << Shown.toStdString();
    EXPECT_EQ(Read(P("Kalvora.neu")), FakeProgram("evil"));
    ExpectOldRestarted("-x", "copied bytes do not match");
}

TEST_F(UpdaterRun, AnInstallThatKeepsFailingGivesUpAndRestartsTheOldProgram) {
    Env["KV_UPDATE_TEST_FAIL_RENAME"] = "1";
    EXPECT_EQ(Run({"Kalvora", "-x", "y"}), 6) << Shown.toStdString();
    EXPECT_EQ(Shown.count("Alle Kalvora Instanzen zu?"), kMaxTries - 1);
    EXPECT_TRUE(Shown.contains(QString::fromLocal8Bit(strerror(EIO)))) << Shown.toStdString();
    ExpectOldRestarted("-x y", "given up");
}

TEST_F(UpdaterRun, RefusesATargetOutsideItsFolderAndStartsNothing) {
    QTemporaryDir other;
    ASSERT_TRUE(WriteProgram(other.filePath("Kalvora"), FakeProgram("elsewhere")));
    ASSERT_TRUE(Write(other.filePath("Kalvora.neu"), NewProgram("new")));
    for (const QString &t : {other.filePath("Kalvora"), QString("../Kalvora"), QString("sub/Kalvora"),
                             QString("..\\Kalvora"), QString("."), QString("")}) {
        EXPECT_EQ(Run({t}), 3) << t.toStdString() << Shown.toStdString();
        EXPECT_TRUE(Shown.contains("Parameter 1")) << t.toStdString();
    }
    EXPECT_EQ(Read(other.filePath("Kalvora")), FakeProgram("elsewhere"));
    EXPECT_FALSE(QFile::exists(other.filePath("started.txt")));
    EXPECT_FALSE(QFile::exists(P("started.txt")));
    // a broken command line with a good target: not installed, the old one runs again
    EXPECT_EQ(Run({"--pid", "x", "Kalvora"}), 3);
    ExpectOldRestarted("", "command line is not valid");
}

TEST_F(UpdaterRun, MissingNewFileIsReported) {
    ASSERT_TRUE(QFile::remove(P("Kalvora.neu")));
    // a ".neu" in the working folder does not count
    ASSERT_TRUE(Write(QDir::temp().filePath("Kalvora.neu"), NewProgram("new")));
    EXPECT_EQ(Run({"Kalvora"}), 4);
    QFile::remove(QDir::temp().filePath("Kalvora.neu"));
    EXPECT_TRUE(Shown.contains("Kalvora.neu nicht gefunden"));
    EXPECT_EQ(Read(P("Kalvora")), FakeProgram("old"));
    EXPECT_EQ(StartedWith(), "old");
    EXPECT_TRUE(Read(P("Kalvora.log")).contains("Kalvora.neu not found"));
}

TEST_F(UpdaterRun, GivesUpWaitingForTheOldProcessThenStartsItAgainOnceItHasEnded) {
    QProcess old;
    StartOld(old);
    QProcess upd;
    Run({"--pid", QString::number(old.processId()), "Kalvora"}, &upd);
    ASSERT_TRUE(upd.waitForStarted());
    const QString shown = WaitShown(upd, "Update abgebrochen");
    EXPECT_EQ(shown.count("Alle Kalvora Instanzen zu?"), kMaxTries - 1);
    ASSERT_TRUE(shown.contains("Update abgebrochen")) << shown.toStdString();
    // not started beside the one still running
    EXPECT_FALSE(QFile::exists(P("started.txt")));
    old.kill();
    old.waitForFinished();
    ASSERT_TRUE(upd.waitForFinished(60000));
    EXPECT_EQ(upd.exitCode(), 6);
    ExpectOldRestarted("", "given up");
}

TEST_F(UpdaterRun, ARefusalWaitsForTheOldProcessToEndBeforeStartingItAgain) {
    QByteArray changed = NewProgram("new");
    changed[changed.size() - 2] = 'X';
    ASSERT_TRUE(Write(P("Kalvora.neu"), changed));
    QProcess old;
    StartOld(old);
    QProcess upd;
    Run({"--pid", QString::number(old.processId()), "Kalvora", "-x"}, &upd);
    ASSERT_TRUE(upd.waitForStarted());
    const QString err = WaitShown(upd, "Update nicht echt");
    ASSERT_TRUE(err.contains("Update nicht echt - abgebrochen")) << err.toStdString();
    // still ending: not started beside it
    EXPECT_FALSE(QFile::exists(P("started.txt")));
    old.kill();
    old.waitForFinished();
    ASSERT_TRUE(upd.waitForFinished(60000));
    EXPECT_EQ(upd.exitCode(), 5);
    ExpectOldRestarted("-x", "does not match the manifest");
}

TEST_F(UpdaterRun, AnInstanceRunningTheTargetIsNotStartedTwice) {
    // A real executable as the target, running from this folder: found
    // among the processes although Update was not told its id.
    ASSERT_TRUE(QFile::remove(P("Kalvora")));
    ASSERT_TRUE(QFile::copy("/bin/sleep", P("Kalvora")));
    ASSERT_TRUE(QFile::remove(P("Kalvora.neu")));
    QProcess running;
    running.start(P("Kalvora"), {"120"});
    ASSERT_TRUE(running.waitForStarted());
    EXPECT_EQ(Run({"Kalvora"}), 4) << Shown.toStdString();
    running.kill();
    running.waitForFinished();
    const QByteArray log = Read(P("Kalvora.log"));
    EXPECT_TRUE(log.contains("Kalvora.neu not found") && log.contains("still runs")) << log.constData();
}

TEST_F(UpdaterRun, ReplacesAsSoonAsTheOldProcessHasEnded) {
    QProcess old;
    StartOld(old);
    QProcess upd;
    Run({"--pid", QString::number(old.processId()), "Kalvora", "-x"}, &upd);
    ASSERT_TRUE(upd.waitForStarted());
    // the first "close all instances" question, then the old process ends
    const QString err = WaitShown(upd, "Instanzen zu?");
    ASSERT_TRUE(err.contains("Alle Kalvora Instanzen zu?")) << err.toStdString();
    EXPECT_EQ(Read(P("Kalvora")), FakeProgram("old"));
    old.kill();
    old.waitForFinished();
    ASSERT_TRUE(upd.waitForFinished(60000));
    EXPECT_EQ(upd.exitCode(), 0) << upd.readAllStandardError().constData();
    EXPECT_EQ(StartedWith(), "new -x UPDATED");
    EXPECT_FALSE(QFile::exists(P("Kalvora.neu")));
}

TEST_F(UpdaterRun, RefusesEveryReleaseNotNewerThanTheInstalledOne) {
    const quint64 next = upd::Installed() + 1;
    const struct {
        const char *What;
        quint64 Program;     // the release the old program carries; 0: none
        QString Installed;   // what the command line says; empty: not passed
        QByteArray Header;   // the manifest's first lines
        const char *Why;
    } cases[] = {
        {"the same release", next, UpdManifest::ReleaseText(next), "", "is not newer than the installed"},
        {"an older release", next + 5, UpdManifest::ReleaseText(next + 5), "", "is not newer than the installed"},
        {"a format 1 manifest", next - 1, UpdManifest::ReleaseText(next - 1), "KVUPDATE 1\n", "format 1"},
        // What is installed is read from the program, whatever the command line says.
        {"the same release, an older one on the command line", next, "0.0.0.1", "", "is not newer than the installed"},
        {"the same release, none on the command line", next, QString(), "", "is not newer than the installed"},
        // A program built before it carried its release: the command line says it.
        {"a program that names no release, the same on the command line", 0, UpdManifest::ReleaseText(next), "",
         "is not newer than the installed"},
        {"a program that names no release, none on the command line", 0, QString(), "", "installed release cannot be read"},
    };
    const QByteArray secret = QByteArray::fromHex(Read(qEnvironmentVariable("KV_TEST_UPDATE_KEY")).trimmed());
    const QByteArray signedText = Read(ManifestOf(Dir.path()));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        QByteArray text = signedText;
        if (!c.Header.isEmpty())   // the same files, signed in the old format without a release
            text = c.Header + text.mid(text.indexOf('\n', text.indexOf('\n') + 1) + 1);
        ASSERT_TRUE(Write(ManifestOf(Dir.path()), text));
        ASSERT_TRUE(Write(SignatureOf(Dir.path()), UpdManifest::SignText(text, secret)));
        ASSERT_TRUE(WriteProgram(P("Kalvora"), FakeProgram("old", c.Program)));
        Installed = c.Installed;
        EXPECT_EQ(Run({"Kalvora", "-x"}), 5) << Shown.toStdString();
        EXPECT_TRUE(Shown.contains("Update nicht echt - abgebrochen")) << Shown.toStdString();
        EXPECT_EQ(Read(P("Kalvora")), FakeProgram("old", c.Program));
        EXPECT_TRUE(QFile::exists(P("Kalvora.neu")));
        EXPECT_EQ(StartedWith(), "old -x");
        const QString log = QString::fromUtf8(Read(P("Kalvora.log")));
        EXPECT_TRUE(log.contains(c.Why) && log.contains("started again")) << log.toStdString();
        QFile::remove(P("started.txt"));
        QFile::remove(P("Kalvora.log"));
    }
}

// A program built before it carried its release line takes a newer release:
// what it runs is what it said on the command line.
TEST_F(UpdaterRun, AProgramWithoutItsReleaseLineIsJudgedByTheCommandLine) {
    ASSERT_TRUE(WriteProgram(P("Kalvora"), FakeProgram("old", 0)));
    Installed = UpdManifest::ReleaseText(upd::Installed());
    ASSERT_EQ(Run({"Kalvora", "-x"}), 0) << Shown.toStdString();
    EXPECT_EQ(Read(P("Kalvora")), NewProgram("new"));
    EXPECT_EQ(StartedWith(), "new -x UPDATED");
    EXPECT_FALSE(QFile::exists(P("Kalvora.neu")));
}

TEST_F(UpdaterRun, AnEndedOrForeignProcessIdDoesNotHoldTheUpdate) {
    // A process that has ended but was not reaped by its parent, and an id
    // now held by another program: neither is the old program.
    QProcess holder;
    holder.start("sh", {"-c", "sleep 0 & echo $!; exec sleep 120"});
    ASSERT_TRUE(holder.waitForStarted());
    ASSERT_TRUE(holder.waitForReadyRead(10000));
    const QString zombie = QString::fromLatin1(holder.readLine().trimmed());
    QDeadlineTimer dl(10000);
    while (!Read("/proc/" + zombie + "/stat").contains(") Z ") && !dl.hasExpired())
        QThread::msleep(10);
    ASSERT_TRUE(Read("/proc/" + zombie + "/stat").contains(") Z ")) << zombie.toStdString();
    const QString foreign = QString::number(holder.processId());   // runs "sleep", not the target

    QByteArray changed = NewProgram("new");
    changed[changed.size() - 2] = 'X';
    const struct {
        const char *What;
        QString Pid;
        bool Good;   // the new file matches the manifest
        int Code;
        const char *Started;
    } cases[] = {
        {"zombie, refused update", zombie, false, 5, "old -x"},
        {"zombie, good update", zombie, true, 0, "new -x UPDATED"},
        {"foreign id, refused update", foreign, false, 5, "old -x"},
        {"foreign id, good update", foreign, true, 0, "new -x UPDATED"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        ASSERT_TRUE(WriteProgram(P("Kalvora"), FakeProgram("old")));
        ASSERT_TRUE(Write(P("Kalvora.neu"), c.Good ? NewProgram("new") : changed));
        EXPECT_EQ(Run({"--pid", c.Pid, "Kalvora", "-x"}), c.Code) << Shown.toStdString();
        EXPECT_FALSE(Shown.contains("Instanzen zu?")) << Shown.toStdString();
        EXPECT_EQ(StartedWith(), c.Started);
        QFile::remove(P("started.txt"));
        QFile::remove(P("Kalvora.log"));
    }
    holder.kill();
    holder.waitForFinished();
}

// The log is appended to as the plain file it names: never through a link,
// and a named pipe in its place does not keep Update waiting for a reader.
TEST_F(UpdaterRun, ItsLogNeverFollowsALinkNorWaitsOnAPipe) {
    QTemporaryDir outside;
    ASSERT_TRUE(Write(outside.filePath("victim"), "not a log"));
    QByteArray changed = NewProgram("new");
    changed[changed.size() - 2] = 'X';
    ASSERT_TRUE(Write(P("Kalvora.neu"), changed));
    for (const bool pipe : {false, true}) {
        SCOPED_TRACE(pipe ? "a named pipe" : "a link");
        QFile::remove(P("Kalvora.log"));
        if (pipe) {
            ASSERT_EQ(::mkfifo(QFile::encodeName(P("Kalvora.log")).constData(), 0600), 0);
        } else {
            ASSERT_TRUE(QFile::link(outside.filePath("victim"), P("Kalvora.log")));
        }
        EXPECT_EQ(Run({"Kalvora"}), 5) << Shown.toStdString();
        EXPECT_EQ(StartedWith(), "old");
        EXPECT_EQ(Read(outside.filePath("victim")), "not a log");
        QFile::remove(P("started.txt"));
    }
}

// The new file, the manifest and its signature are read as the plain files
// they name: a named pipe would keep Update waiting, a link would take bytes
// from elsewhere. Each is refused at once and the old program runs again.
TEST_F(UpdaterRun, ANewFileOrManifestThatIsALinkOrNoPlainFileIsRefusedWithoutWaiting) {
    struct Case {
        const char *Name;
        QString File;   // in the program folder
        QString Signed; // the maker's signed file of that name
        bool Pipe;      // a named pipe, else a link to the signed file
    };
    const QString neu = P("Kalvora.neu"), manifest = ManifestOf(Dir.path()), signature = SignatureOf(Dir.path());
    const QString good = Maker.filePath("Kalvora"), goodManifest = ManifestOf(Maker.path()),
                  goodSignature = SignatureOf(Maker.path());
    const Case cases[] = {
        {"the new file a named pipe", neu, good, true},
        {"the new file a link to the signed program", neu, good, false},
        {"the manifest a named pipe", manifest, goodManifest, true},
        {"the manifest a link to the signed manifest", manifest, goodManifest, false},
        {"the signature a named pipe", signature, goodSignature, true},
        {"the signature a link to the signed signature", signature, goodSignature, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        const QByteArray kept = Read(c.File);
        ASSERT_TRUE(QFile::remove(c.File));
        ASSERT_TRUE(c.Pipe ? ::mkfifo(QFile::encodeName(c.File).constData(), 0600) == 0 : QFile::link(c.Signed, c.File));
        EXPECT_EQ(Run({"Kalvora"}), 5) << Shown.toStdString();
        if (FProc.state() != QProcess::NotRunning) {
            FProc.kill();
            FProc.waitForFinished();
        }
        EXPECT_TRUE(Shown.contains("Update nicht echt - abgebrochen")) << Shown.toStdString();
        ExpectOldRestarted("", "not a plain file");
        ::unlink(QFile::encodeName(c.File).constData());
        ASSERT_TRUE(Write(c.File, kept));
    }
}

// Update hands its word that it takes over to the program only once its
// checks have passed and the install is next: a release its checks refuse
// is refused on the pipe with the reason, nothing is touched and nothing
// started (the program, still running, keeps its release); a release that
// passes is confirmed before anything is installed, and installed once
// the old program has ended.
TEST_F(UpdaterRun, ItConfirmsTheHandOverOnlyOnceItsChecksHavePassed) {
    qputenv("KV_UPDATE_FAST", "1");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    for (const bool passes : {false, true}) {
        SCOPED_TRACE(passes ? "checks pass" : "a check fails");
        if (!passes)
            ASSERT_TRUE(Write(P("Kalvora.neu"), NewProgram("changed after signing")));
        else
            ASSERT_TRUE(Write(P("Kalvora.neu"), NewProgram("new")));
        QFile::remove(P("started.txt"));
        QFile::remove(P("Kalvora.log"));
        // The program that hands over, still running while Update checks.
        QProcess old;
        ASSERT_NO_FATAL_FAILURE(StartOld(old));
        UpdManifest::TUpdateCommand cmd;
        cmd.Program = P("Update");
        cmd.Args = {"--pid", QString::number(old.processId()), "--installed", Installed, "Kalvora"};
        cmd.Dir = Dir.path();
        cmd.Release = upd::Installed() + 1;
        cmd.WaitMs = 8000;
        QString why;
        const std::optional<UpdManifest::TUpdateConfirmed> confirmed = UpdManifest::StartUpdate(cmd, why);
        EXPECT_EQ(confirmed.has_value(), passes) << why.toStdString();
        // Nothing is installed while the old program runs.
        EXPECT_EQ(Read(P("Kalvora")), FakeProgram("old"));
        if (!passes) {
            EXPECT_TRUE(why.startsWith("Update did not take the update over: update refused: ")) << why.toStdString();
            old.kill();
            old.waitForFinished();
            ExpectUntouched();
            EXPECT_FALSE(QFile::exists(P("started.txt"))) << "Update started a program the program still ran";
            continue;
        }
        old.kill();
        old.waitForFinished();
        EXPECT_EQ(StartedWith(), "new UPDATED");
        EXPECT_EQ(Read(P("Kalvora")), NewProgram("new"));
    }
}
