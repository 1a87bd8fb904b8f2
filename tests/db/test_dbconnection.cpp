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

namespace {

class DbConnection : public ::testing::Test {
protected:
    void SetUp() override {
        HostFailCacheClear();
        ResetMySQLLibForTests();
        LogVerbose = true;
    }
    void TearDown() override {
        HostFailCacheClear();
        ResetMySQLLibForTests();
    }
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

TEST_F(DbConnection, ClientLibraryChoice) {
    const QStringList libs = MySQLClientLibs();
    ASSERT_EQ(libs.size(), 3);
    // Missing file: the driver default.
    DBSetClientLib(libs[2].toUpper());
    EXPECT_EQ(MySQLLibIndex(), -1);
    Dir.WriteText(libs[2], QStringLiteral("x"));
    DBSetClientLib(libs[2].toUpper() + QStringLiteral(" "));
    EXPECT_EQ(MySQLLibIndex(), 2);
    EXPECT_EQ(DBClientLibName(), libs[2]);
    EXPECT_EQ(MySQLVendorLib(), Dir.File(libs[2]));
    EXPECT_EQ(Lines(QStringLiteral("[INFO ] KvxShared.DBSetClientLib: ") + libs[2]), 1);
    DBSetClientLib(libs[2]); // unchanged: no line
    EXPECT_EQ(Lines(QStringLiteral("KvxShared.DBSetClientLib")), 1);
    DBSetClientLib(QStringLiteral("other.so"));
    EXPECT_EQ(MySQLLibIndex(), -1);
    EXPECT_TRUE(DBClientLibName().isEmpty());
    EXPECT_TRUE(MySQLVendorLib().isEmpty());
    EXPECT_EQ(Lines(QStringLiteral("[INFO ] KvxShared.DBSetClientLib: default")), 1);
}

TEST_F(DbConnection, NextLibrarySkipsMissingFilesAndOnlyMovesOn) {
    const QStringList libs = MySQLClientLibs();
    Dir.WriteText(libs[1], QStringLiteral("x"));
    Dir.WriteText(libs[2], QStringLiteral("x"));
    EXPECT_TRUE(NextMySQLClientLib(-1));
    EXPECT_EQ(MySQLLibIndex(), 1);
    EXPECT_EQ(Lines(QStringLiteral("[INFO ] KvxShared.NextMySQLClientLib: trying ") + libs[1]), 1);
    // Another thread failing with the old library retries with the new one.
    EXPECT_TRUE(NextMySQLClientLib(-1));
    EXPECT_EQ(MySQLLibIndex(), 1);
    EXPECT_TRUE(NextMySQLClientLib(1));
    EXPECT_EQ(MySQLLibIndex(), 2);
    EXPECT_FALSE(NextMySQLClientLib(2));
    EXPECT_EQ(MySQLLibIndex(), 2);
    EXPECT_FALSE(ApplyMySQLLib(3));
}

TEST_F(DbConnection, ProfileConnectWritesBackTheLibraryThatWorked) {
    KV_REQUIRE_RIG("KV_MYSQL_HOST");
    const QStringList libs = MySQLClientLibs();
    Dir.WriteText(libs[2], QStringLiteral("x"));
    TDBConnection c;
    auto connect = [&](QString &lib) {
        return DBConnectProfile(c, RigEnv("KV_MYSQL_HOST"), RigEnv("KV_MYSQL_PORT"), RigEnv("KV_MYSQL_DB"),
                                RigEnv("KV_MYSQL_USER"), RigEnv("KV_MYSQL_PASS"), lib);
    };
    QString lib = libs[2];
    TDBConnectResult r = connect(lib);
    EXPECT_TRUE(r.Connected);
    EXPECT_FALSE(r.SqlLibChanged);
    EXPECT_EQ(lib, libs[2]);
    // A stored library whose file is gone: the default works and is written back.
    lib = libs[0];
    r = connect(lib);
    EXPECT_TRUE(r.Connected);
    EXPECT_TRUE(r.SqlLibChanged);
    EXPECT_TRUE(lib.isEmpty());
    // Failure leaves the stored value alone.
    lib = libs[2];
    TDBConnection d;
    const TDBConnectResult bad = DBConnectProfile(d, RigEnv("KV_MYSQL_HOST"), RigEnv("KV_MYSQL_PORT"),
                                                  RigEnv("KV_MYSQL_DB"), RigEnv("KV_MYSQL_USER"), QStringLiteral("no"), lib);
    EXPECT_FALSE(bad.Connected);
    EXPECT_FALSE(bad.SqlLibChanged);
    EXPECT_EQ(lib, libs[2]);
}

} // namespace
