// Connecting, reconnecting and disconnecting against the test server, and
// the rule that switches the client library.
#include "core/db/dbclientlib.h"
#include "core/db/hostprobe.h"
#include "core/log.h"
#include "dbtestutil.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QThread>
#include <QThreadPool>
#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

class DbConnection : public ::testing::Test {
protected:
    void SetUp() override {
        HostFailCacheClear();
        LogVerbose = true;
    }
    void TearDown() override { HostFailCacheClear(); }
    int Lines(const QString &Part) const { return CountLogLines(Dir, Part); }
    TProgramDir Dir;
};

TEST_F(DbConnection, ConnectsWithUtf8mb4AndTestQuery) {
    KV_REQUIRE_RIG("KV_MYSQL_HOST");
    EXPECT_EQ(SQLRender(DBTestQuery()), QStringLiteral("SELECT max(`track_id`) AS ANZAHL FROM `tracks2`"));
    TDBConnection c;
    ASSERT_TRUE(RigConnect(c));
    EXPECT_EQ(Lines(QStringLiteral("[INFO ] KvxShared.DBConnect: OK | 127.0.0.1")), 1);
    EXPECT_EQ(Lines(QStringLiteral("[ERROR]")), 0);
    EXPECT_EQ(c.Param(QStringLiteral("CharacterSet")), QStringLiteral("utf8mb4"));
    EXPECT_EQ(RigColumn(c, TSQLText("SELECT @@character_set_connection")).value(0).toString(),
              QStringLiteral("utf8mb4"));
    const QString emoji = QString::fromUtf8("\xF0\x9F\x8E\xB8");
    EXPECT_EQ(RigColumn(c, TSQLText("SELECT CAST(") + SQLValue(emoji, ftString) + " AS CHAR(100))").value(0).toString(), emoji);

    // Open: no reconnect, no log line.
    const int before = Lines(QStringLiteral("KvxShared"));
    EXPECT_TRUE(DBEnsureConnected(c));
    EXPECT_EQ(Lines(QStringLiteral("KvxShared")), before);

    // Disconnect forgets the server: no reconnect afterwards.
    DBDisconnect(c);
    EXPECT_FALSE(c.IsOpen());
    EXPECT_TRUE(c.Param(QStringLiteral("Server")).isEmpty());
    EXPECT_TRUE(c.Param(QStringLiteral("Password")).isEmpty());
    EXPECT_FALSE(DBEnsureConnected(c));
    EXPECT_EQ(Lines(QStringLiteral("KvxShared")), before);
}

TEST_F(DbConnection, WrongPasswordLogsOneErrorAndKeepsTheLibrary) {
    KV_REQUIRE_RIG("KV_MYSQL_HOST");
    // Every library present: a wrong password must still not switch.
    for (const QString &lib : MySQLClientLibs())
        Dir.WriteText(lib, QStringLiteral("x"));
    TDBConnection c;
    EXPECT_FALSE(DBConnect(c, RigEnv("KV_MYSQL_HOST"), RigEnv("KV_MYSQL_PORT"), RigEnv("KV_MYSQL_DB"),
                           RigEnv("KV_MYSQL_USER"), QStringLiteral("wrong")));
    EXPECT_FALSE(c.IsOpen());
    EXPECT_EQ(Lines(QStringLiteral("[ERROR]")), 1);
    EXPECT_EQ(Lines(QStringLiteral("[ERROR] KvxShared.DBConnect: ")), 1);
    EXPECT_EQ(Lines(QStringLiteral("| Server=127.0.0.1")), 1);
    EXPECT_FALSE(Dir.ReadText(QStringLiteral("Kalvora.log")).contains(QStringLiteral("wrong")));
    EXPECT_EQ(MySQLLibIndex(), -1);
    EXPECT_EQ(Lines(QStringLiteral("NextMySQLClientLib")), 0);

    // The parameters stay for a later retry, which fails the same way with one ERROR line.
    EXPECT_EQ(c.Param(QStringLiteral("Server")), RigEnv("KV_MYSQL_HOST"));
    EXPECT_FALSE(DBEnsureConnected(c));
    EXPECT_EQ(Lines(QStringLiteral("[INFO ] KvxShared.DBEnsureConnected: Verbindung unterbrochen, Reconnect...")), 1);
    EXPECT_EQ(Lines(QStringLiteral("[ERROR] KvxShared.DBEnsureConnected: ")), 1);
    EXPECT_EQ(Lines(QStringLiteral("[ERROR]")), 2);
}

TEST_F(DbConnection, EmptyHostAndBadPortFailWithoutHanging) {
    TDBConnection c;
    // Never configured: nothing happens at all.
    EXPECT_FALSE(DBEnsureConnected(c));
    EXPECT_EQ(Lines(QStringLiteral("KvxShared")), 0);
    // An empty host passes the probe; the connect itself fails with one ERROR line.
    EXPECT_FALSE(DBConnect(c, QString(), QStringLiteral("3306"), QStringLiteral("db"), QStringLiteral("u"),
                           QStringLiteral("p")));
    EXPECT_EQ(Lines(QStringLiteral("[ERROR] KvxShared.DBConnect: ")), 1);
    EXPECT_FALSE(DBEnsureConnected(c));

    // A port that is not a number is probed as 3306 and then rejected.
    EXPECT_EQ(DBPortNumber(QStringLiteral("abc")), 3306);
    EXPECT_EQ(DBPortNumber(QStringLiteral(" 3307 ")), 3307);
    QTcpServer listener; // something answers the probe, so the connect itself must fail
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost, 0));
    HostRemember(QStringLiteral("127.0.0.1"), 3306, false, 0);
    TDBConnection d;
    EXPECT_FALSE(DBConnect(d, QStringLiteral("127.0.0.1"), QStringLiteral("x%1").arg(listener.serverPort()),
                           QStringLiteral("db"), QStringLiteral("u"), QStringLiteral("p")));
    EXPECT_FALSE(d.IsOpen());
}

TEST_F(DbConnection, UnreachableHostCostsOneProbe) {
    quint16 port;
    {
        QTcpServer s;
        ASSERT_TRUE(s.listen(QHostAddress::LocalHost, 0));
        port = s.serverPort();
    }
    TDBConnection c;
    EXPECT_FALSE(DBConnect(c, QStringLiteral("127.0.0.1"), QString::number(port), QStringLiteral("db"),
                           QStringLiteral("u"), QStringLiteral("p")));
    EXPECT_EQ(Lines(QStringLiteral("[ERROR]")), 0); // no attempt, no line of its own
    EXPECT_EQ(Lines(QStringLiteral("KvxShared.HostUsable")), 1);
    EXPECT_FALSE(DBEnsureConnected(c)); // remembered as down: no second probe line
    EXPECT_EQ(Lines(QStringLiteral("KvxShared.HostUsable")), 1);
}

TEST_F(DbConnection, WorkerThreadsUseTheirOwnConnections) {
    KV_REQUIRE_RIG("KV_MYSQL_HOST");
    std::atomic<int> ok{0};
    QList<QThread *> threads;
    for (int i = 0; i < 3; ++i) {
        threads.append(QThread::create([&ok, i] {
            TDBConnection c;
            if (RigConnect(c) &&
                RigColumn(c, TSQLText("SELECT ") + SQLValue(QString::number(i), ftInteger)).value(0).toInt() == i)
                ++ok;
        }));
        threads.last()->start();
    }
    for (QThread *t : threads) {
        t->wait();
        delete t;
    }
    EXPECT_EQ(ok.load(), 3);
}

// The spare server of the rig: this test owns it, stops it and starts it again.
class SpareServer {
public:
    bool Start() {
        FProc.setProgram(RigEnv("KV_MYSQL_SPARE_START"));
        FProc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        FProc.start();
        if (!FProc.waitForStarted(10000))
            return false;
        // Bounded wait until the server accepts connections.
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 60000) {
            if (HostProbe(QStringLiteral("127.0.0.1"), RigEnv("KV_MYSQL_SPARE_PORT").toInt(), 500))
                return true;
            if (FProc.state() == QProcess::NotRunning)
                return false;
            QThread::msleep(50);
        }
        return false;
    }
    void Stop() {
        if (FProc.state() == QProcess::NotRunning)
            return;
        FProc.terminate();
        if (!FProc.waitForFinished(60000)) {
            FProc.kill();
            FProc.waitForFinished(10000);
        }
    }
    ~SpareServer() { Stop(); }

private:
    QProcess FProc;
};

TEST_F(DbConnection, ReconnectsAfterTheServerRestarted) {
    KV_REQUIRE_RIG("KV_MYSQL_SPARE_START");
    TFakeClock time;
    SpareServer server;
    ASSERT_TRUE(server.Start());
    TDBConnection c;
    // Session settings come back with every new connection.
    c.SessionStatements << QStringLiteral("SET SESSION sql_mode = 'NO_BACKSLASH_ESCAPES'");
    ASSERT_TRUE(DBConnect(c, QStringLiteral("127.0.0.1"), RigEnv("KV_MYSQL_SPARE_PORT"), RigEnv("KV_MYSQL_DB"),
                          RigEnv("KV_MYSQL_USER"), RigEnv("KV_MYSQL_PASS")));

    // Restarted under the live connection: the driver still calls it open.
    server.Stop();
    ASSERT_TRUE(server.Start());
    EXPECT_TRUE(c.IsOpen());
    EXPECT_TRUE(DBEnsureConnected(c));
    EXPECT_EQ(Lines(QStringLiteral("[INFO ] KvxShared.DBEnsureConnected: Verbindung unterbrochen, Reconnect... | 127.0.0.1")), 1);
    EXPECT_EQ(Lines(QStringLiteral("[INFO ] KvxShared.DBEnsureConnected: Reconnect OK | 127.0.0.1")), 1);
    EXPECT_TRUE(RigColumn(c, TSQLText("SELECT @@sql_mode")).value(0).toString().contains(QStringLiteral("NO_BACKSLASH_ESCAPES")));
    EXPECT_EQ(RigColumn(c, TSQLText("SELECT CAST(") + SQLValue(QStringLiteral("a\\'b"), ftString) + " AS CHAR(100))").value(0).toString(),
              QStringLiteral("a\\'b"));

    // Down: no reconnect while the host is remembered as down; back up after the memory expired.
    server.Stop();
    EXPECT_FALSE(DBEnsureConnected(c));
    EXPECT_EQ(Lines(QStringLiteral("KvxShared.HostUsable")), 1);
    ASSERT_TRUE(server.Start());
    EXPECT_FALSE(DBEnsureConnected(c));
    time.Advance(15000);
    EXPECT_TRUE(DBEnsureConnected(c));
    EXPECT_EQ(Lines(QStringLiteral("Reconnect OK")), 2);
    EXPECT_EQ(Lines(QStringLiteral("[ERROR]")), 0);
}

// ---- the client-library rule ----

// A MySQL server that greets every client and then refuses its login the way
// a server does whose authentication method the client library lacks. It
// counts the logins it was sent.
class TPluginRefusingServer {
public:
    TPluginRefusingServer() {
        FListen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(FListen, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(FListen, 8) != 0 ||
            ::getsockname(FListen, reinterpret_cast<sockaddr *>(&a), &len) != 0)
            return;
        FPort = ntohs(a.sin_port);
        FThread = std::thread([this] { Run(); });
    }
    ~TPluginRefusingServer() {
        FStop = true;
        if (FThread.joinable())
            FThread.join();
        ::close(FListen);
    }
    int Port() const { return FPort; }
    int Logins() const { return FLogins; }

private:
    static QByteArray Packet(quint8 Seq, const QByteArray &Payload) {
        QByteArray p;
        p.append(char(Payload.size() & 0xFF)).append(char((Payload.size() >> 8) & 0xFF)).append(char(0));
        p.append(char(Seq));
        return p + Payload;
    }
    static QByteArray Greeting() {
        QByteArray g;
        g.append(char(10)).append("8.0.36-kv").append('\0');
        g.append("\x01\x00\x00\x00", 4);                     // connection id
        g.append("abcdefgh", 8).append('\0');                 // scramble, first part
        g.append("\x0F\xA2", 2);                              // capabilities (4.1 protocol, secure connection)
        g.append(char(45));                                   // utf8mb4
        g.append("\x02\x00", 2);                              // status
        g.append("\x0A\x00", 2);                              // capabilities: multi results, plug-in auth
        g.append(char(21));                                   // scramble length
        g.append(QByteArray(10, '\0'));
        g.append("ijklmnopqrst", 12).append('\0');            // scramble, second part
        g.append("mysql_native_password").append('\0');
        return g;
    }
    static bool SendAll(int Fd, const QByteArray &Data) {
        return ::send(Fd, Data.constData(), size_t(Data.size()), MSG_NOSIGNAL) == Data.size();
    }
    void Run() {
        pollfd lp{FListen, POLLIN, 0};
        while (!FStop) {
            if (::poll(&lp, 1, 50) <= 0)
                continue;
            const int c = ::accept(FListen, nullptr, nullptr);
            if (c < 0)
                continue;
            if (SendAll(c, Packet(0, Greeting()))) {
                // The client's login packet (the host probe sends nothing).
                pollfd cp{c, POLLIN, 0};
                char buf[4096];
                if (::poll(&cp, 1, 5000) > 0 && ::recv(c, buf, sizeof buf, 0) > 4) {
                    ++FLogins;
                    QByteArray err("\xFF\x3B\x08#HY000", 9); // 2107
                    err.append("Authentication plugin 'kv_missing' cannot be loaded");
                    SendAll(c, Packet(2, err));
                }
            }
            ::close(c);
        }
    }
    int FListen = -1;
    int FPort = 0;
    std::atomic<bool> FStop{false};
    std::atomic<int> FLogins{0};
    std::thread FThread;
};

// Qt's MySQL driver cannot load another client library here: a server that
// refuses the authentication method gets one attempt, the log says plainly
// why no other library is tried, and the profile's "SQL-Lib" stays.
TEST_F(DbConnection, RefusedAuthenticationIsTriedOnceAndTheLibraryStays) {
    for (const QString &lib : MySQLClientLibs())
        Dir.WriteText(lib, QStringLiteral("x"));
    TPluginRefusingServer server;
    ASSERT_GT(server.Port(), 0);
    const QString port = QString::number(server.Port());
    TDBConnection c;
    EXPECT_FALSE(DBConnect(c, QStringLiteral("127.0.0.1"), port, QStringLiteral("db"), QStringLiteral("u"),
                           QStringLiteral("p")));
    EXPECT_EQ(server.Logins(), 1);
    EXPECT_EQ(Lines(QStringLiteral("[ERROR] KvxShared.DBConnect: ")), 1);
    EXPECT_EQ(Lines(QStringLiteral("Authentication plugin 'kv_missing'")), 1);
    EXPECT_EQ(Lines(QStringLiteral("[ERROR] KvxShared.NextMySQLClientLib: the client library cannot be switched here")), 1);
    EXPECT_EQ(Lines(QStringLiteral("trying ")), 0);
    EXPECT_EQ(MySQLLibIndex(), -1);

    // Through the profile: one attempt with the named library, none more,
    // and the stored name is left as it was.
    for (const QString &stored : {MySQLClientLibs()[2], QString(), QStringLiteral("other.so")}) {
        SCOPED_TRACE(stored.toStdString());
        HostFailCacheClear();
        const int before = server.Logins();
        QString lib = stored;
        TDBConnection d;
        const TDBConnectResult r = DBConnectProfile(d, QStringLiteral("127.0.0.1"), port, QStringLiteral("db"),
                                                    QStringLiteral("u"), QStringLiteral("p"), lib);
        EXPECT_FALSE(r.Connected);
        EXPECT_FALSE(r.SqlLibChanged);
        EXPECT_EQ(lib, stored);
        EXPECT_EQ(server.Logins(), before + 1);
    }
    EXPECT_EQ(Lines(QStringLiteral("[INFO ] KvxShared.DBSetClientLib: the client library cannot be switched here | ") +
                    MySQLClientLibs()[2] + QStringLiteral(" stays unused")),
              1);
    EXPECT_TRUE(DBClientLibName().isEmpty());
}

TEST_F(DbConnection, ProfileConnectLeavesTheStoredLibraryAlone) {
    KV_REQUIRE_RIG("KV_MYSQL_HOST");
    const QStringList libs = MySQLClientLibs();
    Dir.WriteText(libs[2], QStringLiteral("x"));
    TDBConnection c;
    auto connect = [&](QString &lib, const QString &Pass) {
        return DBConnectProfile(c, RigEnv("KV_MYSQL_HOST"), RigEnv("KV_MYSQL_PORT"), RigEnv("KV_MYSQL_DB"),
                                RigEnv("KV_MYSQL_USER"), Pass, lib);
    };
    // Present, missing, unknown: the driver's own library connects, the name stays.
    for (const QString &stored : {libs[2], libs[0], QStringLiteral("other.so"), QString()}) {
        SCOPED_TRACE(stored.toStdString());
        QString lib = stored;
        const TDBConnectResult r = connect(lib, RigEnv("KV_MYSQL_PASS"));
        EXPECT_TRUE(r.Connected);
        EXPECT_FALSE(r.SqlLibChanged);
        EXPECT_EQ(lib, stored);
    }
    // A wrong password: one attempt, one error line.
    const int errors = Lines(QStringLiteral("[ERROR]"));
    QString lib = libs[2];
    const TDBConnectResult bad = connect(lib, QStringLiteral("no"));
    EXPECT_FALSE(bad.Connected);
    EXPECT_EQ(lib, libs[2]);
    EXPECT_EQ(Lines(QStringLiteral("[ERROR]")), errors + 1);
}

} // namespace
