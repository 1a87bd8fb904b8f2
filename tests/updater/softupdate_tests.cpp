// The self-update mirror through the main session: local mode and the rig's
// FTP and SFTP servers, with a folder signed by the maker's tool.
#include "core/texts/status.h"
#include "files/fileserver.h"
#include "files/softupdate.h"
#include "support/testsupport.h"
#include "updfixture.h"

#include "core/log.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <sys/stat.h>

using namespace upd;

// Checks the self-update mirror, from the mapping of server paths up to several processes on one
// program folder. The fixture fills a program folder and an update folder on the server, signs the
// latter and makes TSoftUpdate objects; a test then spoils one side, mirrors, and compares the
// files, the log and what the object reports. Signing has to follow the last intended change,
// because a listed file altered afterwards makes the whole set refused. The derived fixtures add
// nothing of their own and serve to pair tests with servers.
TEST(UpdateToLocalPath, MapsBelowTheRootOnly) {
    const struct {
        const char *Server, *Folder, *Root, *Local;
    } cases[] = {
        {"/update/Kalvora", "/update/", "/", "/opt/kv/Kalvora"},
        {"/UPDATE/plugins/a.so", "/update/", "/", "/opt/kv/plugins/a.so"},
        {"/srv/update/x", "/srv/update/", "/SRV/", "/opt/kv/x"},
        {"/other/update/x", "/update/", "/srv/", ""},
        {"/x", "/update/", "/", ""},
        {"/update/x", "", "/", ""},
    };
    // Folder and root are matched without regard to case, and what follows the folder is kept:
    // "/UPDATE/plugins/a.so" below "/update/" leaves "plugins/a.so". An empty result means no
    // local path, as for "/x", which lies outside the folder. A null QString equals an empty one,
    // so either passes.
    for (const auto &c : cases)
        EXPECT_EQ(UpdateToLocalPath(c.Server, c.Folder, c.Root, "/opt/kv"), QString(c.Local)) << c.Server;
}

namespace {

// One server the fixture can run against. PortVar is the name of an environment variable, not a
// port; when that variable is empty, SetUp skips the test or fails it, depending on RigRequired.
struct TMirrorCase {
    const char *Name;
    int Mode;
    const char *PortVar;   // null: local mode
    bool Rooted = false;   // the server shows its home folder as "/"
};
// GoogleTest finds this by argument lookup and prints the case name in messages instead of the raw
// bytes of the struct.
void PrintTo(const TMirrorCase &C, std::ostream *Os) { *Os << C.Name; }

// A local folder is never mirrored (below): the file servers only.
const TMirrorCase MirrorCases[] = {
    {"FtpPassive", fmPassive, "KV_FTP_PORT"},
    {"Sftp", fmSFTP, "KV_SFTP_PORT"},
};

class SoftUpdateMirror : public ::testing::TestWithParam<TMirrorCase> {
public:
    // Both FAIL and GTEST_SKIP return from here at once, and GoogleTest then leaves out the test
    // body. Cleanup is still empty at that point, so TearDown removes nothing.
    void SetUp() override {
        const TMirrorCase &m = GetParam();
        TFileServerSettings s;
        QString serverDir;   // the server's folder as this computer sees it
        if (m.PortVar) {
            if (RigEnv(m.PortVar).isEmpty()) {
                if (RigRequired())
                    FAIL() << "test server missing: " << m.PortVar;
                GTEST_SKIP() << "test server not running";
            }
            s.Mode = m.Mode;
            s.Host = RigEnv("KV_FTP_HOST");
            s.Port = RigEnv(m.PortVar).toInt();
            s.User = RigEnv("KV_FTP_USER");
            s.Password = RigEnv("KV_FTP_PASS");
            // The case name and process id give each run its own folder in the server's home, for
            // example "/t-upd-Sftp-4711", so test processes running side by side do not overwrite
            // each other's update folder.
            const QString rel = QStringLiteral("/t-upd-%1-%2").arg(m.Name).arg(QCoreApplication::applicationPid());
            const QString base = RigEnv("KV_FTP_HOME") + rel;
            serverDir = base + "/update";
            // U is the folder as the server names it, serverDir the same folder on disk. For a
            // rooted server U is "/t-upd-MlsdNoSizes-4711/update/"; otherwise the full local path
            // is used. The closing slash matters: without it the FTP mirror does nothing.
            U = (m.Rooted ? rel + "/update" : serverDir) + "/";
            Cleanup = base;
            // The SFTP client's known host key goes into the program folder, which is why the code
            // that empties that folder between cases spares this file.
            if (m.Mode == fmSFTP)
                Prog.WriteText("sftp_known_hosts", RigEnv("KV_SFTP_KNOWN_HOST") + "\n");
        } else {
            s.Mode = fmLocal;
            s.Host = Root.path();
            s.Roots = {{"/", "E:\\", Root.path() + "/"}};
            U = "/update/";
            serverDir = Root.path() + "/update";
        }
        Server = QDir(serverDir);
        QDir().mkpath(serverDir);
        Fs.Configure(s);

        // what the program folder holds today
        ASSERT_TRUE(WriteProgram(P("Kalvora"), FakeProgram("old")));
        ASSERT_TRUE(WriteProgram(P("Update"), "old updater"));
        ASSERT_TRUE(Write(P("same.txt"), "unchanged"));
        // An hour ahead makes the local copy newer than the server's. A rewritten file would lose
        // this time, so the time shows later whether same.txt was left alone.
        Future = QDateTime::currentDateTimeUtc().addSecs(3600);
        SetTime(P("same.txt"), Future);

        // the update folder on the server
        ASSERT_TRUE(WriteProgram(S("Kalvora"), NewProgram("new version")));
        ASSERT_TRUE(WriteProgram(S("Update"), "new updater program " + TestKeyLine()));
        ASSERT_TRUE(Write(S("same.txt"), "unchanged"));
        ASSERT_TRUE(Write(S("plugins/new.bin"), "plug-in"));
        // Same name as the program but in a sub-folder: only the top-level "Kalvora" may be stored
        // as ".neu", so the comparison has to use the whole relative path.
        ASSERT_TRUE(Write(S("plugins/Kalvora"), "not the program"));
        // Last, since the manifest has to describe the files written above.
        Sign();
    }
    void TearDown() override {
        if (!Cleanup.isEmpty())
            QDir(Cleanup).removeRecursively();
    }
    // Signs whatever the folder holds now and replaces the manifest and signature, so a repeated
    // call also mends a spoilt pair. The ASSERT returns from Sign only; the caller carries on with
    // the failure recorded.
    void Sign(const QString &Release = NextRelease()) {
        QString out;
        ASSERT_TRUE(SignFolder(Server.path(), &out, Release)) << out.toStdString();
    }
    // The file must be open for its time to be set. ReadWrite keeps the content, where WriteOnly
    // alone would truncate it.
    static void SetTime(const QString &Path, const QDateTime &T) {
        QFile f(Path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(T, QFileDevice::FileModificationTime));
    }
    QString P(const QString &Rel) const { return Prog.File(Rel); }
    QString S(const QString &Rel) const { return Server.filePath(Rel); }
    bool Mirror(TSoftUpdate &Upd, const QString &Folder) { return Upd.FTPSoftUpdate(Folder); }
    // A new object for each mirror keeps Refused, Installed and LastError of one attempt out of
    // the next, while Fs is shared. Release is what the program claims to be: a signed set that is
    // not newer than it gets passed over.
    TSoftUpdate Make(quint64 Release = Installed()) {
        return TSoftUpdate(Fs, Prog.Dir() + "/", Prog.ExePath(), UpdManifest::BuiltInPublicKey(), Release);
    }
    // Compares with the files SetUp wrote, so it holds only as long as the test has not itself
    // changed Kalvora or Update or created plugins. The staging folder must be gone too, and no
    // manifest may be left behind.
    void ExpectNothingInstalled() {
        EXPECT_FALSE(QFile::exists(P("Kalvora.neu")));
        EXPECT_EQ(Read(P("Kalvora")), FakeProgram("old"));
        EXPECT_EQ(Read(P("Update")), "old updater");
        EXPECT_FALSE(QFile::exists(P("plugins")));
        EXPECT_FALSE(QFile::exists(P(".kv-update")));
        EXPECT_FALSE(QFile::exists(ManifestOf(Prog.Dir())));
    }
    QString Log() const { return Prog.ReadText("Kalvora.log"); }
    void ManifestDecidesWhatIsFetched();

    TProgramDir Prog;
    TScriptedDialogs Dialogs;
    QTemporaryDir Root;
    QDir Server;
    QString U, Cleanup;
    QDateTime Future;
    // Declared last and so destroyed first, before the temporary folders it was configured with
    // are removed.
    TFileServer Fs;
};

} // namespace

// Two rounds: a full fetch that hands a new program over, then a release whose program is already
// in place. The mirror answers true in the first, where Kalvora.neu waits for the swap, and false
// in the second, although Update was replaced there.
TEST_P(SoftUpdateMirror, FetchesNewAndChangedFilesAndTheProgramAsNeu) {
    const bool links = GetParam().Mode == fmSFTP;
    if (links) {
        ASSERT_TRUE(QFile::link("/etc/hostname", S("link.txt")));   // added after signing
    }
    // a name that would leave the folder on a Windows-style path, added after signing
    ASSERT_TRUE(Write(S("..\\escape.txt"), "x"));

    TSoftUpdate upd = Make();
    ASSERT_TRUE(Mirror(upd, U)) << upd.LastError().toStdString() << Prog.ReadText("Kalvora.log").toStdString();
    EXPECT_FALSE(upd.Refused());
    EXPECT_EQ(Read(P("Kalvora.neu")), NewProgram("new version"));
    EXPECT_EQ(Read(P("Kalvora")), FakeProgram("old"));               // the running file untouched
    EXPECT_EQ(Read(P("Update")), "new updater program " + TestKeyLine());
    EXPECT_TRUE(QFileInfo(P("Update")).isExecutable());
    EXPECT_EQ(Read(P("plugins/new.bin")), "plug-in");
    EXPECT_EQ(Read(P("plugins/Kalvora")), "not the program");        // an ordinary file in a sub-folder
    EXPECT_FALSE(QFile::exists(P("plugins/Kalvora.neu")));
    EXPECT_EQ(QFileInfo(P("same.txt")).lastModified().toUTC().toSecsSinceEpoch(), Future.toSecsSinceEpoch());
    EXPECT_FALSE(upd.Installed().contains("same.txt"));
    EXPECT_FALSE(QFile::exists(P("link.txt")));
    // On Linux a backslash is an ordinary character, so the name could land here literally. Turned
    // into a slash it would end up one folder higher, which the next check covers.
    EXPECT_FALSE(QFile::exists(P("..\\escape.txt")));
    EXPECT_FALSE(QFile::exists(Prog.Dir() + "/../escape.txt"));
    EXPECT_FALSE(QFile::exists(P(".kv-update")));
    // the verified manifest stays beside the files for Update's own check
    EXPECT_EQ(Read(ManifestOf(Prog.Dir())), Read(ManifestOf(Server.path())));
    if (!IsFtpMode(GetParam().Mode)) {   // FTP listings drop such names already
        EXPECT_TRUE(Prog.ReadText("Kalvora.log").contains("name refused"));
    }

    // After Update swapped the program, a release whose program is already
    // in place (each release's program carries its release): only the
    // updater is fetched, nothing is handed over.
    ASSERT_TRUE(QFile::remove(P("Kalvora")));
    ASSERT_TRUE(QFile::remove(P("Kalvora.neu")));
    // Both sides get identical bytes, so the mirror finds nothing to fetch for the program and
    // leaves no Kalvora.neu.
    ASSERT_TRUE(WriteProgram(P("Kalvora"), NewProgram("new version", Installed() + 2)));
    ASSERT_TRUE(WriteProgram(S("Kalvora"), NewProgram("new version", Installed() + 2)));
    SetTime(P("Kalvora"), Future);
    QFile::remove(S("..\\escape.txt"));
    QFile::remove(S("link.txt"));
    ASSERT_TRUE(WriteProgram(S("Update"), "third updater version " + TestKeyLine()));
    Sign(UpdManifest::ReleaseText(Installed() + 2));
    // The set is signed as Installed() + 2 and the program claims Installed() + 1. With 5
    // installed that is 7 against 6: still newer, so the mirror goes on to compare files instead
    // of stopping at the release.
    TSoftUpdate again = Make(Installed() + 1);
    EXPECT_FALSE(Mirror(again, U)) << again.LastError().toStdString();
    EXPECT_FALSE(again.Refused());
    EXPECT_EQ(Read(P("Update")), "third updater version " + TestKeyLine());
    // Exactly one entry: the plug-in files from the first round already match the manifest and are
    // not fetched again.
    EXPECT_EQ(again.Installed(), QStringList{"Update"});
    EXPECT_FALSE(QFile::exists(P("Kalvora.neu")));
}

TEST_P(SoftUpdateMirror, AnythingTheSignatureDoesNotCoverRefusesTheWholeUpdate) {
    const struct {
        const char *What;
        // Applied after signing. "plug-IN" has the 7 bytes of "plug-in", so a check of sizes would
        // miss it, and "new.bim" keeps the manifest's length while its signature no longer fits.
        std::function<void(SoftUpdateMirror &)> Spoil;
    } cases[] = {
        {"a file changed after signing", [](SoftUpdateMirror &t) { Write(t.S("plugins/new.bin"), "plug-IN"); }},
        {"the manifest changed", [](SoftUpdateMirror &t) {
             QByteArray m = Read(ManifestOf(t.Server.path()));
             m.replace("plugins/new.bin", "plugins/new.bim");
             Write(ManifestOf(t.Server.path()), m);
         }},
        {"the signature missing", [](SoftUpdateMirror &t) { QFile::remove(SignatureOf(t.Server.path())); }},
        {"a file not in the manifest", [](SoftUpdateMirror &t) { Write(t.S("plugins/extra.so"), "extra"); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        Sign();
        c.Spoil(*this);
        TSoftUpdate upd = Make();
        EXPECT_FALSE(Mirror(upd, U));
        EXPECT_TRUE(upd.Refused());
        ExpectNothingInstalled();
        // The next round signs the folder as it stands. Without this clean-up the extra file and
        // the altered plug-in would be signed in, and the later case would not be tested alone.
        QFile::remove(S("plugins/extra.so"));
        Write(S("plugins/new.bin"), "plug-in");
    }
    EXPECT_TRUE(Prog.ReadText("Kalvora.log").contains("ERROR")) << Prog.ReadText("Kalvora.log").toStdString();
}

namespace {
// Every file below Dir (relative path -> content), the log left out.
QMap<QString, QByteArray> Snapshot(const QString &Dir) {
    QMap<QString, QByteArray> out;
    // Without FollowSymlinks the walk does not enter linked folders. Only files are collected, so
    // an empty folder left behind goes unseen here and needs a check of its own.
    QDirIterator it(Dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        const QString rel = QDir(Dir).relativeFilePath(p);
        // The lock file is left out as well: like the log, it can appear although no program file
        // was touched.
        if (rel != "Kalvora.log" && rel != TSoftUpdate::LockName())
            out.insert(rel, Read(p));
    }
    return out;
}

void CopyTree(const QString &From, const QString &To) {
    QDirIterator it(From, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        const QString target = To + "/" + QDir(From).relativeFilePath(p);
        QDir().mkpath(QFileInfo(target).absolutePath());
        // QFile::copy does not overwrite, so an existing target has to go first.
        QFile::remove(target);
        QFile::copy(p, target);
    }
}
} // namespace

TEST_P(SoftUpdateMirror, AReplayedOlderReleaseChangesNothing) {
    LogVerbose = true;
    const QString r1 = UpdManifest::ReleaseText(Installed() + 1), r2 = UpdManifest::ReleaseText(Installed() + 2);
    // Release 1 as it was once published, kept by whoever replays it later.
    Sign(r1);
    QTemporaryDir kept;
    // The copy includes the manifest and signature, so release 1 still verifies when put back.
    // Only its release number can stop it.
    CopyTree(Server.path(), kept.path());
    // Release 2 follows and is installed; Update swaps the program.
    ASSERT_TRUE(WriteProgram(S("Kalvora"), NewProgram("release two", Installed() + 2)));
    ASSERT_TRUE(Write(S("plugins/new.bin"), "plug-in two"));
    Sign(r2);
    TSoftUpdate upd = Make();
    ASSERT_TRUE(Mirror(upd, U)) << upd.LastError().toStdString();
    // Plays the part of Update's swap. QFile::rename will not replace an existing file, hence the
    // removal first.
    ASSERT_TRUE(QFile::remove(P("Kalvora")));
    ASSERT_TRUE(QFile::rename(P("Kalvora.neu"), P("Kalvora")));
    const auto installed = Snapshot(Prog.Dir());
    ASSERT_EQ(installed.value("plugins/new.bin"), "plug-in two");

    const struct {
        const char *What;
        std::function<void(SoftUpdateMirror &)> Publish;
        const char *Level;
    } cases[] = {
        {"the older signed release put back", [&](SoftUpdateMirror &t) {
             // The whole folder goes first, because CopyTree replaces files but does not remove
             // those it has no copy of.
             QDir(t.Server.path()).removeRecursively();
             CopyTree(kept.path(), t.Server.path());
         }, "[ERROR]"},
        {"other files signed as the installed release", [&](SoftUpdateMirror &t) {
             WriteProgram(t.S("Kalvora"), NewProgram("release two", Installed() + 2));
             Write(t.S("plugins/new.bin"), "plug-in three");
             t.Sign(r2);
         }, "[INFO ]"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        c.Publish(*this);
        // A fresh log for each case, so that the level and text looked for below come from this
        // attempt and not from an earlier one.
        QFile::remove(P("Kalvora.log"));
        TSoftUpdate again = Make(Installed() + 2);
        EXPECT_FALSE(Mirror(again, U));
        // A release that is not newer is passed over, not refused: the mirror answers false,
        // Refused stays false and nothing is installed. An older one is logged as an error, an
        // equal one as information.
        EXPECT_FALSE(again.Refused());
        EXPECT_TRUE(again.Installed().isEmpty());
        EXPECT_EQ(Snapshot(Prog.Dir()), installed);
        EXPECT_FALSE(QFile::exists(P("Kalvora.neu")));
        EXPECT_TRUE(Log().contains(QString(c.Level) + " FTPFunctions.FTPSoftUpdate: release")) << Log().toStdString();
        EXPECT_TRUE(Log().contains("is not newer than the installed " + r2)) << Log().toStdString();
    }
    LogVerbose = false;
}

TEST_P(SoftUpdateMirror, AFileLongerThanItsManifestLineIsRefused) {
    // grown by 3 MiB after signing: the download stops at the listed 7 bytes
    ASSERT_TRUE(Write(S("plugins/new.bin"), "plug-in" + QByteArray(3 << 20, 'x')));
    TSoftUpdate upd = Make();
    EXPECT_FALSE(Mirror(upd, U));
    EXPECT_TRUE(upd.Refused());
    ExpectNothingInstalled();
    // The 7 is the length of "plug-in" as signed in SetUp. The file on the server now has 7 +
    // 3145728 = 3145735 bytes.
    EXPECT_TRUE(Log().contains("larger than the 7 bytes allowed")) << Log().toStdString();
}

TEST_P(SoftUpdateMirror, ARenameFailingHalfWayPutsEveryEarlierFileBack) {
    // The program as ".neu", "Update", two plug-in files, then the manifest and its signature.
    constexpr int kRenames = 6;
    int n = 0, failAt = 0;
    // Stands in for rename(2): call number failAt reports EIO and moves nothing, the others are
    // passed on. n and failAt are captured by reference, so the loop steers it from outside.
    const auto rename = [&](const char *From, const char *To) {
        if (++n == failAt) {
            errno = EIO;
            return -1;
        }
        return ::rename(From, To);
    };
    for (failAt = 1; failAt <= kRenames; ++failAt) {
        SCOPED_TRACE(failAt);
        n = 0;
        TSoftUpdate upd = Make();
        upd.SetRenameForTests(rename);
        EXPECT_FALSE(Mirror(upd, U));
        EXPECT_TRUE(upd.Refused());
        // With failAt 3, calls 1 and 2 really rename and call 3 fails. n staying at 3 shows that
        // no further file is tried and that putting the old ones back does not pass through this
        // hook.
        EXPECT_EQ(n, failAt);
        ExpectNothingInstalled();
        EXPECT_TRUE(QFileInfo(P("Update")).isExecutable());
        EXPECT_TRUE(upd.LastError().contains("the old files are back")) << upd.LastError().toStdString();
    }
    // The loop leaves failAt at 7, which six renames never reach, so this run succeeds. It also
    // shows that the failed attempts left nothing that blocks a later one, and that kRenames is
    // the true count.
    n = 0;
    TSoftUpdate upd = Make();
    upd.SetRenameForTests(rename);
    EXPECT_TRUE(Mirror(upd, U)) << upd.LastError().toStdString();
    EXPECT_EQ(n, kRenames);
    EXPECT_EQ(Read(P("Update")), "new updater program " + TestKeyLine());
}

// A fetch that was killed half-way leaves its staging folder behind: the
// next mirror removes every one of them (a link under such a name as the
// link only), and nothing else of the program folder.
TEST_P(SoftUpdateMirror, StagingFoldersOfAnEarlierFetchGoAtTheNextStart) {
    QTemporaryDir outside;
    ASSERT_TRUE(Write(outside.filePath("keep.txt"), "not the update's"));
    ASSERT_TRUE(Write(P(".kv-update-a1B2c3/f0.part"), "half a program"));
    ASSERT_TRUE(Write(P(".kv-update-zzzzzz/sub/f1.part"), "x"));
    ASSERT_TRUE(QFile::link(outside.path(), P(".kv-update-l1nk00")));
    ASSERT_TRUE(Write(P(".kv-update-notes"), "a file of the station's own"));
    TSoftUpdate upd = Make();
    EXPECT_TRUE(Mirror(upd, U)) << upd.LastError().toStdString();
    for (const char *left : {".kv-update-a1B2c3", ".kv-update-zzzzzz", ".kv-update-l1nk00"}) {
        struct stat st {};
        // lstat looks at the name itself and does not follow a link, so a link left behind would
        // be found whatever it points to.
        EXPECT_NE(::lstat(QFile::encodeName(P(left)).constData(), &st), 0) << left;
    }
    EXPECT_EQ(Read(outside.filePath("keep.txt")), "not the update's");
    EXPECT_EQ(Read(P(".kv-update-notes")), "a file of the station's own");
    QStringList staging = QDir(Prog.Dir()).entryList({".kv-update-*"}, QDir::AllEntries | QDir::Hidden | QDir::System);
    // The notes file shares the prefix but is not a folder, so the name alone must not be enough
    // for removal.
    EXPECT_EQ(staging, QStringList{".kv-update-notes"});
}

// Folders nested deeper than any release needs are not walked: the update is
// refused, whatever the manifest lists.
TEST_P(SoftUpdateMirror, AFolderNestedTooDeepRefusesTheUpdate) {
    QString deep = "plugins";
    // Two levels beyond the limit, below "plugins". Were MaxDepth 4, the file would lie in
    // plugins/d/d/d/d/d/d. It is signed afterwards, so the depth is the reason for the refusal and
    // not an unlisted file.
    for (int i = 0; i < TSoftUpdate::MaxDepth + 2; ++i)
        deep += "/d";
    ASSERT_TRUE(Write(S(deep + "/x.so"), "deep"));
    Sign();
    TSoftUpdate upd = Make();
    EXPECT_FALSE(Mirror(upd, U));
    EXPECT_TRUE(upd.Refused());
    ExpectNothingInstalled();
    EXPECT_TRUE(Log().contains("folders nested too deep")) << Log().toStdString();
}

namespace {
// GoogleTest ties parameters to the suite name, so an empty subclass lets the same SetUp run with
// another choice of servers.
class SoftUpdateMirrorServer : public SoftUpdateMirror {};
class SoftUpdateMirrorNoSizes : public SoftUpdateMirror {};
// The exact spelling of the folder is an FTP rule.
class SoftUpdateMirrorFtp : public SoftUpdateMirror {};
} // namespace

TEST(SoftUpdateLocal, ALocalFolderIsNeverMirrored) {
    TProgramDir prog;
    TScriptedDialogs dialogs;
    QTemporaryDir root;
    ASSERT_TRUE(WriteProgram(prog.File("Kalvora"), FakeProgram("old")));
    ASSERT_TRUE(WriteProgram(root.filePath("update/Kalvora"), NewProgram("new version")));
    ASSERT_TRUE(Write(root.filePath("update/Readme.txt"), "what is new"));
    QString out;
    ASSERT_TRUE(SignFolder(root.filePath("update"), &out)) << out.toStdString();
    TFileServerSettings s;
    s.Mode = fmLocal;
    s.Host = root.path();
    s.Roots = {{"/", "E:\\", root.path() + "/"}};
    TFileServer fs;
    fs.Configure(s);
    TSoftUpdate upd(fs, prog.Dir() + "/", prog.ExePath(), UpdManifest::BuiltInPublicKey(), Installed());
    EXPECT_FALSE(upd.FTPSoftUpdate("/update/"));
    // Declined, not refused: the set is properly signed, and local mode is the reason nothing is
    // fetched.
    EXPECT_FALSE(upd.Refused());
    EXPECT_FALSE(QFile::exists(prog.File("Kalvora.neu")));
    EXPECT_FALSE(QFile::exists(prog.File("Readme.txt")));
    EXPECT_FALSE(QFile::exists(ManifestOf(prog.Dir())));
    EXPECT_EQ(Read(prog.File("Kalvora")), FakeProgram("old"));
}

TEST_P(SoftUpdateMirrorServer, ABrokenTransferLeavesTheOldFiles) {
    // the server's account may not read this file: its download fails
    ASSERT_TRUE(QFile::setPermissions(S("Update"), QFileDevice::Permissions()));
    TSoftUpdate upd = Make();
    EXPECT_FALSE(Mirror(upd, U));
    // One failed download refuses the whole set, so files that did arrive are not installed
    // either.
    EXPECT_TRUE(upd.Refused());
    ExpectNothingInstalled();
    QFile::setPermissions(S("Update"), QFile::ReadOwner | QFile::WriteOwner);
}

// A same-size edit and a listed link: a set that does not check installs
// nothing, the set as signed all of it, whatever the listing says of sizes,
// times and kinds.
void SoftUpdateMirror::ManifestDecidesWhatIsFetched() {
    // Server is "<base>/update", so this lies directly in base, and TearDown removes it along with
    // the rest.
    const QString elsewhere = Server.filePath("../Update.real");   // on the server, outside the update folder
    const struct {
        const char *What;
        std::function<void(SoftUpdateMirror &)> Make;
    } cases[] = {
        {"a local file of the listed size with other bytes, newer than the server's", [](SoftUpdateMirror &t) {
             // Same 7 bytes in length and an hour newer: a mirror that went by size or time would
             // keep this file. Only its content gives it away.
             ASSERT_TRUE(Write(t.P("plugins/new.bin"), "plug-IN"));
             SetTime(t.P("plugins/new.bin"), t.Future);
         }},
        {"a listed file the listing shows as a link", [&](SoftUpdateMirror &t) {
             QFile::remove(elsewhere);
             ASSERT_TRUE(QFile::copy(t.S("Update"), elsewhere));
             ASSERT_TRUE(QFile::remove(t.S("Update")));
             ASSERT_TRUE(QFile::link(elsewhere, t.S("Update")));
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        // the program folder as it was before the update
        for (const QFileInfo &f : QDir(Prog.Dir()).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
            if (f.fileName() != "sftp_known_hosts" && f.fileName() != "tmp" && f.fileName() != "key")
                f.isDir() ? QDir(f.filePath()).removeRecursively() : QFile::remove(f.filePath());
        ASSERT_TRUE(WriteProgram(P("Kalvora"), FakeProgram("old")));
        ASSERT_TRUE(WriteProgram(P("Update"), "old updater"));
        Sign();
        c.Make(*this);
        // Taken after the case has made its change, so the altered local file counts as part of
        // the state a refused update must leave alone.
        const auto before = Snapshot(Prog.Dir());
        // A set that does not check (a file with the listed size and other
        // bytes on the server): nothing of it is installed.
        ASSERT_TRUE(Write(S("plugins/Kalvora"), "NOT the program"));
        TSoftUpdate spoilt = Make();
        EXPECT_FALSE(Mirror(spoilt, U));
        EXPECT_TRUE(spoilt.Refused());
        EXPECT_EQ(Snapshot(Prog.Dir()), before);
        EXPECT_TRUE(spoilt.Installed().isEmpty());
        // The set as signed: all of it, each file as listed.
        ASSERT_TRUE(Write(S("plugins/Kalvora"), "not the program"));
        TSoftUpdate upd = Make();
        EXPECT_TRUE(Mirror(upd, U)) << upd.LastError().toStdString() << Log().toStdString();
        // The manifest is read back from the program folder and verified with the key, so the
        // files are measured against what was signed and installed, not against strings in this
        // test. The program's entry is looked up under ".neu", as Kalvora itself is still the old
        // one.
        UpdManifest::TManifest m;
        QString err;
        ASSERT_TRUE(UpdManifest::LoadVerified(ManifestOf(Prog.Dir()), SignatureOf(Prog.Dir()),
                                              UpdManifest::BuiltInPublicKey(), m, err))
            << err.toStdString();
        for (const UpdManifest::TEntry &e : m.Entries)
            EXPECT_TRUE(UpdManifest::FileMatches(P(e.Path) + (e.Path == "Kalvora" ? ".neu" : ""), e, err))
                << err.toStdString();
        EXPECT_EQ(Read(P("Kalvora")), FakeProgram("old"));
        if (QFileInfo(S("Update")).isSymLink()) {   // back as it was for the next case
            QFile::remove(S("Update"));
            ASSERT_TRUE(QFile::copy(elsewhere, S("Update")));
        }
    }
}

TEST_P(SoftUpdateMirrorServer, WhatIsFetchedIsDecidedByTheManifestNotByTheListing) {
    ManifestDecidesWhatIsFetched();
}

// A server whose listing gives no sizes at all (MLSD without the "size" fact).
TEST_P(SoftUpdateMirrorNoSizes, AListingWithoutSizesChangesNothingOfWhatIsFetched) {
    ManifestDecidesWhatIsFetched();
}

TEST_P(SoftUpdateMirrorServer, NoLinkInTheProgramFolderIsFollowed) {
    QTemporaryDir outside;
    ASSERT_TRUE(Write(outside.filePath("keep.txt"), "keep"));
    // Carries the name of a listed plug-in, so fetching through a linked "plugins" folder would
    // overwrite it and show up in the snapshot.
    ASSERT_TRUE(Write(outside.filePath("new.bin"), "someone else's"));
    // Compared as well, because a permission change made through a link would leave the file
    // contents, and so the snapshot, alike.
    const auto outsideMode = QFileInfo(outside.path()).permissions();
    const struct {
        const char *Name;   // in the program folder, a link to the outside folder or a file there
        // Empty stands for the outside folder itself. "lock" does not exist there, so that link
        // dangles: opening it for creation would make the file outside, which the check for "lock"
        // below would catch.
        const char *To;
    } cases[] = {
        {".kv-update", ""},
        {"plugins", ""},
        {"Update", "keep.txt"},
        {".kv-update.lock", "lock"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const QString link = P(c.Name);
        // QFile::link fails when the name is taken, as it is for Update. Removing a link removes
        // the link and not its target.
        QFile::remove(link);
        ASSERT_TRUE(QFile::link(QString(c.To).isEmpty() ? outside.path() : outside.filePath(c.To), link));
        const auto before = Snapshot(outside.path());
        TSoftUpdate upd = Make();
        EXPECT_FALSE(Mirror(upd, U));
        EXPECT_TRUE(upd.Refused());
        EXPECT_TRUE(upd.Installed().isEmpty());
        EXPECT_EQ(Snapshot(outside.path()), before);
        EXPECT_EQ(QFileInfo(outside.path()).permissions(), outsideMode);
        EXPECT_FALSE(QFile::exists(outside.filePath("lock")));
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        EXPECT_FALSE(QFile::exists(P("Kalvora.neu")));
        QFile::remove(link);
        if (QString(c.Name) == "Update") {
            ASSERT_TRUE(WriteProgram(P("Update"), "old updater"));
        }
    }
}

TEST_P(SoftUpdateMirrorFtp, AFolderSpelledOtherwiseThanTheServerIsNotMirrored) {
    // Upper case and a missing closing slash: both differ from the server's own spelling, and
    // neither may install anything.
    for (const QString &folder : {U.toUpper(), U.chopped(1)}) {
        TSoftUpdate upd = Make();
        EXPECT_FALSE(Mirror(upd, folder)) << folder.toStdString();
        ExpectNothingInstalled();
    }
}

// Gives readable test names such as Modes/SoftUpdateMirrorFtp.<test>/FtpPassive. GoogleTest
// accepts only letters, digits and underscores here, which limits TMirrorCase::Name.
const auto CaseName = [](const auto &I) { return std::string(I.param.Name); };
INSTANTIATE_TEST_SUITE_P(Modes, SoftUpdateMirror, ::testing::ValuesIn(MirrorCases), CaseName);
INSTANTIATE_TEST_SUITE_P(Modes, SoftUpdateMirrorServer, ::testing::ValuesIn(MirrorCases), CaseName);
INSTANTIATE_TEST_SUITE_P(Modes, SoftUpdateMirrorFtp, ::testing::Values(MirrorCases[0]), CaseName);
INSTANTIATE_TEST_SUITE_P(Modes, SoftUpdateMirrorNoSizes,
                         ::testing::Values(TMirrorCase{"MlsdNoSizes", fmPassive, "KV_MLSD_NOSIZE_PORT", true}), CaseName);

namespace {
// Gives up after 30 seconds so that a child process that died cannot hang the test. The last look
// decides, whichever condition ended the loop.
bool WaitForFile(const QString &Path) {
    QDeadlineTimer dl(30000);
    while (!QFile::exists(Path) && !dl.hasExpired())
        QThread::msleep(10);
    return QFile::exists(Path);
}
} // namespace

// The first process stops inside the lock until the file "go" exists, the second reports the lock
// busy and waits, and the third may not wait at all. The marker files fix this order, so the
// overlap does not depend on timing. The first holds for at most 60 seconds, which bounds the
// steps before "go" is written.
TEST_P(SoftUpdateMirrorFtp, TwoMirrorsAtOnceLeaveOneConsistentResult) {
    QTemporaryDir marks;
    const QString hold = marks.filePath("go");
    // The child inherits the server settings from the environment and gets one variable more,
    // which decides its role.
    const auto start = [&](QProcess &P, const QString &Name, const QString &Value) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(Name, Value);
        P.setProcessEnvironment(env);
        P.start(qEnvironmentVariable("KV_MIRROR_ONCE"), {Prog.Dir(), U});
    };
    // The exit code is 0 whatever the mirror decided, so the outcome is read from the printed
    // line. EXPECT is used because ASSERT cannot return from a lambda that yields a value.
    const auto output = [](QProcess &P) {
        EXPECT_TRUE(P.waitForFinished(60000));
        EXPECT_EQ(P.exitCode(), 0);
        return QString::fromLocal8Bit(P.readAllStandardOutput()).trimmed();
    };
    // The first holds the staging folder; the second finds it locked and waits.
    QProcess first, second, third;
    start(first, "KV_MIRROR_HOLD", hold);
    ASSERT_TRUE(WaitForFile(hold + ".locked"));
    start(second, "KV_MIRROR_BUSY", marks.filePath("busy"));
    ASSERT_TRUE(WaitForFile(marks.filePath("busy")));
    // One that may not wait skips the update and touches nothing.
    start(third, "KV_MIRROR_WAIT_MS", "0");
    EXPECT_EQ(output(third), "result=0 refused=0 skipped=1");
    ExpectNothingInstalled();
    EXPECT_TRUE(Log().contains("another instance is updating")) << Log().toStdString();

    // Lets the first process go on; the second gets its turn when the lock is released.
    Write(hold, "");
    EXPECT_EQ(output(first), "result=1 refused=0 skipped=0") << Log().toStdString();
    // Also 1, though the first has already fetched everything: neither process swaps Kalvora, so
    // the new program still waits to be handed over.
    EXPECT_EQ(output(second), "result=1 refused=0 skipped=0") << Log().toStdString();

    // Every file the signed manifest lists is in place as listed, nothing else left over.
    UpdManifest::TManifest m;
    QString err;
    ASSERT_TRUE(UpdManifest::LoadVerified(ManifestOf(Prog.Dir()), SignatureOf(Prog.Dir()), UpdManifest::BuiltInPublicKey(),
                                          m, err))
        << err.toStdString();
    for (const UpdManifest::TEntry &e : m.Entries) {
        if (e.Path == "same.txt")
            continue;
        const QString local = P(e.Path) + (e.Path == "Kalvora" ? ".neu" : "");
        EXPECT_TRUE(UpdManifest::FileMatches(local, e, err)) << err.toStdString();
    }
    EXPECT_FALSE(QFile::exists(P(".kv-update")));
    // What the release replaced is kept for the hand-over (undone when Update does not install).
    EXPECT_TRUE(UpdManifest::HasKeptInstall(Prog.Dir()));
    // Turns the check round: each file found must be listed in the manifest or be one of the names
    // expected beside it, so a stray part file would fail here.
    for (const QString &f : Snapshot(Prog.Dir()).keys())
        EXPECT_TRUE(f == "Kalvora" || f == ".kv-update.lock" || f == "same.txt" || m.Find(f) || f == "Kalvora.neu" ||
                    f == UpdManifest::ManifestName() || f == UpdManifest::SignatureName() ||
                    f.startsWith(UpdManifest::UndoFolderName() + "/"))
            << f.toStdString();
}
