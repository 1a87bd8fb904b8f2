// Automatic transfer mode: a session that works actively turns passive at the
// first active data connection that fails, whenever that happens, and stays
// passive. The test runs its own small FTP server whose active mode can be
// switched off while the session is open.

#include "core/log.h"
#include "core/texts/status.h"
#include "files/ftpsession.h"
#include "serverfixture.h"

#include <QProcess>
#include <QTemporaryDir>

namespace {

// pyftpdlib with a switch file next to the home folder: missing, active mode
// works; "refuse", PORT/EPRT are refused; "425", PORT/EPRT are accepted but
// the server never connects and the transfer command fails with 425 (what a
// server says when its connection to the client is blocked). Every PORT/EPRT
// and PASV/EPSV is written to a journal.
const char ServerScript[] = R"PY(
import os, sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

home, switch, journal = sys.argv[1], sys.argv[2], sys.argv[3]

def note(kind):
    with open(journal, "a") as f:
        f.write(kind + "\n")

class Handler(FTPHandler):
    fake_port = False

    def mode(self):
        try:
            with open(switch) as f:
                return f.read().strip()
        except OSError:
            return ""

    def active(self, base, line):
        note("ACTIVE")
        m = self.mode()
        if m == "refuse":
            self.respond("500 Active mode is off.")
            return
        if m == "425":
            self.fake_port = True
            self.respond("200 Active data connection established.")
            return
        self.fake_port = False
        return base(self, line)

    def ftp_PORT(self, line):
        return self.active(FTPHandler.ftp_PORT, line)

    def ftp_EPRT(self, line):
        return self.active(FTPHandler.ftp_EPRT, line)

    def ftp_PASV(self, line):
        note("PASSIVE")
        self.fake_port = False
        return FTPHandler.ftp_PASV(self, line)

    def ftp_EPSV(self, line):
        note("PASSIVE")
        self.fake_port = False
        return FTPHandler.ftp_EPSV(self, line)

    def blocked(self):
        if self.fake_port:
            self.fake_port = False
            self.respond("425 Can't open data connection.")
            return True
        return False

    def ftp_LIST(self, *a):
        return None if self.blocked() else FTPHandler.ftp_LIST(self, *a)

    def ftp_NLST(self, *a):
        return None if self.blocked() else FTPHandler.ftp_NLST(self, *a)

    def ftp_MLSD(self, *a):
        return None if self.blocked() else FTPHandler.ftp_MLSD(self, *a)

    def ftp_RETR(self, *a):
        return None if self.blocked() else FTPHandler.ftp_RETR(self, *a)

    def ftp_STOR(self, *a, **k):
        return None if self.blocked() else FTPHandler.ftp_STOR(self, *a, **k)

a = DummyAuthorizer()
a.add_user("kvauto", "Auto-Pass-1", home, perm="elradfmwMT")
Handler.authorizer = a
server = FTPServer(("127.0.0.1", 0), Handler)
print(server.socket.getsockname()[1], flush=True)
server.serve_forever()
)PY";

class TSwitchableFtpServer {
public:
    ~TSwitchableFtpServer() { Stop(); }

    bool Start(QString &Why) {
        const auto fail = [&Why](const QString &Text) {
            Why = Text;
            return false;
        };
        if (!FTmp.isValid() || !QDir().mkpath(Home()))
            return fail("no temp folder");
        if (!WriteFile(FTmp.filePath("server.py"), ServerScript))
            return fail("cannot write the server script");
        FProc.setProgram("/usr/bin/python3");
        FProc.setArguments({FTmp.filePath("server.py"), Home(), FTmp.filePath("switch"), FTmp.filePath("journal")});
        FProc.start();
        if (!FProc.waitForStarted(5000))
            return fail("python3 did not start");
        // The server prints its port once it listens.
        for (int i = 0; i < 100 && !FProc.canReadLine(); ++i)
            if (!FProc.waitForReadyRead(100) && FProc.state() == QProcess::NotRunning)
                break;
        FPort = FProc.readLine().trimmed().toInt();
        if (FPort <= 0)
            return fail("server did not start: " + QString::fromLocal8Bit(FProc.readAllStandardError()));
        return true;
    }
    void Stop() {
        if (FProc.state() == QProcess::NotRunning)
            return;
        FProc.kill();
        FProc.waitForFinished(5000);
    }
    int Port() const { return FPort; }
    QString Home() const { return FTmp.filePath("home"); }
    // "" lets active mode work again.
    void SetActive(const QByteArray &Mode) {
        if (Mode.isEmpty())
            QFile::remove(FTmp.filePath("switch"));
        else
            WriteFile(FTmp.filePath("switch"), Mode);
    }
    int Count(const QString &Kind) const {
        return CountLines(QString::fromLatin1(ReadFile(FTmp.filePath("journal"))), Kind);
    }

private:
    QTemporaryDir FTmp;
    QProcess FProc;
    int FPort = 0;
};

enum class TOp { List, Download };

struct TFallbackCase {
    const char *Name;
    const char *Switch;
    TOp Op;
};

void PrintTo(const TFallbackCase &C, std::ostream *Os) { *Os << C.Name; }

const TFallbackCase Cases[] = {
    {"ListPortRefused", "refuse", TOp::List},
    {"DownloadPortRefused", "refuse", TOp::Download},
    {"ListNoDataConnection", "425", TOp::List},
    {"DownloadNoDataConnection", "425", TOp::Download},
};

class FtpAutoFallback : public ::testing::TestWithParam<TFallbackCase> {};

QStringList Captions(const TListRows &Rows) {
    QStringList out;
    for (const TListRow &r : Rows)
        out << r.Caption;
    return out;
}

const char FallbackNote[] = "active data connection failed, using passive";

} // namespace

TEST_P(FtpAutoFallback, FirstFailedActiveTransferTurnsSessionPassiveForGood) {
    const TFallbackCase &c = GetParam();
    if (!QFile::exists("/usr/bin/python3"))
        GTEST_SKIP() << "no /usr/bin/python3 for the test's own FTP server";
    TSwitchableFtpServer server;
    QString why;
    ASSERT_TRUE(server.Start(why)) << why.toStdString();

    TProgramDir dir;
    LogVerbose = true; // the fall-back is an information line
    StatusNew(QString());
    ASSERT_TRUE(QDir().mkpath(server.Home() + "/folder"));
    const QByteArray song = RandomBytes(256 * 1024 + 3, 7);
    ASSERT_TRUE(WriteFile(server.Home() + "/folder/song.mp3", song));
    const QByteArray upload = RandomBytes(128 * 1024 + 1, 8);
    ASSERT_TRUE(WriteFile(dir.File("up.bin"), upload));

    TFileServerSettings s;
    s.Mode = fmAuto;
    s.Host = "127.0.0.1";
    s.Port = server.Port();
    s.User = "kvauto";
    s.Password = "Auto-Pass-1";
    s.FTPRoot = "/";
    s.FTPInitial = "/";
    TFileServer fs;
    fs.Configure(s);

    // Active works: the session connects and lists actively.
    fs.FTPDoConnect();
    ASSERT_TRUE(fs.FTPIsConnected()) << dir.ReadText("Kalvora.log").toStdString();
    EXPECT_EQ(fs.FTPStateTag(), "A|");
    TLoadDirResult r = fs.FTPLoadDir("/folder", TPanelKind::FTP, QString());
    EXPECT_TRUE(r.Ok);
    EXPECT_EQ(Captions(r.Rows), QStringList({"..", "song.mp3"}));
    EXPECT_EQ(fs.FTPStateTag(), "A|");
    EXPECT_EQ(fs.BgSettings().Mode, fmActive);
    EXPECT_GE(server.Count("ACTIVE"), 2); // the connect check and the listing
    EXPECT_EQ(server.Count("PASSIVE"), 0);

    // Active data connections stop working: the next transfer still succeeds.
    server.SetActive(c.Switch);
    switch (c.Op) {
    case TOp::List:
        r = fs.FTPLoadDir("/folder", TPanelKind::FTP, QString());
        EXPECT_TRUE(r.Ok);
        EXPECT_EQ(r.Dir, "/folder");
        EXPECT_EQ(Captions(r.Rows), QStringList({"..", "song.mp3"}));
        break;
    case TOp::Download:
        ASSERT_TRUE(fs.FTPLoadFile("/folder/song.mp3", dir.File("down.bin")))
            << dir.ReadText("Kalvora.log").toStdString();
        EXPECT_EQ(ReadFile(dir.File("down.bin")), song);
        break;
    }
    const QString log = dir.ReadText("Kalvora.log");
    EXPECT_EQ(fs.FTPStateTag(), "P|");
    EXPECT_EQ(fs.BgSettings().Mode, fmPassive);
    EXPECT_TRUE(fs.FTPIsConnected());
    EXPECT_EQ(CountLines(log, FallbackNote), 1) << log.toStdString();
    EXPECT_EQ(CountLines(log, "[ERROR]"), 0) << log.toStdString();
    EXPECT_TRUE(StatusPanelText().isEmpty()) << StatusPanelText().toStdString();
    EXPECT_GE(server.Count("PASSIVE"), 1);

    // Later operations go passive at once, also once active would work again.
    const int activeAfter = server.Count("ACTIVE");
    const int passiveAfter = server.Count("PASSIVE");
    for (const QByteArray &sw : {QByteArray(c.Switch), QByteArray()}) {
        server.SetActive(sw);
        r = fs.FTPLoadDir("/folder", TPanelKind::FTP, QString());
        EXPECT_TRUE(r.Ok);
        EXPECT_TRUE(Captions(r.Rows).contains("song.mp3"));
        ASSERT_TRUE(fs.FTPLoadFile("/folder/song.mp3", dir.File("again.bin")));
        EXPECT_EQ(ReadFile(dir.File("again.bin")), song);
        // A new name each time: an upload never replaces a file unasked.
        const QString name = "/folder/again" + QString::fromLatin1(sw) + ".bin";
        ASSERT_TRUE(JobUpload(fs, dir.File("up.bin"), name));
        EXPECT_EQ(ReadFile(server.Home() + name), upload);
        EXPECT_EQ(fs.FTPStateTag(), "P|");
    }
    EXPECT_EQ(server.Count("ACTIVE"), activeAfter);
    // Each round: the listing, the download, and the upload with the listing
    // of its folder before and after the bytes (the write routine's check)
    // and once more when it stands (the file as the writer now knows it).
    EXPECT_EQ(server.Count("PASSIVE"), passiveAfter + 12);
    EXPECT_EQ(CountLines(dir.ReadText("Kalvora.log"), FallbackNote), 1);
    EXPECT_EQ(CountLines(dir.ReadText("Kalvora.log"), "[ERROR]"), 0);

    fs.FTPDisconnect();
    server.Stop();
}

INSTANTIATE_TEST_SUITE_P(Modes, FtpAutoFallback, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<TFallbackCase> &I) { return std::string(I.param.Name); });
