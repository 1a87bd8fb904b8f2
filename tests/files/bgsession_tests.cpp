/*
 * Checks the host key decisions of SFTP logins and the background sessions that run beside the
 * main one. The main TFileServer may ask through scripted dialogs and so can write a key to
 * sftp_known_hosts; a TBgSession takes its settings from BgSettings, reads the same stored keys
 * and must refuse where the main session would ask. The listing tests build folders through the
 * main session, look them up through the background one, then remove them again. Most servers are
 * found through rig variables, while the last test brings its own fake FTP server.
 */
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "files/bgsession.h"
#include "files/rootmapping.h"
#include "serverfixture.h"
#include "support/fakeftp.h"

#include <QFileInfo>
#include <QTemporaryDir>

// ---- SFTP host keys -----------------------------------------------------------

namespace {
// Builds a known-hosts line that pairs the rig server's address with a different key. A public key
// file holds "type base64 comment", so the first two words are enough, and the bracketed host with
// a port is the form OpenSSH uses for ports other than 22. An unreadable key file gives an empty
// string.
QString OtherKeyLine() {
    QFile f(RigEnv("KV_SFTP_OTHER_KEY") + ".pub");
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    const QStringList parts = QString::fromUtf8(f.readAll()).split(' ');
    return "[127.0.0.1]:" + RigEnv("KV_SFTP_PORT") + " " + parts.value(0) + " " + parts.value(1);
}
// Gets the expected fingerprint from ssh-keygen, independently of the code under test. Dropping
// the host from the known-hosts line leaves a public key; the tool prints "bits SHA256:... comment
// (type)", and the second word is the result.
QString Fingerprint() {
    QProcess p;
    p.start("ssh-keygen", {"-l", "-E", "sha256", "-f", "/dev/stdin"});
    p.write((RigEnv("KV_SFTP_KNOWN_HOST").section(' ', 1) + "\n").toUtf8());
    // Gives ssh-keygen its end of input; without it the tool could wait for more until the
    // timeout.
    p.closeWriteChannel();
    p.waitForFinished(5000);
    return QString::fromUtf8(p.readAllStandardOutput()).section(' ', 1, 1);
}
}

TEST(SftpHostKey, UnknownHostAskedNoThenYes) {
    KV_REQUIRE_RIG("KV_SFTP_PORT");
    TProgramDir dir;
    TScriptedDialogs dialogs;
    StatusNew(QString());
    TFileServer fs;
    fs.Configure(RigSettings(fmSFTP, "KV_SFTP_PORT"));
    ASSERT_FALSE(QFileInfo::exists(dir.File("sftp_known_hosts")));

    dialogs.Answers = {mrNo};
    fs.FTPDoConnect();
    EXPECT_FALSE(fs.SFTPIsReady());
    // Must be an ASSERT, since the next lines index the first question.
    ASSERT_EQ(dialogs.Questions.size(), 1);
    EXPECT_EQ(dialogs.Questions[0].Caption, Tr(QStringLiteral("SFTP-HostKey-Tit")));
    // The question in the program's language (first-cut texts show the keys).
    EXPECT_EQ(dialogs.Questions[0].Text, "SFTP-HostKey-New-Msg\n\nSFTP-HostKey-New-Qry");
    EXPECT_EQ(dialogs.Questions[0].Type, mtWarning);
    EXPECT_TRUE(StatusPanelText().startsWith("SFTP-HostKey-Spk SFTP-HostKey-New-Qry"));
    EXPECT_TRUE(dir.ReadText("sftp_known_hosts").isEmpty()); // created empty, nothing stored

    // A background session never asks and refuses the unknown host.
    TBgSession bg;
    EXPECT_FALSE(BgOpen(bg, fs.BgSettings()));
    EXPECT_EQ(dialogs.Questions.size(), 1);

    dialogs.Answers = {mrYes};
    fs.FTPDoConnect();
    EXPECT_TRUE(fs.SFTPIsReady());
    // The count runs on over the whole test: one question answered No, one answered Yes.
    EXPECT_EQ(dialogs.Questions.size(), 2);
    EXPECT_EQ(dir.ReadText("sftp_known_hosts").trimmed(), RigEnv("KV_SFTP_KNOWN_HOST"));

    // Ends the accepted session, so the next connect has to check the key again, this time against
    // the stored line.
    fs.FTPDisconnect();
    EXPECT_FALSE(fs.SFTPIsReady());
    fs.FTPDoConnect();
    EXPECT_TRUE(fs.SFTPIsReady());
    EXPECT_EQ(dialogs.Questions.size(), 2); // known now: no question
    ASSERT_TRUE(BgOpen(bg, fs.BgSettings()));
    BgClose(bg);
}

TEST(SftpHostKey, ChangedKeyWarnedWithFingerprintAndReplacedOnlyOnYes) {
    KV_REQUIRE_RIG("KV_SFTP_PORT");
    TProgramDir dir;
    TScriptedDialogs dialogs;
    // A comment and another host's entry, which must come through the key replacement byte for
    // byte.
    const QString other = "# my notes\nexample.org ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIFakeFakeFakeFakeFakeFakeFakeFakeFakeFake\n";
    const QString stale = OtherKeyLine() + "\n";
    // The stale key stands under the rig's own host and port, so the server counts as known with a
    // changed key, not as unknown.
    WriteKnownHosts(dir, other + stale);
    TFileServer fs;
    fs.Configure(RigSettings(fmSFTP, "KV_SFTP_PORT"));

    TBgSession bg;
    EXPECT_FALSE(BgOpen(bg, fs.BgSettings())); // background: refused, no question
    EXPECT_TRUE(dialogs.Questions.isEmpty());

    dialogs.Answers = {mrNo};
    fs.FTPDoConnect();
    EXPECT_FALSE(fs.SFTPIsReady());
    ASSERT_EQ(dialogs.Questions.size(), 1);
    EXPECT_EQ(dialogs.Questions[0].Text, "SFTP-HostKey-Chg-Qry"); // first-cut texts show the key
    EXPECT_EQ(dir.ReadText("sftp_known_hosts"), other + stale);

    dialogs.Answers = {mrYes};
    fs.FTPDoConnect();
    EXPECT_TRUE(fs.SFTPIsReady());
    // Only the stale line was exchanged; the lines before it keep their text and order.
    EXPECT_EQ(dir.ReadText("sftp_known_hosts"), other + RigEnv("KV_SFTP_KNOWN_HOST") + "\n");
    EXPECT_TRUE(BgOpen(bg, fs.BgSettings()));
    BgClose(bg);
}

TEST(SftpHostKey, FingerprintIsSha256OfTheKey) {
    KV_REQUIRE_RIG("KV_SFTP_PORT");
    TProgramDir dir;
    WriteKnownHosts(dir, OtherKeyLine() + "\n");
    QString seen;
    TSessionOptions o;
    o.Interactive = true;
    // Returning false refuses the key, so Connect must fail, but only after the fingerprint has
    // been captured.
    o.AskChanged = [&](const QString &, const QString &Fp) { seen = Fp; return false; };
    auto session = CreateFileSession(RigSettings(fmSFTP, "KV_SFTP_PORT"), o);
    EXPECT_FALSE(session->Connect());
    EXPECT_EQ(seen, Fingerprint());
    // Guards the comparison above: if ssh-keygen gave nothing and the callback never ran, two
    // empty strings would be equal.
    EXPECT_TRUE(seen.startsWith("SHA256:"));
}

TEST(SftpHostKey, UnreadableKnownHostsIsNeverRewritten) {
    KV_REQUIRE_RIG("KV_SFTP_PORT");
    TProgramDir dir;
    TScriptedDialogs dialogs;
    QDir().mkpath(dir.File("sftp_known_hosts")); // a folder where the file should be: unreadable
    TFileServer fs;
    fs.Configure(RigSettings(fmSFTP, "KV_SFTP_PORT"));
    dialogs.Answers = {mrYes};
    fs.FTPDoConnect();
    EXPECT_EQ(dialogs.Questions.size(), 1); // a check failure is asked too
    EXPECT_TRUE(fs.SFTPIsReady());
    // Yes lets this connection through although the key cannot be stored, and the folder is not
    // replaced by a file.
    EXPECT_TRUE(QFileInfo(dir.File("sftp_known_hosts")).isDir());
}

TEST(SftpHostKey, RefusedPasswordReleasesSession) {
    KV_REQUIRE_RIG("KV_SFTP_PORT");
    TProgramDir dir;
    // With the right key already stored, the password is the one thing left to refuse.
    WriteKnownHosts(dir, RigEnv("KV_SFTP_KNOWN_HOST") + "\n");
    TFileServerSettings s = RigSettings(fmSFTP, "KV_SFTP_PORT");
    s.Password = "wrong";
    TFileServer fs;
    fs.Configure(s);
    fs.FTPDoConnect();
    EXPECT_FALSE(fs.SFTPIsReady());
    EXPECT_EQ(fs.Session(), nullptr);
    EXPECT_EQ(CountLines(dir.ReadText("Kalvora.log"), "SFTPDoConnect"), 1);
}

// ---- background sessions ------------------------------------------------------

namespace {
// One server setup for the listing test. A null PortVar marks the local mode, which needs no rig;
// HomeIsRoot means the server shows the home folder as "/", so paths take no home prefix.
struct TBgCase {
    const char *Name;
    int Mode;
    const char *PortVar;
    bool HomeIsRoot;
};
const TBgCase BgCases[] = {
    {"Ftp", fmPassive, "KV_FTP_PORT", false},
    {"FtpActive", fmActive, "KV_FTP_PORT", false},
    {"Mlsd", fmPassive, "KV_MLSD_PORT", true},
    {"Ftps", fmPassive, "KV_FTPS_PORT", false},
    {"Sftp", fmSFTP, "KV_SFTP_PORT", false},
    {"Local", fmLocal, nullptr, false},
};
// GoogleTest finds this by argument lookup and prints the case's name instead of its raw bytes.
void PrintTo(const TBgCase &C, std::ostream *Os) { *Os << C.Name; }
class BgSessions : public ::testing::TestWithParam<TBgCase> {};
}

TEST_P(BgSessions, ListAndResolveInServerCase) {
    const TBgCase &c = GetParam();
    if (c.PortVar)
        KV_REQUIRE_RIG(c.PortVar);
    TProgramDir dir;
    TScriptedDialogs dialogs;
    QTemporaryDir localRoot;
    TFileServerSettings s;
    QString home;
    if (c.PortVar) {
        // Wrapping in QByteArray compares the text; two plain char pointers would compare
        // addresses.
        s = RigSettings(c.Mode, c.PortVar, QByteArray(c.PortVar) == "KV_FTPS_PORT");
        home = c.HomeIsRoot ? QString() : RigEnv("KV_FTP_HOME");
        WriteKnownHosts(dir, RigEnv("KV_SFTP_KNOWN_HOST") + "\n");
    } else {
        s.Mode = fmLocal;
        s.Host = localRoot.path();
        s.Roots = {{"/", "", localRoot.path() + "/"}};
    }
    const QString music = home + "/" + UniqueName(c.Name) + "-music/";
    // Set up the folders through the main session.
    TFileServer fs;
    fs.Configure(s);
    fs.FTPDoConnect();
    ASSERT_TRUE(fs.FTPIsConnected());
    ASSERT_TRUE(fs.FTPRemoteMkDir(music));
    ASSERT_TRUE(fs.FTPRemoteMkDir(music + "Rock"));
    ASSERT_TRUE(fs.FTPRemoteMkDir(music + "Rock/live"));
    ASSERT_TRUE(fs.FTPRemoteMkDir(music + "Rock/.hidden"));
    ASSERT_TRUE(WriteFile(dir.File("f.mp3"), "f"));
    ASSERT_TRUE(JobUpload(fs, dir.File("f.mp3"), music + "Rock/Song.mp3"));

    TFileServerSettings bs = fs.BgSettings();
    // Narrows the session to the music folder, which is what puts "/outside/x" below out of reach.
    // In local mode home is empty, so music starts with a slash and can be appended directly to
    // the temporary folder's path.
    bs.Roots = {{music, "M:\\", c.PortVar ? QString() : localRoot.path() + music}};
    TBgSession bg;
    ASSERT_TRUE(BgOpen(bg, bs));
    QStringList names;
    ASSERT_TRUE(BgListFiles(bg, music + "Rock", &names));
    EXPECT_EQ(names, QStringList({"Song.mp3"}));
    ASSERT_TRUE(BgList(bg, music + "Rock", &names, true));
    // Servers may list in any order.
    names.sort();
    if (c.Mode == fmSFTP || c.Mode == fmLocal || QByteArray(c.PortVar) == "KV_MLSD_PORT")
        EXPECT_EQ(names, QStringList({".hidden", "live"}));
    else
        EXPECT_EQ(names, QStringList({"live"})); // vsftpd's LIST leaves dot names out
    EXPECT_FALSE(BgList(bg, music + "missing", &names, false));
    // The names from the previous listing must not survive a failed one.
    EXPECT_TRUE(names.isEmpty());

    QString resolved;
    ASSERT_TRUE(BgResolvePath(bg, music + "rock/LIVE", resolved));
    EXPECT_EQ(resolved, music + "Rock/live");
    // Two levels were resolved below the root, "rock" and "LIVE", leaving two cache entries.
    EXPECT_EQ(bg.Cache.size(), 2);
    bg.ListDir = "/elsewhere"; // a second lookup must come from the cache alone
    // Both names are spelled in another case than before, so the cache must answer regardless of
    // the spelling first asked for.
    ASSERT_TRUE(BgResolvePath(bg, music + "ROCK/live", resolved));
    EXPECT_EQ(resolved, music + "Rock/live");
    EXPECT_EQ(bg.ListDir, "/elsewhere");
    EXPECT_FALSE(BgResolvePath(bg, music + "Rock/Song.mp3", resolved)); // a file is no folder
    EXPECT_FALSE(BgResolvePath(bg, "/outside/x", resolved));
    ASSERT_TRUE(BgResolvePath(bg, music, resolved));
    // The root itself resolves too, without its trailing slash.
    EXPECT_EQ(resolved, music.chopped(1));
    BgClose(bg);
    EXPECT_FALSE(bg.IsOpen());
    EXPECT_EQ(bg.Session, nullptr);

    EXPECT_TRUE(fs.FTPRemoteDelete(music + "Rock/Song.mp3"));
    // Children go before their parents because a folder must be empty to be removed; the empty
    // name is the music folder itself.
    for (const char *d : {"Rock/.hidden", "Rock/live", "Rock", ""})
        EXPECT_TRUE(fs.FTPRemoteRmDir(music + d)) << d;
}

INSTANTIATE_TEST_SUITE_P(AllModes, BgSessions, ::testing::ValuesIn(BgCases),
                         [](const ::testing::TestParamInfo<TBgCase> &i) { return std::string(i.param.Name); });

TEST(BgSessionsFtp, RefusedFolderGivesFalseWithoutLogLine) {
    KV_REQUIRE_RIG("KV_FTP_PORT");
    TProgramDir dir;
    TBgSession bg;
    ASSERT_TRUE(BgOpen(bg, RigSettings(fmPassive, "KV_FTP_PORT")));
    // Filled beforehand to show that a refused listing clears it.
    QStringList names{"stale"};
    EXPECT_FALSE(BgList(bg, "/nonexistent-folder", &names, false));
    EXPECT_TRUE(names.isEmpty());
    EXPECT_EQ(CountLines(dir.ReadText("Kalvora.log"), "BgList"), 0);
    BgClose(bg);
    TFileServerSettings bad = RigSettings(fmPassive, "KV_FTP_PORT");
    bad.Password = "wrong";
    EXPECT_FALSE(BgOpen(bg, bad));
    // A failed login is logged once, unlike the refused folder above; the same TBgSession is
    // reused after its close.
    EXPECT_EQ(CountLines(dir.ReadText("Kalvora.log"), "FTPBgOpen"), 1);
}

// A server whose listing holds a line that cannot be read (a month name in
// another language): that folder's listing cannot tell that a name the line
// holds is absent, and tells it of any other; a link counts as present.
TEST(BgSessionsFtp, AListingWithAnUnreadableLineCannotTellAbsenceOfTheNamesItHolds) {
    TProgramDir dir;
    TFakeFtp ftp({}, {}, {},
                 {{"/Music", "-rw-r--r-- 1 ftp ftp 3 Mar  1 10:00 a.mp3\r\n"
                             "-rw-r--r-- 1 ftp ftp 3 Mär  1 10:00 b.mp3\r\n"
                             "lrwxrwxrwx 1 ftp ftp 7 Mar  1 10:00 c.mp3 -> a.mp3\r\n"},
                  {"/Plain", "-rw-r--r-- 1 ftp ftp 3 Mar  1 10:00 a.mp3\r\n"}});
    TBgSession bg;
    ASSERT_TRUE(BgOpen(bg, ftp.Settings()));
    QStringList names;
    // The "Mär" line makes the result Partial, yet the readable lines around it are still
    // returned, the link under its own name without the target.
    EXPECT_EQ(BgListWhole(bg, "/Music", &names, false), TListing::Partial);
    EXPECT_EQ(names, QStringList({"a.mp3", "c.mp3"}));
    EXPECT_EQ(BgListWhole(bg, "/Plain", &names, false), TListing::Whole);
    EXPECT_EQ(BgNameTaken(bg, "/Music", "a.mp3"), TExists::Present);
    EXPECT_EQ(BgNameTaken(bg, "/Music", "C.MP3"), TExists::Present);
    EXPECT_EQ(BgNameTaken(bg, "/Music", "b.mp3"), TExists::CannotTell);
    // The unreadable line's text is searched without regard to case, as the listed names are.
    EXPECT_EQ(BgNameTaken(bg, "/Music", "B.MP3"), TExists::CannotTell);
    EXPECT_EQ(BgNameTaken(bg, "/Music", "new.mp3"), TExists::Absent);
    EXPECT_EQ(BgNameTaken(bg, "/Plain", "new.mp3"), TExists::Absent);
    BgClose(bg);
}
