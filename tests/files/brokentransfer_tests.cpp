// A download that breaks off part-way, or is given up part-way, never
// touches the local file it was to replace: in every session mode the old
// file stays byte for byte, and no partial file is left beside it.

#include "core/log.h"
#include "serverfixture.h"
#include "support/pyftpserver.h"

#include <QTemporaryDir>
#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// Short and fixed, while the downloads are random data of 1 MiB or more, so even a partly
// overwritten file shows in the comparison.
const QByteArray OldLocal = "the old local file\r\n";

// Data as a file on the rig's server disk, readable by the server's user.
bool PutOnServer(const QString &Path, const QByteArray &Data) {
    return WriteFile(Path, Data) &&
           QFile::setPermissions(Path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                           QFileDevice::ReadOther);
}

// The local file a download is to replace, in Dir, with the old content.
QString OldLocalIn(const QTemporaryDir &Dir) {
    // An empty result means the file could not be written; callers assert on that before they
    // download.
    const QString local = Dir.filePath("song.mp3");
    return WriteFile(local, OldLocal) ? local : QString();
}

// What a folder holds: the old file and nothing else.
QStringList FolderNames(const QString &Dir) {
    // Hidden and system entries are included so that a leftover temporary file with a dot name, or
    // a dangling link, would show up as well.
    return QDir(Dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// pyftpdlib whose reads of "*.cut" files fail after 64 KiB: the server stops
// sending in the middle of the data and says 426.
const char CutFtpScript[] = R"PY(
import sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

class Cut:
    def __init__(self, f):
        self.f, self.n, self.name, self.closed = f, 0, f.name, False
    def read(self, size=-1):
        if self.n >= 65536:
            raise OSError("disk gone")
        data = self.f.read(min(size if size > 0 else 65536, 65536 - self.n))
        self.n += len(data)
        return data
    def close(self):
        self.closed = True
        self.f.close()

class FS(AbstractedFS):
    def open(self, filename, mode):
        f = AbstractedFS.open(self, filename, mode)
        return Cut(f) if "r" in mode and filename.endswith(".cut") else f

class Handler(FTPHandler):
    use_sendfile = False
    abstracted_fs = FS

a = DummyAuthorizer()
a.add_user("kvcut", "Cut-Pass-1", sys.argv[1], perm="elradfmwMT")
Handler.authorizer = a
server = FTPServer(("127.0.0.1", 0), Handler)
print(server.socket.getsockname()[1], flush=True)
server.serve_forever()
)PY";

// Runs the script above, which takes the served folder as its first argument, binds port 0 so the
// system picks a free port, and prints that port before serving. Sendfile is switched off there so
// that file data passes through Cut.read, where the failure is raised.
class TCutFtpServer {
public:
    bool Start(QString &Why) { return FServer.Start(Why); }
    int Port() const { return FServer.Port(); }
    QString Home() const { return FServer.Home(); }

private:
    TPyFtpServer FServer{CutFtpScript};
};

// A loopback relay in front of a server that drops the connection once it
// has passed on Budget bytes from the server after being armed.
class TCuttingRelay {
public:
    // Listens on a port chosen by the system: sin_port stays 0 for the bind, and getsockname then
    // overwrites the address with the real one. If any step fails, Port() stays 0 and no thread
    // starts, which the test checks before using the relay.
    explicit TCuttingRelay(int TargetPort) : FTarget(TargetPort) {
        FListen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(FListen, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(FListen, 4) != 0 ||
            ::getsockname(FListen, reinterpret_cast<sockaddr *>(&a), &len) != 0)
            return;
        FPort = ntohs(a.sin_port);
        FThread = std::thread([this] { Run(); });
    }
    // The order matters: the thread polls FListen until it sees FStop, so the socket may be closed
    // only after the join. The 50 ms poll timeouts keep that wait short.
    ~TCuttingRelay() {
        FStop = true;
        if (FThread.joinable())
            FThread.join();
        ::close(FListen);
    }
    int Port() const { return FPort; }
    // Counts from this call on; bytes relayed earlier cost nothing. Arming after the login
    // therefore keeps the key exchange out of the budget.
    void Arm(qint64 Budget) { FBudget = Budget; }
    bool Cut() const { return FCut; }

private:
    // Serves one connection at a time on the relay's own thread; a further client waits in the
    // listen backlog until the current one ends.
    void Run() {
        pollfd lp{FListen, POLLIN, 0};
        while (!FStop) {
            if (::poll(&lp, 1, 50) <= 0)
                continue;
            const int client = ::accept(FListen, nullptr, nullptr);
            if (client < 0)
                continue;
            const int server = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a.sin_port = htons(quint16(FTarget));
            // If the server cannot be reached, the client is simply closed again.
            if (::connect(server, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0)
                Relay(client, server);
            ::close(server);
            ::close(client);
        }
    }
    // Copies bytes both ways until either side closes, an error occurs, the budget runs out or the
    // relay stops. Returning is what drops the connection, since Run then closes both sockets.
    void Relay(int Client, int Server) {
        char buf[16384];
        pollfd p[2] = {{Client, POLLIN, 0}, {Server, POLLIN, 0}};
        while (!FStop) {
            if (::poll(p, 2, 50) <= 0)
                continue;
            for (int i = 0; i < 2; ++i) {
                // Hang-ups and errors go on to the read as well, which then returns 0 or less and
                // ends the relay; skipping them would make the loop spin.
                if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                ssize_t n = ::read(p[i].fd, buf, sizeof buf);
                if (n <= 0)
                    return;
                // Index 1 is the server, so only data on its way to the client counts; a negative
                // budget means not armed.
                if (i == 1 && FBudget.load() >= 0) {
                    const qint64 left = FBudget.load();
                    // With a budget of 524288 and full reads of 16384, 31 reads leave 16384; the
                    // 32nd meets n >= left, is passed on up to the budget, and the connection is
                    // cut. A read larger than the rest is passed on only in part.
                    if (n >= left) {
                        if (left > 0 && ::write(Client, buf, size_t(left)) < 0)
                            return;
                        // Set before Run closes the sockets, so a client that has noticed the drop
                        // finds Cut() already true.
                        FCut = true;
                        return; // the connection drops in the middle of the data
                    }
                    FBudget -= n;
                }
                // 1 - i picks the opposite side. A short write ends the relay too, as going on
                // would leave a hole in the stream.
                if (::write(p[1 - i].fd, buf, size_t(n)) != n)
                    return;
            }
        }
    }
    int FTarget;
    int FListen = -1;
    int FPort = 0;
    std::atomic<bool> FStop{false};
    std::atomic<bool> FCut{false};
    // Atomic because the test's thread arms it while the relay thread reads and lowers it; -1 lets
    // everything through.
    std::atomic<qint64> FBudget{-1};
    // Declared last, so the flags and the budget are initialised before the thread can exist.
    std::thread FThread;
};

} // namespace

TEST(BrokenDownload, FtpServerStopsSendingOldFileStays) {
    ASSERT_TRUE(QFile::exists("/usr/bin/python3")) << "the test's own FTP server needs /usr/bin/python3";
    TCutFtpServer server;
    QString why;
    ASSERT_TRUE(server.Start(why)) << why.toStdString();
    TProgramDir dir;
    const QByteArray big = RandomBytes(1024 * 1024, 3);
    // Both files hold the same data; the ".cut" ending alone makes the server fail, after 65536 of
    // 1048576 bytes.
    ASSERT_TRUE(WriteFile(server.Home() + "/song.cut", big));
    ASSERT_TRUE(WriteFile(server.Home() + "/whole.mp3", big));
    QTemporaryDir target;
    const QString local = target.filePath("song.mp3");
    ASSERT_TRUE(WriteFile(local, OldLocal));

    TFileServerSettings s;
    s.Mode = fmPassive;
    s.Host = "127.0.0.1";
    s.Port = server.Port();
    s.User = "kvcut";
    s.Password = "Cut-Pass-1";
    s.FTPRoot = "/";
    s.FTPInitial = "/";
    s.Probe = [](const QString &, int, int) { return true; };
    TFileServer fs;
    fs.Configure(s);
    fs.FTPDoConnect();
    ASSERT_TRUE(fs.FTPIsConnected()) << dir.ReadText("Kalvora.log").toStdString();

    EXPECT_FALSE(fs.FTPLoadFile("/song.cut", local));
    EXPECT_EQ(ReadFile(local), OldLocal);
    EXPECT_EQ(FolderNames(target.path()), QStringList{"song.mp3"});
    // A whole transfer replaces the file.
    EXPECT_TRUE(fs.FTPLoadFile("/whole.mp3", local)) << dir.ReadText("Kalvora.log").toStdString();
    EXPECT_EQ(ReadFile(local), big);
    EXPECT_EQ(FolderNames(target.path()), QStringList{"song.mp3"});
}

TEST(BrokenDownload, SftpConnectionDropsOldFileStays) {
    KV_REQUIRE_RIG("KV_SFTP_PORT");
    TProgramDir dir;
    TCuttingRelay relay(RigEnv("KV_SFTP_PORT").toInt());
    ASSERT_GT(relay.Port(), 0);
    const QString key = RigEnv("KV_SFTP_KNOWN_HOST").section(' ', 1);
    // The client sees the relay's port, not the server's, so the server's real key is stored under
    // that port. Otherwise the host would be unknown and the login could not go through unasked.
    WriteKnownHosts(dir, QString("[127.0.0.1]:%1 %2\n").arg(relay.Port()).arg(key));
    const QString name = UniqueName("cut") + ".bin";
    const QString onServer = RigEnv("KV_FTP_HOME") + "/" + name;
    const QByteArray big = RandomBytes(4 * 1024 * 1024, 4);
    ASSERT_TRUE(PutOnServer(onServer, big));
    QTemporaryDir target;
    const QString local = OldLocalIn(target);
    ASSERT_FALSE(local.isEmpty());

    TFileServerSettings s = RigSettings(fmSFTP, "KV_SFTP_PORT");
    s.Port = relay.Port();
    s.Probe = [](const QString &, int, int) { return true; };
    TFileServer fs;
    fs.Configure(s);
    fs.FTPDoConnect();
    ASSERT_TRUE(fs.SFTPIsReady()) << dir.ReadText("Kalvora.log").toStdString();
    // An eighth of the 4 MiB file, so the cut falls well inside the data.
    relay.Arm(512 * 1024);
    EXPECT_FALSE(fs.FTPLoadFile(onServer, local));
    // Shows that the download failed because of the cut and not for some other reason before it.
    EXPECT_TRUE(relay.Cut());
    EXPECT_EQ(ReadFile(local), OldLocal);
    EXPECT_EQ(FolderNames(target.path()), QStringList{"song.mp3"});
    QFile::remove(onServer);
}

// A download given up part-way (a worker that has waited long enough for a
// server sending slowly) ends there in every remote mode, between two pieces
// of the file: the old local file stays, and the session fetches the next
// file whole.
TEST(BrokenDownload, GivenUpPartWayOldFileStaysAndTheSessionGoesOn) {
    struct TCase {
        const char *Name;
        int Mode;
        const char *PortVar;
    } cases[] = {{"FtpPassive", fmPassive, "KV_FTP_PORT"}, {"Sftp", fmSFTP, "KV_SFTP_PORT"}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        KV_REQUIRE_RIG(c.PortVar);
        TProgramDir dir;
        WriteKnownHosts(dir, RigEnv("KV_SFTP_KNOWN_HOST") + "\n");
        const QString onServer = RigEnv("KV_FTP_HOME") + "/" + UniqueName("given-up") + "-" + c.Name + ".bin";
        const QByteArray big = RandomBytes(4 * 1024 * 1024, 6);
        ASSERT_TRUE(PutOnServer(onServer, big));
        QTemporaryDir target;
        const QString local = OldLocalIn(target);
        ASSERT_FALSE(local.isEmpty());

        // Given up as soon as the first bytes came.
        struct TSeen : ITransferObserver {
            qint64 Bytes = 0;
            void WorkBegin(TWorkMode, qint64) override {}
            // Count is taken as the running total, so it is assigned, not added.
            void Work(TWorkMode, qint64 Count) override { Bytes = Count; }
            void WorkEnd(TWorkMode) override {}
        } seen;
        bool giveUp = true;
        TFileServerSettings s = RigSettings(c.Mode, c.PortVar);
        // Stays false until the first bytes have arrived, so connecting is not cancelled. It
        // refers to giveUp and seen by reference; both are declared before the session and so
        // outlive it.
        s.Cancelled = [&] { return giveUp && seen.Bytes > 0; };
        auto session = CreateFileSession(s, TSessionOptions{});
        ASSERT_TRUE(session->Connect()) << session->LastError().toStdString();
        EXPECT_FALSE(session->Download(onServer, local, &seen));
        EXPECT_GT(seen.Bytes, 0);
        // Together with the check above, this proves the transfer had begun and stopped before its
        // end.
        EXPECT_LT(seen.Bytes, big.size());
        EXPECT_EQ(ReadFile(local), OldLocal);
        EXPECT_EQ(FolderNames(target.path()), QStringList{"song.mp3"});

        // seen.Bytes is still above zero, so this flag alone lets the same session go on.
        giveUp = false;
        EXPECT_TRUE(session->Download(onServer, local, nullptr)) << session->LastError().toStdString();
        EXPECT_EQ(ReadFile(local), big);
        QFile::remove(onServer);
    }
}

TEST(BrokenDownload, LocalCopyBreaksOffOldFileStays) {
    TProgramDir dir;
    QTemporaryDir root;
    const QByteArray big = RandomBytes(1024 * 1024, 5);
    ASSERT_TRUE(WriteFile(root.filePath("song.mp3"), big));
    QTemporaryDir target;
    const QString local = target.filePath("song.mp3");
    ASSERT_TRUE(WriteFile(local, OldLocal));
    TFileServerSettings s;
    s.Mode = fmLocal;
    s.Host = root.path();
    // Maps the server's "/" to the temporary folder, so "/song.mp3" is the big file written above.
    s.Roots = {{"/", "E:\\", root.path() + "/"}};
    TFileServer fs;
    fs.Configure(s);
    fs.FTPDoConnect();
    ASSERT_TRUE(fs.FTPIsConnected());

    // The disk refuses more than 64 KiB per file: the copy breaks off.
    bool ok = true;
    {
        rlimit old{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
        // By default SIGXFSZ kills the process when a write passes the limit; ignored, the write
        // fails with EFBIG and the copy can report it.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old;
        // Only the soft limit is lowered. The hard limit stays, so the old value can be set again
        // without privileges.
        small.rlim_cur = 64 * 1024;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        // The result is kept and checked after the block, because the limit holds for the whole
        // process and would also hit files written by anything else meanwhile.
        ok = fs.FTPLoadFile("/song.mp3", local);
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
    }
    EXPECT_FALSE(ok);
    EXPECT_EQ(ReadFile(local), OldLocal);
    EXPECT_EQ(FolderNames(target.path()), QStringList{"song.mp3"});
    // The same call succeeds once the limit is lifted, so the limit was what broke the first copy.
    EXPECT_TRUE(fs.FTPLoadFile("/song.mp3", local));
    EXPECT_EQ(ReadFile(local), big);
}
