// A replace broken off between its two renames, by every writer that may
// replace a file on the server: the file tab's upload and rename, the
// text editor's save, a voice track's trim and a message's trim. The server
// drops the connection (before the new file's rename, or with only its
// answer lost), or the program's end cuts the session. The write then ends
// on a session opened anew: the new file stands where it was reported
// saved, else the old file is back under its name. The target is never
// missing and nothing of ours is left beside it.
//
// FTP: a pyftpdlib server of the test's own that, as servers on Windows
// do, renames nothing over an existing file (so a replace steps the old file
// aside) and drops the connection at the rename it is told. SFTP: the rig's
// sshd (it renames nothing over a file either) behind a relay that drops
// its connections once the old file stands aside.
#include "files/fetchedorigin.h"
#include "core/netpool.h"
#include "core/texts/texts.h"
#include "files/bgsession.h"
#include "files/fileserver.h"
#include "files/serverfixture.h"
#include "files/serverwrite.h"
#include "files/ui/editfrm.h"
#include "library/analysis/trimupload.h"
#include "library/msgwatch/msgtrim.h"
#include "support/pyftpserver.h"
#include "support/stallproxy.h"
#include "support/testsupport.h"
#include "widgets/programend.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

// The presenter's yes to replacing Path, asked as a write to Path asks it.
[[maybe_unused]] static std::optional<TReplaceConsent> ConsentFor(const QString &Path) {
    TServerWrite w;
    w.To = Path;
    return w.AskReplace();
}

// A trim's writes say how a broken replace reconnects: there is no call without it.
template <class TSession>
concept TrimsWithoutReopen = requires(TSession &S, const QString &P, const TServerOrigin &O) { TrimUpload(S, P, P, O); };
template <class TSession>
concept MessageTrimsWithoutReopen = requires(TSession &S, const TMsgTrimJob &J) { MsgTrimOnSession(S, J); };
static_assert(!TrimsWithoutReopen<IFileSession>);
static_assert(!MessageTrimsWithoutReopen<TBgSession>);

namespace {

// RNTO onto the path named in the control file ("drop <path>" or "lost
// <path>"), once that path is free: the connection closes without an answer,
// with the rename not done (drop) or done (lost). Once only.
const char BreakingFtpScript[] = R"PY(
import errno, os, sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

CONTROL = sys.argv[2]

class FS(AbstractedFS):
    def rename(self, src, dst):
        if os.path.lexists(dst):
            raise OSError(errno.EEXIST, "File exists")
        os.rename(src, dst)

class Handler(FTPHandler):
    use_sendfile = False
    abstracted_fs = FS

    def ftp_RNTO(self, path):
        try:
            with open(CONTROL) as f:
                mode, at = f.read().strip().split(" ", 1)
        except (OSError, ValueError):
            mode = at = None
        if mode and self._rnfr and self.fs.fs2ftp(path) == at and not os.path.lexists(path):
            os.remove(CONTROL)
            if mode == "lost":
                os.rename(self._rnfr, path)
            self._rnfr = None
            self.close()
            return
        return FTPHandler.ftp_RNTO(self, path)

a = DummyAuthorizer()
a.add_user("kvbreak", "Break-Pass-1", sys.argv[1], perm="elradfmwMT")
Handler.authorizer = a
server = FTPServer(("127.0.0.1", 0), Handler)
print(server.socket.getsockname()[1], flush=True)
server.serve_forever()
)PY";

class TBreakingFtp {
public:
    bool Start(QString &Why) { return FServer.Start(Why, {Control()}); }
    TFileServerSettings Settings() const {
        TFileServerSettings s;
        s.Mode = fmPassive;
        s.Host = "127.0.0.1";
        s.Port = Port();
        s.User = "kvbreak";
        s.Password = "Break-Pass-1";
        s.FTPRoot = "/";
        s.FTPInitial = "/";
        s.Probe = [](const QString &, int, int) { return true; };
        return s;
    }
    QString Home() const { return FServer.Home(); }
    int Port() const { return FServer.Port(); }
    // The next rename onto Path breaks off.
    bool BreakAt(const char *Mode, const QString &Path) const {
        return WriteFile(Control(), QByteArray(Mode) + ' ' + Path.toUtf8());
    }
    // The break was made.
    bool Broke() const { return !QFile::exists(Control()); }

private:
    QString Control() const { return FServer.Aside("control"); }
    TPyFtpServer FServer{BreakingFtpScript};
};

// One case's folder: as the server names it and on this disk.
struct TBreakEnv {
    TFileServerSettings Settings;
    QString Server, Disk;
    QString ServerPath(const QString &Name) const { return Server + "/" + Name; }
    QString DiskPath(const QString &Name) const { return Disk + "/" + Name; }
    // Names of ours in the folder (its subfolders not counted).
    QStringList Leftovers() const {
        return QDir(Disk).entryList({"*kvx*"}, QDir::Files | QDir::Hidden | QDir::System);
    }
};

// The presenter's yes to replacing To: only the question makes one.
std::optional<TReplaceConsent> YesTo(const QString &To) {
    TScriptedDialogs dialogs;
    dialogs.Answers = {mrYes};
    return ConsentFor(To);
}

// The text editor, driven each time it shows: the first time its text
// becomes New and is saved; once more (the save failed): closed unsaved.
class TEditorDrive {
public:
    explicit TEditorDrive(QString New) : FNew(std::move(New)) {
        QObject::connect(&FTimer, &QTimer::timeout, [this] { Tick(); });
        FTimer.start(10);
    }

private:
    void Tick() {
        auto *f = qobject_cast<TEditForm *>(QApplication::activeModalWidget());
        const bool open = f && f->isVisible();
        if (!open || FSeen) {
            FSeen = open;
            return;
        }
        if (FShown++ == 0) {
            f->Memo()->setPlainText(FNew);
            QTest::keyClick(f->Memo(), Qt::Key_S, Qt::ControlModifier);
        }
        if (f->isVisible())
            f->done(QDialog::Rejected);
        FSeen = false;
    }
    QString FNew;
    QTimer FTimer;
    bool FSeen = false;
    int FShown = 0;
};

// A writer that may replace Target (holding "old" now) with "new"; true
// when it reported the write done.
struct TWriter {
    const char *Name;
    bool EndCuts; // the program's end may cut it (a message's steps run on past it)
    std::function<bool(const TBreakEnv &, const QString &Target)> Run;
    // Where the old file stands while the new one takes its place.
    std::function<bool(const TBreakEnv &)> Aside;
};

// A write of the file tab's, with the presenter's yes to replacing To: a
// job of the program's end on a worker, as the program starts it; true when
// its answer said done.
bool WriteAsJob(const TBreakEnv &E, TWriteKind Kind, const QString &From, const QString &To) {
    TServerWrite w;
    w.Kind = Kind;
    w.From = From;
    w.To = To;
    w.TakeConsent(*YesTo(To));
    TEndJobList jobs;
    std::optional<TServerWriteResult> r;
    ServerWriteAsync(E.Settings, w, jobs, [&r](const TServerWriteResult &R) { r = R; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return r.has_value(); }, 60000));
    return r && r->Ok();
}

bool OldFileAside(const TBreakEnv &E) {
    return !QDir(E.Disk).entryList({"*.kvx-*.old"}, QDir::Files | QDir::Hidden).isEmpty();
}

const char *const Message = "Anruf.mp3";

const TWriter Writers[] = {
    {"file tab upload", true,
     [](const TBreakEnv &E, const QString &Target) {
         const QString local = E.Disk + "-new.mp3";
         EXPECT_TRUE(WriteFile(local, "new"));
         return WriteAsJob(E, TWriteKind::Upload, local, Target);
     },
     OldFileAside},
    {"file tab rename", true,
     [](const TBreakEnv &E, const QString &Target) {
         EXPECT_TRUE(WriteFile(E.DiskPath("source.mp3"), "new"));
         // The server's user may link it (an SFTP rename does).
         QFile::setPermissions(E.DiskPath("source.mp3"), QFileDevice::Permissions(0x6666));
         const bool ok = WriteAsJob(E, TWriteKind::Rename, E.ServerPath("source.mp3"), Target);
         if (!ok) {
             EXPECT_EQ(ReadFile(E.DiskPath("source.mp3")), "new");
         }
         return ok;
     },
     OldFileAside},
    {"text editor save", true,
     [](const TBreakEnv &E, const QString &Target) {
         TFileServer fs;
         fs.Configure(E.Settings);
         TEditorDrive drive(QStringLiteral("new"));
         std::optional<TEditOutcome> out;
         EditRemoteFile(Target, ServerFileName(Target), &fs, nullptr, [&out](TEditOutcome O) { out = O; });
         EXPECT_TRUE(QTest::qWaitFor([&] { return out.has_value(); }, 60000));
         return out == TEditOutcome::Uploaded;
     },
     OldFileAside},
    {"voice track trim", true,
     [](const TBreakEnv &E, const QString &Target) {
         const QString local = E.Disk + "-trimmed.mp3";
         EXPECT_TRUE(WriteFile(local, "new"));
         TBgSession bg;
         if (!BgOpen(bg, E.Settings))
             return false;
         const TTrimUploadResult r = TrimUpload(*bg.Session, local, Target, Fetched(*bg.Session, Target),
                                                    ReopenUncut(E.Settings));
         BgClose(bg);
         return r.Ok;
     },
     OldFileAside},
    {"message trim", false,
     [](const TBreakEnv &E, const QString &Target) {
         TMsgTrimJob job;
         job.WorkFile = E.Disk + "-trimmed.mp3";
         EXPECT_TRUE(WriteFile(job.WorkFile, "new"));
         job.Target = Target;
         job.Move.From = Target;
         job.Move.ToDir = E.ServerPath("Original");
         job.Move.Name = ServerFileName(Target);
         job.Move.MakeDir = true;
         TBgSession bg;
         if (!BgOpen(bg, E.Settings))
             return false;
         const TMsgTrimResult r = MsgTrimOnSession(bg, job, ReopenUncut(E.Settings));
         BgClose(bg);
         // The original is in its subfolder exactly when the trimmed file took its place.
         EXPECT_NE(r.Place, TMsgTrimPlace::Aside) << r.Error.toStdString();
         EXPECT_EQ(ReadFile(E.DiskPath(QStringLiteral("Original/") + Message)), r.Ok() ? "old" : "");
         return r.Ok();
     },
     [](const TBreakEnv &E) { return QFile::exists(E.DiskPath(QStringLiteral("Original/") + Message)); }},
};

class ReplaceBrokenOff : public ::testing::Test {
protected:
    void SetUp() override {
        Dir.InstallLanguageFiles();
        ASSERT_TRUE(LoadTransTable("de"));
    }
    // A folder of the case's own under Home (the server's Root there), the
    // target in it holding "old".
    TBreakEnv Folder(const QString &Home, const QString &Root, const TFileServerSettings &Settings, int Case) {
        TBreakEnv e;
        e.Settings = Settings;
        const QString rel = UniqueName("putback") + QStringLiteral("-%1").arg(Case);
        e.Disk = Home + "/" + rel;
        e.Server = Root + rel;
        EXPECT_TRUE(QDir().mkpath(e.Disk));
        QFile::setPermissions(e.Disk, QFileDevice::Permissions(0x7777));
        EXPECT_TRUE(WriteFile(e.DiskPath(Message), "old"));
        QFile::setPermissions(e.DiskPath(Message), QFileDevice::Permissions(0x6666));
        Made << e.Disk;
        return e;
    }
    // The target as whole as the writer says: the new file where it said
    // done, else the old one; nothing of ours beside it.
    static void ExpectWhole(const TBreakEnv &E, bool Done) {
        EXPECT_EQ(ReadFile(E.DiskPath(Message)), Done ? "new" : "old")
            << QDir(E.Disk).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).join(" | ").toStdString();
        EXPECT_TRUE(E.Leftovers().isEmpty()) << E.Leftovers().join(" | ").toStdString();
    }
    void TearDown() override {
        for (const QString &d : Made) {
            QDir(d).removeRecursively();
            QFile::remove(d + "-new.mp3");
            QFile::remove(d + "-trimmed.mp3");
        }
    }
    TProgramDir Dir;
    TScriptedDialogs Dialogs;
    QStringList Made;
};

} // namespace

// The FTP server drops the connection at the new file's rename onto the
// target, before or after doing it.
TEST_F(ReplaceBrokenOff, FtpServerDropsTheConnection) {
    ASSERT_TRUE(QFile::exists("/usr/bin/python3")) << "the test's own FTP server needs /usr/bin/python3";
    TBreakingFtp server;
    QString why;
    ASSERT_TRUE(server.Start(why)) << why.toStdString();
    int n = 0;
    for (const TWriter &w : Writers)
        for (const char *mode : {"drop", "lost"}) {
            SCOPED_TRACE(std::string(w.Name) + ", " + mode);
            const TBreakEnv e = Folder(server.Home(), "/", server.Settings(), ++n);
            const QString target = e.ServerPath(Message);
            ASSERT_TRUE(server.BreakAt(mode, target));
            const bool done = w.Run(e, target);
            EXPECT_TRUE(server.Broke()) << Dir.ReadText("Kalvora.log").right(3000).toStdString();
            ExpectWhole(e, done);
            EXPECT_FALSE(w.Aside(e) && !done);
        }
}

// The SFTP connection drops, or the program's end cuts the session, once
// the old file stands aside.
TEST_F(ReplaceBrokenOff, SftpSessionDropsOrIsCut) {
    KV_REQUIRE_RIG("KV_SFTP_PORT");
    TStallProxy relay(RigEnv("KV_SFTP_PORT").toInt());
    ASSERT_GT(relay.Port, 0);
    const QString key = RigEnv("KV_SFTP_KNOWN_HOST").section(' ', 1);
    WriteKnownHosts(Dir, QString("[127.0.0.1]:%1 %2\n").arg(relay.Port).arg(key));
    int n = 0;
    for (const TWriter &w : Writers)
        for (const bool cut : {false, true}) {
            if (cut && !w.EndCuts)
                continue;
            SCOPED_TRACE(std::string(w.Name) + (cut ? ", cut by the end" : ", dropped"));
            TFileServerSettings s = RigSettings(fmSFTP, "KV_SFTP_PORT");
            s.Host = "127.0.0.1";
            s.Port = relay.Port;
            s.Probe = [](const QString &, int, int) { return true; };
            // The break comes where the session waits for an answer while the
            // old file stands aside; a server that answers before the wait
            // begins lets a write through whole: it is tried again (every
            // try must leave the target whole).
            auto broke = std::make_shared<std::atomic<bool>>(false);
            for (int attempt = 0; attempt < 3 && !*broke; ++attempt) {
                TBreakEnv e = Folder(RigEnv("KV_FTP_HOME"), RigEnv("KV_FTP_HOME") + "/", s, ++n);
                e.Settings.Cancelled = [broke, cut, &relay, aside = w.Aside, e] {
                    if (!*broke && aside(e)) {
                        *broke = true;
                        if (!cut)
                            relay.DropAll();
                    }
                    return cut && *broke;
                };
                const bool done = w.Run(e, e.ServerPath(Message));
                ExpectWhole(e, done);
            }
            EXPECT_TRUE(*broke) << Dir.ReadText("Kalvora.log").right(3000).toStdString();
        }
}

// The program's end cuts an FTP replace while the answer to one of its
// renames stays away: the new file's rename onto the target (not done yet,
// or done with only its answer held), or, where the server renames nothing
// over a file, the old file's step aside. The cut is the end's stop of its
// jobs, which the session's calls take as their give-up, and it comes while
// the rename waits. The write ends within what the end's budget leaves after
// its jobs' bound (a session opened anew finishes it or puts the old file
// back), and the target stands whole with nothing of ours beside it.
TEST_F(ReplaceBrokenOff, FtpReplaceCutByTheEndWhileARenameWaitsForItsAnswer) {
    KV_REQUIRE_RIG("KV_FTP_PORT");
    ASSERT_TRUE(QFile::exists("/usr/bin/python3")) << "the test's own FTP server needs /usr/bin/python3";
    TBreakingFtp own; // renames nothing over a file
    QString why;
    ASSERT_TRUE(own.Start(why)) << why.toStdString();
    enum class THeld { Onto, Aside };
    const struct {
        const char *What;
        bool RenamesOver; // the rig's vsftpd; else the test's own server
        THeld Held;
        bool Passed; // the server had the command: only its answer is held
        bool Done;
    } cases[] = {
        {"renames over, the new file's rename not sent on", true, THeld::Onto, false, false},
        {"renames over, the new file's rename done, its answer held", true, THeld::Onto, true, true},
        {"steps aside, the new file's rename not sent on", false, THeld::Onto, false, false},
        {"steps aside, the new file's rename done, its answer held", false, THeld::Onto, true, true},
        {"steps aside, the old file's step done, its answer held", false, THeld::Aside, true, false},
    };
    const int budget = ProgramEndBudgetMs - ProgramEndJobWaitMs;
    int n = 0;
    for (const auto &c : cases)
        for (const TWriter &w : Writers) {
            if (!w.EndCuts)
                continue;
            SCOPED_TRACE(std::string(w.Name) + ", " + c.What);
            TStallProxy relay(c.RenamesOver ? RigEnv("KV_FTP_PORT").toInt() : own.Port());
            TFileServerSettings s = c.RenamesOver ? RigSettings(fmPassive, "KV_FTP_PORT") : own.Settings();
            s.Host = "127.0.0.1";
            s.Port = relay.Port;
            s.Probe = [](const QString &, int, int) { return true; };
            TBreakEnv e = c.RenamesOver ? Folder(RigEnv("KV_FTP_HOME"), RigEnv("KV_FTP_HOME") + "/", s, ++n)
                                        : Folder(own.Home(), "/", s, ++n);
            const std::string onto = "RNTO " + e.ServerPath(Message).toStdString();
            // Where the server renames nothing over a file, the new file's
            // first rename onto the target is refused; the one that counts
            // comes once the old file stepped aside.
            auto seen = std::make_shared<std::atomic<int>>(0);
            relay.HoldAtCommand(
                [=, held = c.Held, nth = c.RenamesOver ? 1 : 2](const std::string &Line) {
                    if (held == THeld::Aside)
                        return Line.rfind(onto + ".kvx-", 0) == 0 && Line.ends_with(".old");
                    return Line == onto && ++*seen == nth;
                },
                c.Passed);
            // The end: once the rename waits, its jobs are stopped and its
            // budget runs.
            auto cut = std::make_shared<std::atomic<bool>>(false);
            QElapsedTimer sinceCut;
            std::atomic<bool> over{false};
            std::thread end([&] {
                while (!over && !relay.CommandHeld())
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                if (over)
                    return;
                sinceCut.start();
                StartEndBudget(budget);
                cut->store(true);
            });
            e.Settings.Cancelled = [cut] { return cut->load(); };
            const bool done = w.Run(e, e.ServerPath(Message));
            const qint64 took = cut->load() ? sinceCut.elapsed() : -1;
            over = true;
            end.join();
            StartEndBudget(-1);
            EXPECT_TRUE(relay.CommandHeld()) << Dir.ReadText("Kalvora.log").right(3000).toStdString();
            EXPECT_GE(took, 0);
            EXPECT_LE(took, budget) << "the write ended past the end's budget";
            EXPECT_EQ(done, c.Done);
            ExpectWhole(e, done);
        }
}
