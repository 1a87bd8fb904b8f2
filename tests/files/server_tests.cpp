#include "core/log.h"
#include "core/threadwatch.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "files/ftpsession.h"
#include "files/localsession.h"
#include "files/rootmapping.h"
#include "serverfixture.h"
#include "support/stallproxy.h"

#include <QDateTime>
#include <QDir>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <mutex>
#include <thread>

namespace {

struct TModeCase {
    const char *Name;
    int Mode;
    const char *PortVar; // null: local mode
    bool Ftps;
    bool HomeIsRoot;     // the server shows the user's folder as "/"
    const char *Tag;
    int Mlsd;            // 1: MLSD expected, 0: LIST, -1: not FTP
};

const TModeCase Modes[] = {
    {"FtpActive", fmActive, "KV_FTP_PORT", false, false, "A|", 0},
    {"FtpPassive", fmPassive, "KV_FTP_PORT", false, false, "P|", 0},
    {"FtpAuto", fmAuto, "KV_FTP_PORT", false, false, "A|", 0},
    {"FtpAutoActiveRefused", fmAuto, "KV_FTP_NOPORT_PORT", false, false, "P|", 0},
    {"FtpsPassive", fmPassive, "KV_FTPS_PORT", true, false, "P|", 0},
    {"FtpsAuto", fmAuto, "KV_FTPS_PORT", true, false, "P|", 0},
    {"MlsdPassive", fmPassive, "KV_MLSD_PORT", false, true, "P|", 1},
    {"MlsdActive", fmActive, "KV_MLSD_PORT", false, true, "A|", 1},
    {"Sftp", fmSFTP, "KV_SFTP_PORT", false, false, "S|", -1},
    {"Local", fmLocal, nullptr, false, false, "L|", -1},
};

void PrintTo(const TModeCase &C, std::ostream *Os) { *Os << C.Name; }

class FileServerModes : public ::testing::TestWithParam<TModeCase> {};

QStringList Captions(const TListRows &Rows) {
    QStringList out;
    for (const TListRow &r : Rows)
        out << r.Caption;
    return out;
}
}

TEST_P(FileServerModes, OperationsTable) {
    const TModeCase &m = GetParam();
    if (m.PortVar)
        KV_REQUIRE_RIG(m.PortVar);
    TProgramDir dir;
    TScriptedDialogs dialogs;
    TFakeClock clock;
    StatusNew(QString());
    QTemporaryDir localRoot;
    TFileServerSettings s;
    QString base;
    if (m.PortVar) {
        s = RigSettings(m.Mode, m.PortVar, m.Ftps);
        base = (m.HomeIsRoot ? QString() : RigEnv("KV_FTP_HOME")) + "/" + UniqueName(m.Name);
        if (m.Mode == fmSFTP)
            WriteKnownHosts(dir, RigEnv("KV_SFTP_KNOWN_HOST") + "\n");
    } else {
        s.Mode = fmLocal;
        s.Host = localRoot.path();
        s.Roots = {{"/", "E:\\", localRoot.path() + "/"}};
        base = "/" + UniqueName(m.Name);
    }
    TFileServer fs;
    fs.Configure(s);
    EXPECT_EQ(fs.FTPStateTag(), m.PortVar ? "D|" : "L|");

    // connect
    fs.FTPDoConnect();
    ASSERT_TRUE(fs.FTPIsConnected()) << fs.Session()->LastError().toStdString();
    EXPECT_EQ(fs.FTPStateTag(), m.Tag);
    if (m.Mlsd >= 0) {
        EXPECT_EQ(dynamic_cast<TFtpSession *>(fs.Session())->UsesMlsd(), m.Mlsd == 1);
    }

    // mkdir, upload
    const QString sub = base + QString::fromUtf8("/Sub Ü");
    ASSERT_TRUE(fs.FTPRemoteMkDir(base));
    ASSERT_TRUE(fs.FTPRemoteMkDir(sub));
    const QByteArray data = RandomBytes(300 * 1024 + 7, 1);
    ASSERT_TRUE(WriteFile(dir.File("up.bin"), data));
    ASSERT_TRUE(JobUpload(fs, dir.File("up.bin"), base + "/b song.mp3")) << dir.ReadText("Kalvora.log").toStdString();
    ASSERT_TRUE(JobUpload(fs, dir.File("up.bin"), base + "/A.txt"));

    // list (FTP panel follows the folder)
    TLoadDirResult r = fs.FTPLoadDir(base, TPanelKind::FTP, QString());
    EXPECT_TRUE(r.Ok) << dir.ReadText("Kalvora.log").toStdString();
    EXPECT_EQ(r.Dir, base);
    EXPECT_EQ(Captions(r.Rows), QStringList({"..", QString::fromUtf8("Sub Ü"), "A.txt", "b song.mp3"}));
    ASSERT_EQ(r.Rows.size(), 4);
    EXPECT_EQ(r.Rows[3].SizeText, QString::number(data.size()));
    EXPECT_FALSE(r.Rows[3].TimeText.isEmpty());
    // relative names and ".." from the panel's folder
    r = fs.FTPLoadDir(QString::fromUtf8("Sub Ü"), TPanelKind::FTP, base);
    EXPECT_EQ(r.Dir, sub);
    EXPECT_FALSE(r.Missing);
    EXPECT_EQ(Captions(r.Rows), QStringList({".."}));
    if (m.Mode == fmSFTP) {
        // The server names only "." and ".." here: not counted as listed.
        EXPECT_FALSE(r.Ok);
    }
    r = fs.FTPLoadDir("..", TPanelKind::FTP, sub);
    EXPECT_EQ(r.Dir, base);
    // a category panel does not move the FTP panel's folder
    r = fs.FTPLoadDir(sub, TPanelKind::Jingle, QString());
    EXPECT_EQ(r.Dir, sub);
    r = fs.FTPLoadDir(QString::fromUtf8("Sub Ü"), TPanelKind::FTP, base);
    EXPECT_EQ(r.Dir, sub);
    // a missing folder and a name that would climb out are refused
    // (missing: the parent's listing, read whole, lacks it)
    r = fs.FTPLoadDir(base + "/nope", TPanelKind::Song, QString());
    EXPECT_FALSE(r.Ok);
    EXPECT_TRUE(r.Missing);
    EXPECT_TRUE(r.Dir.isEmpty());
    r = fs.FTPLoadDir("a/../../b", TPanelKind::FTP, base);
    EXPECT_TRUE(r.Missing);

    // download
    ASSERT_TRUE(fs.FTPLoadFile(base + "/b song.mp3", dir.File("down.bin")));
    EXPECT_EQ(ReadFile(dir.File("down.bin")), data);
    if (IsFtpMode(m.Mode)) {
        EXPECT_EQ(fs.Progress().LastPosition(), 1000);
    }
    // a missing remote file fails and leaves the local file as it was
    EXPECT_FALSE(fs.FTPLoadFile(base + "/missing.mp3", dir.File("down.bin")));
    EXPECT_EQ(ReadFile(dir.File("down.bin")), data);

    // file time
    QDateTime t;
    ASSERT_TRUE(fs.FTPFileTime(base + "/b song.mp3", t));
    EXPECT_LT(qAbs(t.secsTo(QDateTime::currentDateTime())), 600) << t.toString().toStdString();
    if (m.Mode == fmSFTP) {
        EXPECT_TRUE(fs.FTPFileTime(base + "/B SONG.MP3", t)); // found in any case
    }
    EXPECT_FALSE(fs.FTPFileTime(base + "/missing.mp3", t));
    EXPECT_FALSE(t.isValid());

    // rename, rmdir of a non-empty folder
    ASSERT_TRUE(JobWrite(fs, TWriteKind::Rename, base + "/b song.mp3", sub + "/c.mp3").Ok());
    EXPECT_FALSE(fs.FTPRemoteRmDir(sub));
    EXPECT_EQ(CountLines(dir.ReadText("Kalvora.log"), "FTPRemoteRmDir"), 1);

    // keep-alive: stamps the time, keeps the session's folder
    const QString before = fs.Session() ? fs.Session()->CurrentDir() : QString();
    clock.Advance(61000);
    EXPECT_TRUE(fs.KeepAliveDue());
    fs.FTPKeepAlive("/");
    EXPECT_FALSE(fs.KeepAliveDue());
    if (fs.Session()) {
        EXPECT_EQ(fs.Session()->CurrentDir(), before);
    }
    EXPECT_TRUE(fs.FTPIsConnected());

    // delete, rmdir
    EXPECT_TRUE(fs.FTPRemoteDelete(sub + "/c.mp3"));
    EXPECT_FALSE(fs.FTPRemoteDelete(sub + "/c.mp3"));
    EXPECT_TRUE(fs.FTPRemoteDelete(base + "/A.txt"));
    EXPECT_TRUE(fs.FTPRemoteRmDir(sub));
    EXPECT_TRUE(fs.FTPRemoteRmDir(base));
    EXPECT_FALSE(fs.FTPLoadDir(base, TPanelKind::Song, QString()).Ok);

    fs.FTPDisconnect();
    EXPECT_EQ(fs.FTPStateTag(), m.PortVar ? "D|" : "L|");
    EXPECT_EQ(fs.FTPIsConnected(), !m.PortVar);
}

INSTANTIATE_TEST_SUITE_P(AllModes, FileServerModes, ::testing::ValuesIn(Modes),
                         [](const ::testing::TestParamInfo<TModeCase> &i) { return std::string(i.param.Name); });

// ---- FTP connection rules ----------------------------------------------------

TEST(FileServerConnect, WrongPasswordTwoAttemptsOneError) {
    KV_REQUIRE_RIG("KV_FTP_PORT");
    for (int mode : {fmActive, fmPassive}) {
        TProgramDir dir;
        StatusNew(QString());
        TFileServerSettings s = RigSettings(mode, "KV_FTP_PORT");
        s.Password = "wrong";
        TFileServer fs;
        fs.Configure(s);
        fs.FTPDoConnect();
        EXPECT_FALSE(fs.FTPIsConnected());
        EXPECT_EQ(fs.ConnectAttempts(), 2);
        EXPECT_EQ(CountLines(dir.ReadText("Kalvora.log"), "ERROR"), 1);
        EXPECT_EQ(CountLines(dir.ReadText("Kalvora.log"), "Host: 127.0.0.1"), 1);
        EXPECT_EQ(StatusPanelText(), "FTP-Err-Con-Fail");
    }
}

TEST(FileServerConnect, EmptyPasswordDoesNothing) {
    TProgramDir dir;
    StatusNew(QString());
    TFileServerSettings s;
    s.Host = "127.0.0.1";
    s.User = "x";
    int probes = 0;
    s.Probe = [&](const QString &, int, int) { ++probes; return true; };
    TFileServer fs;
    fs.Configure(s);
    fs.FTPDoConnect();
    EXPECT_EQ(probes, 0);
    EXPECT_EQ(fs.ConnectAttempts(), 0);
    EXPECT_FALSE(fs.FTPIsConnected());
    EXPECT_TRUE(StatusPanelText().isEmpty());
    EXPECT_EQ(fs.FTPStateTag(), "D|");
}

TEST(FileServerConnect, UnreachableHostReportedWithoutAttempt) {
    TProgramDir dir;
    StatusNew(QString());
    TFileServerSettings s;
    s.Host = "127.0.0.1";
    s.Port = 1;
    s.User = "u";
    s.Password = "p";
    s.Probe = [](const QString &, int, int) { return false; };
    TFileServer fs;
    fs.Configure(s);
    fs.FTPDoConnect();
    EXPECT_EQ(fs.ConnectAttempts(), 0);
    EXPECT_EQ(StatusPanelText(), "FTP-Err-Con-Fail");
    EXPECT_EQ(CountLines(dir.ReadText("Kalvora.log"), "ERROR"), 0);
}

TEST(FileServerConnect, FtpsRefusesUntrustedWrongNameAndClearText) {
    KV_REQUIRE_RIG("KV_FTPS_PORT");
    TProgramDir dir;
    QTemporaryDir emptyCaPath;
    struct Case {
        const char *What;
        std::function<void(TFileServerSettings &)> Change;
        bool Ok;
    } cases[] = {
        {"trusted", [](TFileServerSettings &) {}, true},
        {"host name in certificate",
         [](TFileServerSettings &s) {
             s.Host = "localhost";
             s.ConnectTo = "localhost:" + RigEnv("KV_FTPS_PORT") + ":127.0.0.1:" + RigEnv("KV_FTPS_PORT");
         },
         true},
        {"untrusted CA",
         [&](TFileServerSettings &s) {
             s.CAInfo = RigEnv("KV_UNTRUSTED_CA");
             s.CAPath = emptyCaPath.path();
         },
         false},
        {"wrong host name",
         [](TFileServerSettings &s) {
             s.Host = "wrong-name.invalid";
             s.ConnectTo = "wrong-name.invalid:" + RigEnv("KV_FTPS_PORT") + ":127.0.0.1:" + RigEnv("KV_FTPS_PORT");
         },
         false},
        {"server without TLS", [](TFileServerSettings &s) { s.Port = RigEnv("KV_FTP_PORT").toInt(); }, false},
    };
    for (const Case &c : cases) {
        TFileServerSettings s = RigSettings(fmPassive, "KV_FTPS_PORT", true);
        s.Probe = [](const QString &, int, int) { return true; };
        c.Change(s);
        TFileServer fs;
        fs.Configure(s);
        fs.FTPDoConnect();
        EXPECT_EQ(fs.FTPIsConnected(), c.Ok) << c.What << ": " << fs.Session()->LastError().toStdString();
        if (c.Ok) {
            // The login folder lists (it may be empty, which reads as "nothing listed").
            const TLoadDirResult r = fs.FTPLoadDir(QString(), TPanelKind::FTP, QString());
            EXPECT_TRUE(r.SetDir && !r.Missing && r.Dir == RigEnv("KV_FTP_HOME")) << c.What;
            EXPECT_EQ(CountLines(dir.ReadText("Kalvora.log"), "FTPLoadDir"), 0) << c.What;
        }
    }
}

TEST(FileServerConnect, FtpsInActiveModeFailsFastNamingPassive) {
    KV_REQUIRE_RIG("KV_FTPS_PORT");
    TProgramDir dir;
    StatusNew(QString());
    TFileServer fs;
    fs.Configure(RigSettings(fmActive, "KV_FTPS_PORT", true));
    fs.FTPDoConnect();
    EXPECT_FALSE(fs.FTPIsConnected());
    EXPECT_EQ(fs.ConnectAttempts(), 0);
    EXPECT_EQ(StatusPanelText(), "FTP-Err-FTPS-Active");
    EXPECT_EQ(CountLines(dir.ReadText("Kalvora.log"), "passive"), 1);
}

TEST(FileServerConnect, AutoModeFallsBackAtFirstFailedDataConnection) {
    KV_REQUIRE_RIG("KV_FTP_NOPORT_PORT");
    TProgramDir dir;
    TFileServerSettings s = RigSettings(fmAuto, "KV_FTP_NOPORT_PORT");
    // A session that logged in actively (no data connection yet) turns
    // passive at its first listing.
    TFtpSession session(s);
    s.Mode = fmAuto;
    ASSERT_TRUE(session.Connect());
    EXPECT_TRUE(session.IsPassive()); // the connect already checked the data connection
    TRemoteEntries e;
    EXPECT_TRUE(session.List(QString(), e));
    // The background copy uses the kind the main session ended with.
    TFileServer fs;
    fs.Configure(s);
    fs.FTPDoConnect();
    ASSERT_TRUE(fs.FTPIsConnected());
    EXPECT_EQ(fs.FTPStateTag(), "P|");
    EXPECT_EQ(fs.BgSettings().Mode, fmPassive);
}

TEST(FileServerConnect, ActiveModeAgainstServerWithoutActiveFails) {
    KV_REQUIRE_RIG("KV_FTP_NOPORT_PORT");
    TProgramDir dir;
    TFileServer fs;
    fs.Configure(RigSettings(fmActive, "KV_FTP_NOPORT_PORT"));
    fs.FTPDoConnect();
    ASSERT_TRUE(fs.FTPIsConnected()); // login needs no data connection
    const TLoadDirResult r = fs.FTPLoadDir(QString(), TPanelKind::FTP, QString());
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(fs.FTPStateTag(), "A|");
}

// ---- the main session stays with one operation at a time -------------------

namespace {
class TReentrantView : public ITransferProgressView {
public:
    TFileServer *FS = nullptr;
    int Refused = 0, Calls = 0;
    void ShowBar(bool, bool) override {}
    void SetPosition(int) override {}
    void SetPanelText(const QString &) override {}
    void ProcessEvents() override {
        // The window runs while a transfer goes on: a second operation comes in.
        ++Calls;
        if (!FS->FTPRemoteMkDir("/should-not-exist"))
            ++Refused;
        QDateTime t;
        if (!FS->FTPFileTime("/x", t))
            ++Refused;
    }
    bool SearchRunning() const override { return false; }
    void AnnounceFocus() override {}
};
}

TEST(FileServerConnect, SecondOperationDuringTransferIsRefused) {
    KV_REQUIRE_RIG("KV_FTP_PORT");
    TProgramDir dir;
    StatusNew(QString());
    TFileServer fs;
    TReentrantView view;
    view.FS = &fs;
    fs.SetProgressView(&view);
    fs.Configure(RigSettings(fmPassive, "KV_FTP_PORT"));
    fs.FTPDoConnect();
    ASSERT_TRUE(fs.FTPIsConnected());
    const QString remote = RigEnv("KV_FTP_HOME") + "/" + UniqueName("busy") + ".bin";
    ASSERT_TRUE(WriteFile(dir.File("big.bin"), RandomBytes(2 * 1024 * 1024, 3)));
    ASSERT_TRUE(JobUpload(fs, dir.File("big.bin"), remote));
    ASSERT_TRUE(fs.FTPLoadFile(remote, dir.File("down.bin")));
    EXPECT_GT(view.Calls, 0);
    EXPECT_EQ(view.Refused, 2 * view.Calls);
    EXPECT_TRUE(StatusPanelText().startsWith("FTP-Busy-Msg"));
    EXPECT_FALSE(fs.Busy());
    EXPECT_TRUE(fs.FTPRemoteDelete(remote));
}

// ---- server stopped mid-session, then back -----------------------------------

TEST(FileServerConnect, FtpServerStoppedThenBack) {
    KV_REQUIRE_RIG("KV_FTP_CONF");
    TProgramDir dir;
    const int port = 2124;
    QFile src(RigEnv("KV_FTP_CONF"));
    ASSERT_TRUE(src.open(QIODevice::ReadOnly));
    QString conf = QString::fromUtf8(src.readAll());
    conf.replace(QRegularExpression("listen_port=\\d+"), QString("listen_port=%1").arg(port));
    conf.replace(QRegularExpression("pasv_min_port=\\d+"), "pasv_min_port=30110");
    conf.replace(QRegularExpression("pasv_max_port=\\d+"), "pasv_max_port=30119");
    dir.WriteText("vsftpd.conf", conf);
    TOwnServer server;
    ASSERT_TRUE(server.Start("/usr/sbin/vsftpd", {dir.File("vsftpd.conf")}, port));

    TFileServerSettings s = RigSettings(fmPassive, "KV_FTP_PORT");
    s.Port = port;
    s.Probe = [](const QString &, int, int) { return true; };
    TFileServer fs;
    fs.Configure(s);
    ASSERT_TRUE(fs.FTPLoadDir(QString(), TPanelKind::FTP, QString()).SetDir);
    ASSERT_TRUE(fs.FTPIsConnected());
    server.Stop();
    EXPECT_FALSE(fs.FTPLoadDir(QString(), TPanelKind::FTP, QString()).Ok);
    EXPECT_FALSE(fs.FTPIsConnected());
    ASSERT_TRUE(server.Start("/usr/sbin/vsftpd", {dir.File("vsftpd.conf")}, port));
    const TLoadDirResult r = fs.FTPLoadDir(RigEnv("KV_FTP_HOME"), TPanelKind::FTP, QString());
    EXPECT_TRUE(fs.FTPIsConnected());
    EXPECT_EQ(r.Dir, RigEnv("KV_FTP_HOME"));
}

TEST(FileServerConnect, SftpServerStoppedThenBack) {
    KV_REQUIRE_RIG("KV_SSHD_CONF");
    TProgramDir dir;
    TScriptedDialogs dialogs;
    const int port = 2224;
    QFile src(RigEnv("KV_SSHD_CONF"));
    ASSERT_TRUE(src.open(QIODevice::ReadOnly));
    QString conf = QString::fromUtf8(src.readAll());
    conf.replace(QRegularExpression("Port \\d+"), QString("Port %1").arg(port));
    dir.WriteText("sshd_config", conf);
    const QString key = RigEnv("KV_SFTP_KNOWN_HOST").section(' ', 1);
    WriteKnownHosts(dir, QString("[127.0.0.1]:%1 %2\n").arg(port).arg(key));
    TOwnServer server;
    ASSERT_TRUE(server.Start("/usr/sbin/sshd", {"-D", "-e", "-f", dir.File("sshd_config")}, port));

    TFileServerSettings s = RigSettings(fmSFTP, "KV_SFTP_PORT");
    s.Port = port;
    s.Probe = [](const QString &, int, int) { return true; };
    TFileServer fs;
    fs.Configure(s);
    fs.FTPDoConnect();
    ASSERT_TRUE(fs.SFTPIsReady());
    server.Stop(); // ends the session's own server process too
    QDateTime t;
    EXPECT_FALSE(fs.FTPRemoteMkDir(RigEnv("KV_FTP_HOME") + "/" + UniqueName("drop")));
    EXPECT_FALSE(fs.SFTPIsReady()); // the drop was noticed
    EXPECT_EQ(fs.FTPStateTag(), "D|");
    ASSERT_TRUE(server.Start("/usr/sbin/sshd", {"-D", "-e", "-f", dir.File("sshd_config")}, port));
    const QString folder = RigEnv("KV_FTP_HOME") + "/" + UniqueName("back");
    EXPECT_TRUE(fs.FTPRemoteMkDir(folder)); // the next operation connects again
    EXPECT_TRUE(fs.SFTPIsReady());
    EXPECT_TRUE(fs.FTPRemoteRmDir(folder));
    EXPECT_TRUE(dialogs.Questions.isEmpty());
}

// ---- local mode stays inside its root ----------------------------------------

TEST(FileServerLocal, PathsOutsideTheRootAreRefused) {
    TProgramDir dir;
    QTemporaryDir outer;
    QDir(outer.path()).mkpath("root/music");
    QDir(outer.path()).mkpath("root/.hidden");
    QDir(outer.path()).mkpath("secret");
    WriteFile(outer.path() + "/secret/s.txt", "secret");
    WriteFile(outer.path() + "/root/.h.mp3", "x");
    TFileServerSettings s;
    s.Mode = fmLocal;
    s.Host = outer.path() + "/root";
    s.Roots = {{"/", "E:\\", outer.path() + "/root/"}};
    TFileServer fs;
    fs.Configure(s);
    fs.FTPDoConnect();
    EXPECT_TRUE(fs.FTPIsConnected());
    EXPECT_EQ(fs.FTPStateTag(), "L|");

    TLoadDirResult r = fs.FTPLoadDir("/", TPanelKind::FTP, QString());
    EXPECT_TRUE(r.Ok);
    EXPECT_EQ(Captions(r.Rows), QStringList({"music", ".h.mp3"})); // hidden folders off, hidden files on
    r = fs.FTPLoadDir("..", TPanelKind::FTP, "/");
    EXPECT_EQ(r.Dir, "/"); // never above the root
    EXPECT_FALSE(fs.FTPLoadFile("/../secret/s.txt", dir.File("s.txt")));
    EXPECT_FALSE(QFileInfo::exists(dir.File("s.txt")));
    EXPECT_FALSE(fs.FTPRemoteMkDir("/music/../../escape"));
    EXPECT_FALSE(QFileInfo::exists(outer.path() + "/escape"));
    EXPECT_TRUE(fs.FTPLoadDir("x/../..", TPanelKind::FTP, "/music").Missing);
    EXPECT_TRUE(fs.FTPLoadDir("a\\b", TPanelKind::FTP, "/music").Missing);
    ASSERT_TRUE(WriteFile(dir.File("a.mp3"), "a"));
    EXPECT_TRUE(JobUpload(fs, dir.File("a.mp3"), "/music/a.mp3"));
    EXPECT_TRUE(JobUpload(fs, dir.File("a.mp3"), "/music/b.mp3"));
    // No overwrite: the write routine sees the name taken before any rename is tried.
    const TServerWriteResult refused = JobWrite(fs, TWriteKind::Rename, "/music/a.mp3", "/music/b.mp3");
    EXPECT_EQ(refused.Outcome, TWriteOutcome::Exists);
    EXPECT_EQ(CountLines(dir.ReadText("Kalvora.log"), "a file of that name exists"), 1);
    EXPECT_EQ(CountLines(dir.ReadText("Kalvora.log"), "Local RenameFile failed"), 0);
    // a mapping row without a local root maps nothing
    TFileServerSettings s2 = s;
    s2.Roots = {{"/", "E:\\", ""}};
    fs.Configure(s2);
    EXPECT_FALSE(fs.FTPRemoteMkDir("/x"));
    EXPECT_TRUE(fs.FTPLoadDir("/", TPanelKind::Song, QString()).Missing);
}

// Links inside the root lead nowhere outside it: listing, reading, writing
// and deleting through them are refused; a link that stays inside works.
TEST(FileServerLocal, LinksLeadingOutOfTheRootAreRefused) {
    TProgramDir dir;
    QTemporaryDir outer;
    const QString root = outer.path() + "/root";
    QDir(outer.path()).mkpath("root/music");
    QDir(outer.path()).mkpath("secret");
    WriteFile(outer.path() + "/secret/s.txt", "secret");
    WriteFile(root + "/music/a.mp3", "a");
    ASSERT_TRUE(QFile::link(outer.path() + "/secret", root + "/out"));
    ASSERT_TRUE(QFile::link(outer.path() + "/secret/s.txt", root + "/s.mp3"));
    ASSERT_TRUE(QFile::link(outer.path() + "/nothere.mp3", root + "/dangling.mp3"));
    ASSERT_TRUE(QFile::link(root + "/music", root + "/inner"));
    ASSERT_TRUE(WriteFile(dir.File("up.mp3"), "new"));
    TFileServerSettings s;
    s.Mode = fmLocal;
    s.Host = root;
    s.Roots = {{"/", "E:\\", root + "/"}};
    TFileServer fs;
    fs.Configure(s);
    fs.FTPDoConnect();
    ASSERT_TRUE(fs.FTPIsConnected());

    // list
    EXPECT_FALSE(fs.FTPLoadDir("/out", TPanelKind::FTP, QString()).Ok);
    EXPECT_TRUE(fs.FTPLoadDir("/inner", TPanelKind::FTP, QString()).Ok);
    TLocalSession session(s);
    TRemoteEntries entries;
    EXPECT_FALSE(session.List("/out", entries));
    EXPECT_TRUE(entries.isEmpty());
    // read
    EXPECT_FALSE(fs.FTPLoadFile("/out/s.txt", dir.File("got.txt")));
    EXPECT_FALSE(fs.FTPLoadFile("/s.mp3", dir.File("got.txt")));
    EXPECT_FALSE(QFileInfo::exists(dir.File("got.txt")));
    EXPECT_TRUE(fs.FTPLoadFile("/inner/a.mp3", dir.File("got.txt")));
    // write: not into the linked folder, not over the linked file, not
    // creating the target of a link that leads nowhere
    EXPECT_FALSE(JobUpload(fs, dir.File("up.mp3"), "/out/new.mp3"));
    EXPECT_FALSE(JobUpload(fs, dir.File("up.mp3"), "/s.mp3"));
    EXPECT_FALSE(JobUpload(fs, dir.File("up.mp3"), "/dangling.mp3"));
    EXPECT_FALSE(fs.FTPRemoteMkDir("/out/made"));
    EXPECT_FALSE(QFileInfo::exists(outer.path() + "/secret/new.mp3"));
    EXPECT_FALSE(QFileInfo::exists(outer.path() + "/nothere.mp3"));
    EXPECT_FALSE(QFileInfo::exists(outer.path() + "/secret/made"));
    EXPECT_EQ(ReadFile(outer.path() + "/secret/s.txt"), "secret");
    EXPECT_TRUE(JobUpload(fs, dir.File("up.mp3"), "/inner/b.mp3"));
    EXPECT_EQ(ReadFile(root + "/music/b.mp3"), "new");
    // delete
    EXPECT_FALSE(fs.FTPRemoteDelete("/out/s.txt"));
    EXPECT_FALSE(JobWrite(fs, TWriteKind::Rename, "/out/s.txt", "/music/s.txt").Ok());
    EXPECT_TRUE(QFileInfo::exists(outer.path() + "/secret/s.txt"));
    EXPECT_FALSE(fs.FTPRemoteDelete("/s.mp3"));
    EXPECT_TRUE(QFileInfo(root + "/s.mp3").isSymLink());
}

TEST(FileServerLocal, MissingRootIsDisconnected) {
    TFileServerSettings s;
    s.Mode = fmLocal;
    s.Host = "/nonexistent/kalvora-root";
    TFileServer fs;
    fs.Configure(s);
    fs.FTPDoConnect();
    EXPECT_FALSE(fs.FTPIsConnected());
    EXPECT_EQ(fs.FTPStateTag(), "D|");
}

// A local folder may sit on a network mount that hangs: every call of the
// local session is marked as a wait on a peer, so the guard catches one made
// on the window's thread, as it does the other modes' calls; on a worker the
// same calls pass and do their work.
TEST(FileServerLocal, EveryLocalSessionCallIsMarkedAsAWaitOnAPeer) {
    TProgramDir dir;
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkpath("music"));
    ASSERT_TRUE(WriteFile(root.path() + "/music/a.mp3", "abc"));
    ASSERT_TRUE(WriteFile(dir.File("up.mp3"), "up"));
    TFileServerSettings s;
    s.Mode = fmLocal;
    s.Host = root.path();
    s.Roots = {{"/", "E:\\", root.path() + "/"}};
    using TCall = std::function<bool(TLocalSession &)>;
    const std::vector<std::pair<const char *, TCall>> calls = {
        {"LocalFolderPresent", [](TLocalSession &) { return LocalFolderPresent(QDir::tempPath()); }},
        {"Connect", [](TLocalSession &L) { return L.Connect(); }},
        {"IsConnected", [](TLocalSession &L) { return L.IsConnected(); }},
        {"StateTag", [](TLocalSession &L) { return L.StateTag() == "L|"; }},
        {"ToLocal", [](TLocalSession &L) { return !L.ToLocal("/music/a.mp3").isEmpty(); }},
        {"ChangeDir", [](TLocalSession &L) { return L.ChangeDir("/music") && L.ChangeDir("/"); }},
        {"List",
         [](TLocalSession &L) {
             TRemoteEntries e;
             return L.List("/music", e) && !e.isEmpty();
         }},
        {"FileSize",
         [](TLocalSession &L) {
             qint64 n = 0;
             return L.FileSize("/music/a.mp3", n) && n == 3;
         }},
        {"FileTime",
         [](TLocalSession &L) {
             QDateTime t;
             return L.FileTime("/music/a.mp3", t);
         }},
        {"ReadPart",
         [](TLocalSession &L) {
             QByteArray d;
             return L.ReadPart("/music/a.mp3", 1, 2, d) && d == "bc";
         }},
        {"Download", [&dir](TLocalSession &L) { return L.Download("/music/a.mp3", dir.File("down.mp3"), nullptr); }},
        {"Upload", [&dir](TLocalSession &L) { return L.Upload(dir.File("up.mp3"), "/music/up.mp3", nullptr); }},
        {"MakeDir", [](TLocalSession &L) { return L.MakeDir("/made"); }},
        {"Rename", [](TLocalSession &L) { return L.Rename("/music/up.mp3", "/music/up2.mp3"); }},
        {"DeleteFile", [](TLocalSession &L) { return L.DeleteFile("/music/up2.mp3"); }},
        {"RemoveDir", [](TLocalSession &L) { return L.RemoveDir("/made"); }},
    };
    TGuardProbe probe;
    for (const auto &[name, call] : calls) {
        SCOPED_TRACE(name);
        // On a worker: passes the guard and does its work.
        probe.Tripped.clear();
        bool ok = false;
        std::thread worker([&, call = call] {
            TLocalSession session(s);
            ok = call(session);
        });
        worker.join();
        EXPECT_TRUE(ok);
        EXPECT_TRUE(probe.Tripped.isEmpty()) << probe.Found();
        // On the window's thread: caught.
        TLocalSession session(s);
        call(session);
        EXPECT_FALSE(probe.Tripped.isEmpty());
    }
}

// Local mode looks at its folder on a worker: with the disk held the window
// reads the last known state at once and goes on; the look's answer counts
// for the folder it was made for, one for a folder the settings no longer
// name is dropped.
TEST(FileServerLocal, TheFolderIsLookedAtOnAWorkerAndAStaleLookIsDropped) {
    TProgramDir dir;
    QTemporaryDir present;
    const QString gone = present.path() + "/not-there";
    // Shared with the looks, which may outlive a failed test.
    struct TDisk {
        std::mutex Lock;
        QStringList Held, OnWindow, Released, Left;
    };
    const auto disk = std::make_shared<TDisk>();
    SetLocalDiskHook([disk](const QString &Folder) {
        {
            std::lock_guard l(disk->Lock);
            disk->Held << Folder;
            if (OnWindowThread())
                disk->OnWindow << Folder;
        }
        // Held until released (bounded: a hold on the window's thread has
        // nobody to release it).
        const QDeadlineTimer bound(3000);
        bool free = false;
        while (!free && !bound.hasExpired()) {
            QThread::msleep(5);
            std::lock_guard l(disk->Lock);
            free = disk->Released.contains(Folder);
        }
        std::lock_guard l(disk->Lock);
        disk->Left << Folder;
    });
    struct TUnhook {
        ~TUnhook() { SetLocalDiskHook({}); }
    } unhook;
    const auto count = [&](const QStringList TDisk::*L, const QString &F) {
        std::lock_guard l(disk->Lock);
        return ((*disk).*L).count(F);
    };
    const auto release = [&](const QString &F) {
        std::lock_guard l(disk->Lock);
        disk->Released << F;
    };
    TFileServer fs;
    TFileServerSettings s;
    s.Mode = fmLocal;
    s.Host = present.path();
    QElapsedTimer t;
    t.start();
    fs.Configure(s); // looks at the folder aside
    EXPECT_EQ(fs.FTPStateTag(), "L|"); // not looked at yet: counts as there
    EXPECT_LT(t.elapsed(), 1000);
    ASSERT_TRUE(WaitUntil([&] { return count(&TDisk::Held, present.path()) == 1; }, 5000));

    // The profile names a folder that is not there while the first look is held.
    s.Host = gone;
    fs.Configure(s);
    ASSERT_TRUE(WaitUntil([&] { return count(&TDisk::Held, gone) == 1; }, 5000));
    release(gone);
    ASSERT_TRUE(WaitUntil([&] { return !fs.FTPIsConnected(); }, 5000));
    EXPECT_EQ(fs.FTPStateTag(), "D|");
    EXPECT_FALSE(fs.Connecting()); // a look is no connect: the file tab's tools go on

    // The first look answers late ("there"): dropped.
    release(present.path());
    ASSERT_TRUE(WaitUntil([&] { return count(&TDisk::Left, present.path()) == 1; }, 5000));
    // A folder last found missing is looked at again before the answer;
    // callers that come meanwhile join that look.
    QList<int> heard;
    fs.ConnectAsync([&](bool There) { heard << int(There); });
    fs.ConnectAsync([&](bool There) { heard << int(There); });
    EXPECT_TRUE(heard.isEmpty());
    ASSERT_TRUE(WaitUntil([&] { return heard.size() == 2; }, 5000));
    EXPECT_EQ(heard, (QList<int>{0, 0}));
    EXPECT_FALSE(fs.FTPIsConnected());
    EXPECT_EQ(count(&TDisk::Held, gone), 2);

    // The folder comes (a mount back): the next look finds it.
    ASSERT_TRUE(QDir().mkpath(gone));
    heard.clear();
    fs.ConnectAsync([&](bool There) { heard << int(There); });
    ASSERT_TRUE(WaitUntil([&] { return heard.size() == 1; }, 5000));
    EXPECT_EQ(heard, QList<int>{1});
    EXPECT_TRUE(fs.FTPIsConnected());
    EXPECT_EQ(fs.FTPStateTag(), "L|");
    std::lock_guard l(disk->Lock);
    EXPECT_TRUE(disk->OnWindow.isEmpty()) << disk->OnWindow.join(", ").toStdString();
}

// The window's connect runs on a worker: callers that come meanwhile join
// it (one login), each hears the outcome on the window's thread; settings
// applied meanwhile drop the connect on its way (its callers hear "not
// connected" at once) and its late session is never used.
TEST(FileServerConnect, AsyncConnectJoinsCallersAndDropsALateAnswer) {
    KV_REQUIRE_RIG("KV_FTP_PORT");
    TProgramDir dir;
    StatusNew(QString());
    TFileServer fs;
    auto gate = std::make_unique<TStallProxy>(RigEnv("KV_FTP_PORT").toInt(), true);
    TFileServerSettings s = RigSettings(fmPassive, "KV_FTP_PORT");
    const int direct = s.Port;
    s.Port = gate->Port;
    fs.Configure(s);
    QList<int> heard; // 1: connected, 0: not
    const auto ask = [&] { fs.ConnectAsync([&](bool Ok) { heard << int(Ok); }); };
    ask();
    ASSERT_TRUE(WaitUntil([&] { return gate->ClientAtGate(); }));
    EXPECT_TRUE(fs.Connecting());
    EXPECT_EQ(fs.FTPStateTag(), "D|");
    EXPECT_TRUE(StatusPanelText().contains(Tr("FTP-Connecting-Msg")));
    s.Port = direct;
    fs.Configure(s);
    EXPECT_EQ(heard, QList<int>{0});
    EXPECT_FALSE(fs.Connecting());
    gate->Open(); // the dropped connect's answer comes late: not taken
    const int before = fs.ConnectAttempts();

    heard.clear();
    ask();
    ask();
    ASSERT_TRUE(WaitUntil([&] { return heard.size() == 2; }));
    EXPECT_EQ(heard, (QList<int>{1, 1}));
    EXPECT_TRUE(fs.FTPIsConnected());
    EXPECT_EQ(fs.FTPStateTag(), "P|");
    EXPECT_EQ(fs.ConnectAttempts(), before + 1);
    // Standing: answered at once.
    ask();
    EXPECT_EQ(heard.size(), 3);
    gate.reset();
    QCoreApplication::processEvents();
    EXPECT_TRUE(fs.FTPIsConnected());
    EXPECT_EQ(fs.Settings().Port, direct);
}
