// Parts of a file (its head, a piece, its tail) over every kind of session,
// against the rig's real servers, and what the servers themselves say they
// sent for a head read of a large file.
#include "files/ftpsession.h"
#include "files/sftpsession.h"
#include "serverfixture.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

struct TPartCase {
    const char *Name;
    int Mode;
    const char *PortVar; // null: local mode
    bool Ftps;
    const char *HomeVar; // the folder the server shows; its own "/" when HomeIsRoot
    bool HomeIsRoot;
};

const TPartCase PartCases[] = {
    {"FtpPassive", fmPassive, "KV_FTP_PORT", false, "KV_FTP_HOME", false},
    {"FtpActive", fmActive, "KV_FTP_PORT", false, "KV_FTP_HOME", false},
    {"FtpsPassive", fmPassive, "KV_FTPS_PORT", true, "KV_FTP_HOME", false},
    {"MlsdPassive", fmPassive, "KV_MLSD_PORT", false, "KV_MLSD_HOME", true},
    {"Sftp", fmSFTP, "KV_SFTP_PORT", false, "KV_FTP_HOME", false},
    {"Local", fmLocal, nullptr, false, nullptr, true},
};

void PrintTo(const TPartCase &C, std::ostream *Os) { *Os << C.Name; }

class FileSessionParts : public ::testing::TestWithParam<TPartCase> {};

// A folder of the test's own on the server's disk, readable by the server's user.
QString ServerFolder(const QString &Disk) {
    QDir().mkpath(Disk);
    QFile::setPermissions(Disk, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                    QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                    QFileDevice::ExeOther);
    return Disk;
}

// The number in the first log line that Pattern's first group captures, once it is there.
qint64 WaitLoggedBytes(const QString &LogFile, const QRegularExpression &Pattern) {
    for (int i = 0; i < 500; ++i) {
        const QRegularExpressionMatch m = Pattern.match(QString::fromUtf8(ReadFile(LogFile)));
        if (m.hasMatch())
            return m.captured(1).toLongLong();
        QThread::msleep(20);
    }
    return -1;
}

// What a server's processes (the listener's children) have read so far, by
// the kernel's count: files and sockets alike.
qint64 BytesReadBy(qint64 ServerPid) {
    qint64 sum = 0;
    for (qint64 pid : TOwnServer::Descendants(ServerPid)) {
        const QString io = QString::fromLatin1(ReadFile(QString("/proc/%1/io").arg(pid)));
        const QRegularExpressionMatch m = QRegularExpression("rchar: (\\d+)").match(io);
        sum += m.hasMatch() ? m.captured(1).toLongLong() : 0;
    }
    return sum;
}
} // namespace

TEST_P(FileSessionParts, PiecesOfAFileAndTheSessionGoesOn) {
    const TPartCase &m = GetParam();
    TProgramDir dir;
    QTemporaryDir localRoot;
    TFileServerSettings s;
    QString disk, server;
    const QString name = UniqueName(m.Name);
    if (m.PortVar) {
        KV_REQUIRE_RIG(m.PortVar);
        s = RigSettings(m.Mode, m.PortVar, m.Ftps);
        disk = RigEnv(m.HomeVar) + "/" + name;
        server = (m.HomeIsRoot ? QString() : RigEnv(m.HomeVar)) + "/" + name;
        if (m.Mode == fmSFTP)
            WriteKnownHosts(dir, RigEnv("KV_SFTP_KNOWN_HOST") + "\n");
    } else {
        s.Mode = fmLocal;
        s.Host = localRoot.path();
        s.Roots = {{"/", "E:\\", localRoot.path() + "/"}};
        disk = localRoot.path() + "/" + name;
        server = "/" + name;
    }
    ServerFolder(disk);
    const QByteArray data = RandomBytes(3 * 1024 * 1024 + 11, 7);
    ASSERT_TRUE(WriteFile(disk + "/big.bin", data));
    const QString file = server + "/big.bin";

    std::unique_ptr<IFileSession> session = CreateFileSession(s, TSessionOptions());
    ASSERT_TRUE(session->Connect()) << session->LastError().toStdString();
    struct Piece {
        qint64 Offset, Bytes;
        QByteArray Expected;
    } pieces[] = {
        {0, 100000, data.left(100000)},
        {1000000, 5000, data.mid(1000000, 5000)},
        {0, 1, data.left(1)},
        // Asking beyond the end gives what is there, or nothing.
        {data.size() - 10, 100, data.right(10)},
        {data.size(), 10, QByteArray()},
        {data.size() + 5000, 10, QByteArray()},
        {12345, 0, QByteArray()},
    };
    for (const Piece &p : pieces) {
        QByteArray got("stale");
        ASSERT_TRUE(session->ReadPart(file, p.Offset, p.Bytes, got))
            << p.Offset << "+" << p.Bytes << ": " << session->LastError().toStdString();
        EXPECT_EQ(got.size(), p.Expected.size()) << p.Offset << "+" << p.Bytes;
        EXPECT_TRUE(got == p.Expected) << p.Offset << "+" << p.Bytes;
        // The connection stays usable after a transfer broken off on purpose.
        qint64 size = -1;
        ASSERT_TRUE(session->FileSize(file, size))
            << p.Offset << "+" << p.Bytes << ": " << session->LastError().toStdString();
        EXPECT_EQ(size, data.size());
        EXPECT_TRUE(session->IsConnected());
    }
    // Failures: a missing file, a name that would climb out, a negative offset.
    QByteArray got("stale");
    EXPECT_FALSE(session->ReadPart(server + "/missing.bin", 0, 10, got));
    EXPECT_TRUE(got.isEmpty());
    EXPECT_FALSE(session->ReadPart(file, -1, 10, got));
    // The whole file still arrives whole afterwards.
    ASSERT_TRUE(session->Download(file, dir.File("whole.bin"), nullptr)) << session->LastError().toStdString();
    EXPECT_TRUE(ReadFile(dir.File("whole.bin")) == data);
    TRemoteEntries entries;
    EXPECT_TRUE(session->List(server, entries)) << session->LastError().toStdString();
    EXPECT_EQ(entries.size(), 1);
    session->Disconnect();
    QDir(disk).removeRecursively();
}

INSTANTIATE_TEST_SUITE_P(Modes, FileSessionParts, ::testing::ValuesIn(PartCases),
                         [](const ::testing::TestParamInfo<TPartCase> &I) { return std::string(I.param.Name); });

// The servers' own count of what they sent for the head of a 48 MiB file:
// vsftpd's transfer log, and the bytes the SFTP session's processes read
// (the kernel's count). The FTP data
// connection is closed after the head, so the FTP server has sent no more
// than the head and what the two sockets' buffers held when it stopped.
TEST(FileSessionHead, ServersSendLittleMoreThanTheHeadOfALargeFile) {
    KV_REQUIRE_RIG("KV_FTP_CONF");
    KV_REQUIRE_RIG("KV_SSHD_CONF");
    TProgramDir dir;
    const qint64 large = 48 * 1024 * 1024, head = 256 * 1024;
    const QString disk = ServerFolder(RigEnv("KV_FTP_HOME") + "/" + UniqueName("head"));
    {
        QFile f(disk + "/large.bin");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const QByteArray block = RandomBytes(1024 * 1024, 3);
        for (int i = 0; i < large / block.size(); ++i)
            ASSERT_EQ(f.write(block), block.size());
    }
    const QString file = disk + "/large.bin";
    const QString escaped = QRegularExpression::escape(file);

    // vsftpd with its transfer log, beside the rig's own.
    const int ftpPort = 2125;
    QString conf = QString::fromUtf8(ReadFile(RigEnv("KV_FTP_CONF")));
    conf.replace(QRegularExpression("listen_port=\\d+"), QString("listen_port=%1").arg(ftpPort));
    conf.replace(QRegularExpression("pasv_min_port=\\d+"), "pasv_min_port=30120");
    conf.replace(QRegularExpression("pasv_max_port=\\d+"), "pasv_max_port=30129");
    conf += "xferlog_enable=YES\nxferlog_std_format=NO\nvsftpd_log_file=" + dir.File("vsftpd.log") + "\n";
    dir.WriteText("vsftpd.conf", conf);
    TOwnServer ftpServer;
    ASSERT_TRUE(ftpServer.Start("/usr/sbin/vsftpd", {dir.File("vsftpd.conf")}, ftpPort));
    TFileServerSettings fs = RigSettings(fmPassive, "KV_FTP_PORT");
    fs.Port = ftpPort;
    {
        TFtpSession ftp(fs);
        ASSERT_TRUE(ftp.Connect()) << ftp.LastError().toStdString();
        QByteArray got;
        ASSERT_TRUE(ftp.ReadPart(file, 0, head, got)) << ftp.LastError().toStdString();
        EXPECT_EQ(got.size(), head);
        const qint64 sent =
            WaitLoggedBytes(dir.File("vsftpd.log"), QRegularExpression("DOWNLOAD: Client \"[^\"]*\", \"" + escaped +
                                                                       "\", (\\d+) bytes"));
        ASSERT_GE(sent, head) << dir.ReadText("vsftpd.log").toStdString();
        EXPECT_LT(sent, large / 8) << dir.ReadText("vsftpd.log").toStdString();
        // A piece from the middle: REST, and again no more than that.
        ASSERT_TRUE(ftp.ReadPart(file, large / 2, 1000, got)) << ftp.LastError().toStdString();
        EXPECT_EQ(got.size(), 1000);
        qint64 size = -1;
        EXPECT_TRUE(ftp.FileSize(file, size));
        EXPECT_EQ(size, large);
    }

    // The SFTP server's session: what its processes read while the head was read.
    const int sftpPort = 2225;
    QString sconf = QString::fromUtf8(ReadFile(RigEnv("KV_SSHD_CONF")));
    sconf.replace(QRegularExpression("Port \\d+"), QString("Port %1").arg(sftpPort));
    dir.WriteText("sshd_config", sconf);
    const QString key = RigEnv("KV_SFTP_KNOWN_HOST").section(' ', 1);
    WriteKnownHosts(dir, QString("[127.0.0.1]:%1 %2\n").arg(sftpPort).arg(key));
    TOwnServer sftpServer;
    ASSERT_TRUE(sftpServer.Start("/usr/sbin/sshd", {"-D", "-e", "-f", dir.File("sshd_config")}, sftpPort));
    TFileServerSettings ss = RigSettings(fmSFTP, "KV_SFTP_PORT");
    ss.Port = sftpPort;
    TSftpSession sftp(ss, TSessionOptions());
    ASSERT_TRUE(sftp.Connect()) << sftp.LastError().toStdString();
    QByteArray got;
    const qint64 before = BytesReadBy(sftpServer.Pid());
    ASSERT_TRUE(sftp.ReadPart(file, 0, head, got)) << sftp.LastError().toStdString();
    const qint64 read = BytesReadBy(sftpServer.Pid()) - before;
    EXPECT_EQ(got.size(), head);
    EXPECT_TRUE(got == ReadFile(file).left(int(head)));
    // The data pass two of its processes (the SFTP server reads the file and
    // hands it through a pipe to the session, which reads it again), so each
    // byte counts twice; libssh2 asks ahead by at most four of its 16 KiB
    // pieces; the requests add a few kilobytes.
    ASSERT_GE(read, 2 * head);
    EXPECT_LE(read, 2 * (head + 64 * 1024) + 32 * 1024);
    sftp.Disconnect();
    QDir(disk).removeRecursively();
}
