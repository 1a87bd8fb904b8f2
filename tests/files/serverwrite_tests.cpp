// Every way the program writes to the file server, against every kind of
// server of the rig (vsftpd FTP and FTPS, pyftpdlib with MLSD, sshd's SFTP, a
// local folder): a file of the target's name, a folder listing with a name
// that cannot be read, the target's name stored in another encoding, and an
// upload cut off part-way. No existing file is replaced or truncated without
// the presenter's yes, nothing is left under a temporary name, and every
// refusal has words for the presenter.
#include "files/fetchedorigin.h"
#include "files/bgsession.h"
#include "core/texts/texts.h"
#include "files/serverwrite.h"
#include "library/analysis/trimplan.h"
#include "library/analysis/trimupload.h"
#include "library/msgwatch/msgmove.h"
#include "library/msgwatch/msgtrim.h"
#include "support/memfileserver.h"
#include "serverfixture.h"

#include <QTemporaryDir>
#include <atomic>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

// The presenter's yes to replacing Path, asked as a write to Path asks it.
[[maybe_unused]] static std::optional<TReplaceConsent> ConsentFor(const QString &Path) {
    TServerWrite w;
    w.To = Path;
    return w.AskReplace();
}

namespace {

struct TWriteMode {
    const char *Name;
    int Mode;
    const char *PortVar; // null: local mode
    bool Ftps;
    const char *HomeVar; // the server's folder on this disk
    bool HomeIsRoot;     // the server shows it as "/"
    bool ListsPartial;   // a name with a line break splits the server's listing
    bool NamesAsStored;  // sends a name in another encoding as its bytes (pyftpdlib sends "?" for them)
};

const TWriteMode WriteModes[] = {
    {"Ftp", fmPassive, "KV_FTP_PORT", false, "KV_FTP_HOME", false, true, true},
    {"Ftps", fmPassive, "KV_FTPS_PORT", true, "KV_FTP_HOME", false, true, true},
    {"Mlsd", fmPassive, "KV_MLSD_PORT", false, "KV_MLSD_HOME", true, true, false},
    {"Sftp", fmSFTP, "KV_SFTP_PORT", false, "KV_FTP_HOME", false, false, true},
    {"Local", fmLocal, nullptr, false, nullptr, true, false, true},
};

// What a test sees of one server folder: its path on the server and on this disk.
struct TWriteEnv {
    TFileServerSettings Settings;
    QString Server, Disk;
    QString ServerPath(const QString &Name) const { return Server + "/" + Name; }
    QByteArray DiskPath(const QByteArray &Name) const { return QFile::encodeName(Disk) + "/" + Name; }
    bool Put(const QByteArray &Name, const QByteArray &Data) const {
        const int fd = ::open(DiskPath(Name).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (fd < 0)
            return false;
        const bool ok = ::write(fd, Data.constData(), size_t(Data.size())) == Data.size() && ::fchmod(fd, 0666) == 0;
        ::close(fd);
        return ok;
    }
    QByteArray Read(const QByteArray &Name) const {
        const int fd = ::open(DiskPath(Name).constData(), O_RDONLY);
        if (fd < 0)
            return "<none>";
        QByteArray out;
        char buf[65536];
        for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
            out.append(buf, n);
        ::close(fd);
        return out;
    }
    bool Has(const QByteArray &Name) const {
        struct stat st{};
        return ::lstat(DiskPath(Name).constData(), &st) == 0;
    }
    // Every name in the folder, as its bytes.
    QList<QByteArray> Names() const {
        QList<QByteArray> out;
        if (DIR *d = ::opendir(QFile::encodeName(Disk).constData())) {
            while (dirent *e = ::readdir(d))
                if (qstrcmp(e->d_name, ".") != 0 && qstrcmp(e->d_name, "..") != 0)
                    out << QByteArray(e->d_name);
            ::closedir(d);
        }
        return out;
    }
    // Temporary names of the write routine left behind.
    QList<QByteArray> Leftovers() const {
        QList<QByteArray> out;
        for (const QByteArray &n : Names())
            if (n.contains(".kvx-"))
                out << n;
        return out;
    }
};

// One way into the file server. From is a local file (uploads) or a server
// path (renames); Landed gets where the content went.
struct TWritePath {
    const char *Name;
    bool Upload;
    bool CanReplace; // the presenter can say yes to replacing on this path
    std::function<TWriteOutcome(const TWriteEnv &, const QString &From, const QString &To, bool Replace,
                                QString &Landed)>
        Run;
};

TWriteOutcome OutcomeOf(const TTrimUploadResult &R) {
    return R.Ok ? TWriteOutcome::Done
           : R.Exists ? TWriteOutcome::Exists
           : R.CannotTell ? TWriteOutcome::CannotTell
                          : TWriteOutcome::Failed;
}

QString DirOf(const QString &Path) { return Path.left(Path.lastIndexOf('/')); }

// The presenter's yes to replacing To, when Replace: only the question makes one.
std::optional<TReplaceConsent> YesTo(const QString &To, bool Replace) {
    if (!Replace)
        return std::nullopt;
    TScriptedDialogs dialogs;
    dialogs.Answers = {mrYes};
    return ConsentFor(To);
}

TWriteOutcome ByWorker(const TWriteEnv &E, TWriteKind Kind, const QString &From, const QString &To, bool Replace) {
    TServerWrite w;
    w.Kind = Kind;
    w.From = From;
    w.To = To;
    if (std::optional<TReplaceConsent> yes = YesTo(To, Replace))
        w.TakeConsent(std::move(*yes));
    return BgServerWrite(E.Settings, w).Outcome;
}

const TWritePath WritePaths[] = {
    // The file tab's upload, rename and move, the playlist's save and "save
    // as", the text editor's save: on a worker with a session of its own.
    {"WorkerUpload", true, true,
     [](const TWriteEnv &E, const QString &From, const QString &To, bool Replace, QString &Landed) {
         Landed = To;
         return ByWorker(E, TWriteKind::Upload, From, To, Replace);
     }},
    {"WorkerRename", false, true,
     [](const TWriteEnv &E, const QString &From, const QString &To, bool Replace, QString &Landed) {
         Landed = To;
         return ByWorker(E, TWriteKind::Rename, From, To, Replace);
     }},
    // The trim of a voice track (replaces itself) or a message (a new name).
    {"Trim", true, true,
     [](const TWriteEnv &E, const QString &From, const QString &To, bool Replace, QString &Landed) {
         Landed = To;
         TBgSession bg;
         if (!BgOpen(bg, E.Settings))
             return TWriteOutcome::Failed;
         // A voice track replaces itself: the file as it stands before the trim.
         const TWriteOutcome o =
             OutcomeOf(TrimUpload(*bg.Session, From, To, Replace ? Fetched(*bg.Session, To) : TServerOrigin(),
                                  ReopenUncut(E.Settings)));
         BgClose(bg);
         return o;
     }},
    // A recorded voice track, and files dropped or pasted onto the on-air
    // list, the editor or the file tab (their uploader writes so too): a
    // taken name gets the next number.
    {"VoiceTrack", true, false,
     [](const TWriteEnv &E, const QString &From, const QString &To, bool, QString &Landed) {
         TBgSession bg;
         if (!BgOpen(bg, E.Settings))
             return TWriteOutcome::Failed;
         QString final;
         const TWriteOutcome o = ServerWriteNewName(*bg.Session, From, DirOf(To), ServerFileName(To), final).Outcome;
         BgClose(bg);
         Landed = DirOf(To) + "/" + final;
         return o;
     }},
    // A message into the trash or the originals folder: a taken name gets the clash name.
    {"MessageMove", false, false,
     [](const TWriteEnv &E, const QString &From, const QString &To, bool, QString &Landed) {
         TBgSession bg;
         if (!BgOpen(bg, E.Settings))
             return TWriteOutcome::Failed;
         TMsgMoveJob job;
         job.From = From;
         job.ToDir = DirOf(To);
         job.Name = ServerFileName(To);
         job.ClashName = "clash-" + job.Name;
         const TMsgMoveResult r = MsgMoveOnSession(bg, job);
         BgClose(bg);
         Landed = job.ToDir + "/" + (r.Ok ? r.NewName : job.Name);
         return r.Ok ? TWriteOutcome::Done : r.Outcome;
     }},
};

struct TWriteCase {
    TWriteMode Mode;
    TWritePath Path;
};

void PrintTo(const TWriteCase &C, std::ostream *Os) { *Os << C.Mode.Name << "/" << C.Path.Name; }

std::vector<TWriteCase> WriteCases(bool UploadsOnly) {
    std::vector<TWriteCase> out;
    for (const TWriteMode &m : WriteModes)
        for (const TWritePath &p : WritePaths)
            if (p.Upload || !UploadsOnly)
                out.push_back({m, p});
    return out;
}

// Removes a folder with everything in it, names in any encoding included.
void RemoveTree(const QByteArray &Path) {
    if (DIR *d = ::opendir(Path.constData())) {
        while (dirent *e = ::readdir(d)) {
            if (qstrcmp(e->d_name, ".") == 0 || qstrcmp(e->d_name, "..") == 0)
                continue;
            const QByteArray p = Path + "/" + e->d_name;
            struct stat st{};
            if (::lstat(p.constData(), &st) == 0 && S_ISDIR(st.st_mode))
                RemoveTree(p);
            else
                ::unlink(p.constData());
        }
        ::closedir(d);
    }
    ::rmdir(Path.constData());
}

class ServerWriteTable : public ::testing::TestWithParam<TWriteCase> {
protected:
    void SetUp() override {
        const TWriteMode &m = GetParam().Mode;
        if (m.PortVar)
            KV_REQUIRE_RIG(m.PortVar);
        if (m.Mode == fmSFTP)
            WriteKnownHosts(Dir, RigEnv("KV_SFTP_KNOWN_HOST") + "\n");
        Dir.InstallLanguageFiles();
        ASSERT_TRUE(LoadTransTable("en"));
    }
    void TearDown() override {
        for (const QString &d : FMade)
            RemoveTree(QFile::encodeName(d));
    }
    // A folder of this test's own for one case, and the settings to reach it.
    TWriteEnv Folder(const char *Case) {
        const TWriteMode &m = GetParam().Mode;
        const QString rel = UniqueName(m.Name) + "-" + GetParam().Path.Name + "-" + Case;
        TWriteEnv e;
        if (m.PortVar) {
            e.Settings = RigSettings(m.Mode, m.PortVar, m.Ftps);
            e.Disk = RigEnv(m.HomeVar) + "/" + rel;
        } else {
            e.Settings.Mode = fmLocal;
            e.Settings.Host = LocalRoot.path();
            e.Settings.Roots = {{"/", "E:\\", LocalRoot.path() + "/"}};
            e.Disk = LocalRoot.path() + "/" + rel;
        }
        e.Server = m.HomeIsRoot ? "/" + rel : e.Disk;
        QDir().mkpath(e.Disk);
        QFile::setPermissions(e.Disk, QFileDevice::Permissions(0x7777));
        FMade << e.Disk;
        return e;
    }
    QString LocalFile(const char *Name, const QByteArray &Data) {
        const QString p = Dir.File(Name);
        EXPECT_TRUE(WriteFile(p, Data));
        return p;
    }
    // The source of a write: a local file, or a file on the server for a rename.
    QString Source(const TWriteEnv &E, const QByteArray &Data) {
        if (GetParam().Path.Upload)
            return LocalFile("new.mp3", Data);
        EXPECT_TRUE(E.Put("source.mp3", Data));
        return E.ServerPath("source.mp3");
    }
    static void ExpectSaid(TWriteOutcome O, const QString &Name) {
        TServerWriteResult r;
        r.Outcome = O;
        const QString text = ServerWriteRefusalText(r, Name);
        EXPECT_TRUE(text.contains(Name)) << text.toStdString();
    }

    TProgramDir Dir;
    TScriptedDialogs Dialogs;
    QTemporaryDir LocalRoot;
    QStringList FMade;
};

std::string S(const QList<QByteArray> &L) { return QByteArrayList(L).join(" | ").toStdString(); }

// A file of the target's name: refused without the yes (a voice track and a
// message take another name instead), replaced whole with it.
TEST_P(ServerWriteTable, TargetExists) {
    const TWritePath &p = GetParam().Path;
    const TWriteEnv e = Folder("exists");
    ASSERT_TRUE(e.Put("song.mp3", "old"));
    QString landed;
    const TWriteOutcome o = p.Run(e, Source(e, "new content"), e.ServerPath("song.mp3"), false, landed);
    EXPECT_EQ(e.Read("song.mp3"), "old");
    if (!p.CanReplace) {
        // These paths never replace: the content lands under another name.
        EXPECT_EQ(o, TWriteOutcome::Done);
        EXPECT_NE(landed, e.ServerPath("song.mp3"));
        EXPECT_EQ(e.Read(QFile::encodeName(ServerFileName(landed))), "new content");
    } else {
        EXPECT_EQ(o, TWriteOutcome::Exists);
        ExpectSaid(o, "song.mp3");
        if (!p.Upload) {
            EXPECT_EQ(e.Read("source.mp3"), "new content");
        }
        EXPECT_EQ(p.Run(e, Source(e, "new content"), e.ServerPath("song.mp3"), true, landed), TWriteOutcome::Done);
        EXPECT_EQ(e.Read("song.mp3"), "new content");
        EXPECT_FALSE(e.Has("source.mp3"));
    }
    EXPECT_TRUE(e.Leftovers().isEmpty()) << S(e.Leftovers());
}

// A folder whose listing holds a name that cannot be read: a target that
// name could be is refused (whether it is there cannot be told); any other
// target is written as in any folder.
TEST_P(ServerWriteTable, ListingPartial) {
    const TWriteMode &m = GetParam().Mode;
    const TWritePath &p = GetParam().Path;
    const TWriteEnv e = Folder("partial");
    // A line break splits an FTP server's listing line (its second half,
    // "break.mp3", is a line of no known form); a binary protocol lists that
    // fine, and a name in another encoding stands in there.
    const QByteArray odd = m.ListsPartial ? QByteArray("line\nbreak.mp3") : QByteArray("Caf\xe9.mp3");
    ASSERT_TRUE(e.Put(odd, "other"));
    QString landed;
    EXPECT_EQ(p.Run(e, Source(e, "new content"), e.ServerPath("song.mp3"), p.CanReplace, landed), TWriteOutcome::Done)
        << Dir.ReadText("Kalvora.log").toStdString();
    EXPECT_EQ(e.Read(QFile::encodeName(ServerFileName(landed))), "new content");
    const QString hidden = m.ListsPartial ? QStringLiteral("break.mp3") : QString::fromUtf8("Café.mp3");
    const QString from = Source(e, "newer content");
    const TWriteOutcome o = p.Run(e, from, e.ServerPath(hidden), p.CanReplace, landed);
    EXPECT_EQ(o, TWriteOutcome::CannotTell);
    ExpectSaid(o, hidden);
    EXPECT_FALSE(e.Has(QFile::encodeName(ServerFileName(landed))));
    if (!p.Upload) {
        EXPECT_EQ(e.Read("source.mp3"), "newer content");
    }
    EXPECT_EQ(e.Read(odd), "other");
    EXPECT_TRUE(e.Leftovers().isEmpty()) << S(e.Leftovers());
}

// The target's name stored in Latin-1 (as a server on another code page
// writes it): the listing cannot show it as the name written, so whether it
// is there cannot be told. pyftpdlib sends "?" in its place: the write then
// makes a file of its own, and the other one stays as it was.
TEST_P(ServerWriteTable, NameNotUtf8) {
    const TWriteMode &m = GetParam().Mode;
    const TWritePath &p = GetParam().Path;
    const TWriteEnv e = Folder("latin1");
    const QByteArray latin1("M\xfcller.mp3");
    ASSERT_TRUE(e.Put(latin1, "old"));
    const QString target = e.ServerPath(QString::fromUtf8("Müller.mp3"));
    QString landed;
    const TWriteOutcome o = p.Run(e, Source(e, "new content"), target, p.CanReplace, landed);
    EXPECT_EQ(e.Read(latin1), "old");
    if (m.NamesAsStored) {
        EXPECT_EQ(o, TWriteOutcome::CannotTell);
        ExpectSaid(o, QString::fromUtf8("Müller.mp3"));
        EXPECT_FALSE(e.Has(QString::fromUtf8("Müller.mp3").toUtf8()));
    } else {
        EXPECT_EQ(o, TWriteOutcome::Done);
    }
    EXPECT_TRUE(e.Leftovers().isEmpty()) << S(e.Leftovers());
}

class ServerUploadCut : public ServerWriteTable {};

// An upload cut off part-way (the connection given up while the bytes go):
// the file it was to replace stays whole, nothing is left under a temporary
// name, and the failure is reported as one.
TEST_P(ServerUploadCut, TransferCutPartWay) {
    const TWritePath &p = GetParam().Path;
    TWriteEnv e = Folder("cut");
    if (p.CanReplace) {
        ASSERT_TRUE(e.Put("song.mp3", "old"));
    }
    // Cut once, as soon as the server has stored the first bytes (a local
    // copy asks only between its pieces, and writes where no name shows it).
    auto cut = std::make_shared<std::atomic<bool>>(false);
    const QString disk = e.Disk;
    const bool local = GetParam().Mode.Mode == fmLocal;
    e.Settings.Cancelled = [cut, disk, local] {
        if (*cut)
            return false;
        if (local)
            return !cut->exchange(true);
        for (const QFileInfo &f : QDir(disk).entryInfoList(QDir::Files | QDir::Hidden))
            if (f.fileName().contains(".kvx-") && f.size() > 0)
                return !cut->exchange(true);
        return false;
    };
    const QByteArray big = RandomBytes(24 * 1024 * 1024, 7);
    QString landed;
    const TWriteOutcome o = p.Run(e, LocalFile("big.mp3", big), e.ServerPath("song.mp3"), p.CanReplace, landed);
    EXPECT_TRUE(*cut);
    EXPECT_EQ(o, TWriteOutcome::Failed);
    if (p.CanReplace) {
        EXPECT_EQ(e.Read("song.mp3"), "old");
    } else {
        EXPECT_FALSE(e.Has(QFile::encodeName(ServerFileName(landed))));
    }
    EXPECT_TRUE(e.Leftovers().isEmpty()) << S(e.Leftovers()) << Dir.ReadText("Kalvora.log").toStdString();
}

class MessageTrimModes : public ServerWriteTable {};

// A message trimmed in a folder that also holds a name that cannot be read:
// the trimmed file takes the message's place (under the same name or a new
// one), the original lies whole in its subfolder, nothing temporary is left.
TEST_P(MessageTrimModes, TrimmedFileTakesThePlaceTheOriginalGoesAside) {
    const struct {
        const char *Message, *Target;
    } cases[] = {{"Anruf.wav", "Anruf.mp3"}, {"Gruss.mp3", "Gruss.mp3"}};
    for (const auto &c : cases) {
        const TWriteEnv e = Folder(c.Message);
        ASSERT_TRUE(e.Put("Caf\xe9.mp3", "other"));
        ASSERT_TRUE(e.Put(c.Message, "original"));
        TMsgTrimJob job;
        job.WorkFile = LocalFile("trimmed.mp3", "trimmed");
        job.Target = e.ServerPath(c.Target);
        job.Move.From = e.ServerPath(c.Message);
        job.Move.ToDir = e.ServerPath("Original");
        job.Move.Name = c.Message;
        job.Move.ClashName = QStringLiteral("clash-") + c.Message;
        job.Move.MakeDir = true;
        TBgSession bg;
        ASSERT_TRUE(BgOpen(bg, e.Settings));
        const TMsgTrimResult r = MsgTrimOnSession(bg, job, ReopenUncut(e.Settings));
        BgClose(bg);
        EXPECT_TRUE(r.Ok()) << c.Message << ": " << r.Error.toStdString();
        EXPECT_EQ(e.Read(c.Target), "trimmed") << c.Message;
        EXPECT_EQ(e.Read(QByteArray("Original/") + c.Message), "original") << c.Message;
        EXPECT_EQ(r.OriginalName, c.Message);
        for (const QByteArray &n : e.Names())
            EXPECT_FALSE(n.contains("kvx")) << n.constData();
    }
}

// One server session in memory whose renames (From, To) a test decides.
class TScriptedSession : public TMemFileSession {
public:
    using TMemFileSession::TMemFileSession;
    std::function<bool(const QString &From, const QString &To)> RenameOk;
    bool Rename(const QString &From, const QString &To) override {
        if (RenameOk && !RenameOk(From, To))
            return false;
        return TMemFileSession::Rename(From, To);
    }
    // The folder also holds a name that is not UTF-8.
    TListingGaps LastListingGaps() const override {
        TListingGaps g;
        g.NotUtf8 = 1;
        return g;
    }
};

// A step of a message's trim that fails: the original is where it was
// (never left moved without a word), or the result names where it is.
TEST(MessageTrim, AFailedStepLeavesTheOriginalWhereItWasOrSaysWhereItIs) {
    TProgramDir dir;
    dir.InstallLanguageFiles();
    ASSERT_TRUE(LoadTransTable("en"));
    const struct {
        const char *What;
        const char *Message;
        bool UploadRefused, PlaceRefused, BackRefused;
        TMsgTrimPlace Place;
    } cases[] = {
        {"upload refused", "Anruf.mp3", true, false, false, TMsgTrimPlace::AsItWas},
        {"trimmed file cannot take the place", "Anruf.mp3", false, true, false, TMsgTrimPlace::AsItWas},
        {"nor can the original come back", "Anruf.mp3", false, true, true, TMsgTrimPlace::Aside},
        // Its name could stand on the listing's unread line: nothing moves.
        {"a name the listing cannot tell about", "Grüße.mp3", false, false, false, TMsgTrimPlace::AsItWas},
    };
    for (const auto &c : cases) {
        const QString message = QString::fromUtf8(c.Message);
        TMemServer server;
        server.Put("/msg/" + message, "original");
        server.FailUploads = c.UploadRefused;
        TBgSession bg;
        bg.Mode = fmPassive;
        auto session = std::make_unique<TScriptedSession>(server);
        session->RenameOk = [&c, message](const QString &From, const QString &To) {
            if (From.contains("kvx-trim") && To == "/msg/" + message)
                return !c.PlaceRefused;
            if (From.startsWith("/msg/Original/"))
                return !c.BackRefused;
            return true;
        };
        bg.Session = std::move(session);
        TMsgTrimJob job;
        job.WorkFile = dir.File("trimmed.mp3");
        ASSERT_TRUE(WriteFile(job.WorkFile, "trimmed"));
        job.Target = "/msg/" + message;
        job.Move.From = "/msg/" + message;
        job.Move.ToDir = "/msg/Original";
        job.Move.Name = message;
        job.Move.MakeDir = true;
        const TMsgTrimResult r = MsgTrimOnSession(bg, job, {});
        EXPECT_FALSE(r.Ok()) << c.What;
        EXPECT_EQ(r.Place, c.Place) << c.What;
        EXPECT_FALSE(r.MoveRefused) << c.What;
        if (c.Place == TMsgTrimPlace::AsItWas) {
            EXPECT_EQ(server.Get("/msg/" + message), "original") << c.What;
            EXPECT_FALSE(server.Has("/msg/Original/" + message)) << c.What;
        } else {
            EXPECT_EQ(server.Get("/msg/Original/" + message), "original") << c.What;
            EXPECT_EQ(r.OriginalName, message) << c.What;
            const QString said = TrimAsideText("Original", r.OriginalName);
            EXPECT_TRUE(said.contains("Original") && said.contains(message)) << said.toStdString();
        }
        for (const QString &p : server.Files().keys())
            EXPECT_FALSE(p.contains("kvx")) << c.What << ": " << p.toStdString();
    }
}

// A server that cannot rename over a file, on a session the program's end
// cuts (or that breaks) between the two renames of a replace: from then on
// every call on it fails, as on a session whose calls are given up.
class TCutSession : public TMemFileSession {
public:
    enum class TCut { Refused, BeforeRename, AfterRename, AfterAnswer, AsideGivenUp };
    TCutSession(TMemServer &Server, TCut Cut) : TMemFileSession(Server), FServer(Server), FCut(Cut) {}
    bool Connect() override { return !FDead; }
    bool IsConnected() const override { return !FDead; }
    bool List(const QString &Dir, TRemoteEntries &Entries) override {
        return !Stopped() && TMemFileSession::List(Dir, Entries);
    }
    bool DeleteFile(const QString &Path) override { return !Stopped() && TMemFileSession::DeleteFile(Path); }
    bool FileSize(const QString &Path, qint64 &Size) override { return !Stopped() && TMemFileSession::FileSize(Path, Size); }
    bool Upload(const QString &LocalFile, const QString &Remote, ITransferObserver *Observer) override {
        return !Stopped() && TMemFileSession::Upload(LocalFile, Remote, Observer);
    }
    bool Rename(const QString &From, const QString &To) override {
        if (Stopped() || FServer.Has(To))
            return false;
        // The old file's step aside, done and given up before its answer: the
        // session stays, with no word of the server's.
        if (FCut == TCut::AsideGivenUp && To.endsWith(QStringLiteral(".old"))) {
            TMemFileSession::Rename(From, To);
            FGivenUp = true;
            return false;
        }
        // The new file's rename onto the target, once it stepped aside.
        if (From.contains(QStringLiteral(".kvx-")) && From.endsWith(QStringLiteral(".part"))) {
            if (FCut == TCut::Refused)
                return false;
            if (FCut == TCut::AfterAnswer) {
                // Answered, and cut before the old file goes.
                FDead = true;
                return TMemFileSession::Rename(From, To);
            }
            if (FCut == TCut::AfterRename)
                TMemFileSession::Rename(From, To); // done on the server, its answer lost
            FDead = true;
            return false;
        }
        return TMemFileSession::Rename(From, To);
    }
    bool LastFailureDropped() const override { return FDead; }

private:
    TMemServer &FServer;
    TCut FCut;
    bool FDead = false;
    bool FGivenUp = false; // every call gives up; the session does not count as lost
    bool Stopped() const { return FDead || FGivenUp; }
};

// A replace cut between its two renames ends on a session opened anew: the
// new file stands when its rename was done after all, else the old one is
// back under its name; nothing is left beside it (the old file goes on the
// session opened anew where the cut came once the new one stood).
TEST(ServerWriteReplace, CutBetweenItsRenamesItFinishesOrPutsBackOnASessionOpenedAnew) {
    TProgramDir dir;
    const struct {
        const char *What;
        TCutSession::TCut Cut;
        bool Ok;
        const char *Stands;
    } cases[] = {
        {"refused, the session alive", TCutSession::TCut::Refused, false, "old"},
        {"cut before the new file's rename", TCutSession::TCut::BeforeRename, false, "old"},
        {"cut after the new file's rename", TCutSession::TCut::AfterRename, true, "new"},
        {"cut once the new file's rename answered", TCutSession::TCut::AfterAnswer, true, "new"},
        {"given up once the old file stepped aside", TCutSession::TCut::AsideGivenUp, false, "old"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        TMemServer server;
        server.Put("/lists/a.m3u8", "old");
        const QString local = dir.File(QStringLiteral("new.m3u8"));
        ASSERT_TRUE(WriteFile(local, "new"));
        TCutSession session(server, c.Cut);
        TServerWrite w = TServerWrite::UploadOver(local, Fetched(session, QStringLiteral("/lists/a.m3u8")));
        w.To = QStringLiteral("/lists/a.m3u8");
        int reopened = 0;
        const TServerWriteResult r = ServerWrite(session, w, nullptr, [&]() -> std::unique_ptr<IFileSession> {
            ++reopened;
            return std::make_unique<TMemFileSession>(server);
        });
        EXPECT_EQ(r.Ok(), c.Ok);
        EXPECT_EQ(server.Get(w.To), QByteArray(c.Stands));
        EXPECT_EQ(reopened, c.Cut == TCutSession::TCut::Refused ? 0 : 1);
        for (const QString &p : server.Files().keys())
            EXPECT_FALSE(p.contains("kvx")) << p.toStdString();
    }
}

std::string CaseName(const ::testing::TestParamInfo<TWriteCase> &I) {
    return std::string(I.param.Mode.Name) + "_" + I.param.Path.Name;
}
INSTANTIATE_TEST_SUITE_P(EveryPath, ServerWriteTable, ::testing::ValuesIn(WriteCases(false)), CaseName);
// A rename moves no bytes: only the uploads can be cut part-way.
INSTANTIATE_TEST_SUITE_P(EveryUpload, ServerUploadCut, ::testing::ValuesIn(WriteCases(true)), CaseName);
std::vector<TWriteCase> TrimCases() {
    std::vector<TWriteCase> out;
    for (const TWriteCase &c : WriteCases(false))
        if (std::string(c.Path.Name) == "MessageMove")
            out.push_back(c);
    return out;
}
INSTANTIATE_TEST_SUITE_P(EveryServer, MessageTrimModes, ::testing::ValuesIn(TrimCases()), CaseName);

} // namespace
