// Host probe with real sockets on loopback and an injected clock.
#include "core/db/hostprobe.h"
#include "core/db/namelookup.h"
#include "core/log.h"
#include "support/testsupport.h"

#include <QTcpServer>
#include "core/netpool.h"

#include <QElapsedTimer>
#include <QThreadPool>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <netdb.h>

namespace {

class HostProbeTest : public ::testing::Test {
protected:
    void SetUp() override {
        HostFailCacheClear();
        LogVerbose = true;
    }
    void TearDown() override {
        TNetPool::Idle(-1);
        HostFailCacheClear();
    }
    // A port on which nothing listens (refused at once).
    static quint16 FreePort() {
        QTcpServer s;
        EXPECT_TRUE(s.listen(QHostAddress::LocalHost, 0));
        return s.serverPort();
    }
    int ProbeLogLines() const {
        return Dir.ReadText(QStringLiteral("Kalvora.log")).count(QStringLiteral("KvxShared.HostUsable"));
    }
    std::unique_ptr<QTcpServer> ListenOn(quint16 Port) {
        auto s = std::make_unique<QTcpServer>();
        EXPECT_TRUE(s->listen(QHostAddress::LocalHost, Port)) << Port;
        return s;
    }
    TProgramDir Dir;
    TFakeClock Time;
};

TEST_F(HostProbeTest, KeyJoinsTrimmedLowerHostAndPort) {
    EXPECT_EQ(HostKey(QStringLiteral("DB.Example.ORG "), 3306), QStringLiteral("db.example.org:3306"));
    EXPECT_EQ(HostKey(QStringLiteral(" db.example.org"), 3306), HostKey(QStringLiteral("db.example.org"), 3306));
    EXPECT_NE(HostKey(QStringLiteral("h"), 21), HostKey(QStringLiteral("h"), 22));
}

TEST_F(HostProbeTest, NothingConfiguredIsUsableWithoutProbe) {
    EXPECT_TRUE(HostUsable(QString(), 3306, HostProbeTimeoutMs));
    EXPECT_TRUE(HostUsable(QStringLiteral("   "), 3306, HostProbeTimeoutMs));
    EXPECT_TRUE(HostUsable(QStringLiteral("127.0.0.1"), 0, HostProbeTimeoutMs));
    EXPECT_TRUE(HostUsable(QStringLiteral("127.0.0.1"), -5, HostProbeTimeoutMs));
    EXPECT_EQ(ProbeLogLines(), 0);
    // An empty host is never blocked, even when something was remembered for it.
    HostRemember(QString(), 3306, true, 60);
    EXPECT_FALSE(HostBlocked(QString(), 3306));
}

TEST_F(HostProbeTest, ListeningPortIsUsable) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    EXPECT_TRUE(HostProbe(QStringLiteral(" 127.0.0.1 "), server.serverPort(), HostProbeTimeoutMs));
    EXPECT_TRUE(HostUsable(QStringLiteral("127.0.0.1"), server.serverPort(), HostProbeTimeoutMs));
    EXPECT_EQ(ProbeLogLines(), 0);
}

// A port above 65535 is refused, never cut to 16 bits (which would probe the
// listening port below).
TEST_F(HostProbeTest, PortAboveTheTcpRangeIsRefused) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    for (const int port : {int(server.serverPort()) + 65536, int(server.serverPort()) + 3 * 65536}) {
        EXPECT_FALSE(HostProbe(QStringLiteral("127.0.0.1"), port, HostProbeTimeoutMs)) << port;
        EXPECT_FALSE(HostUsable(QStringLiteral("127.0.0.1"), port, HostProbeTimeoutMs)) << port;
    }
    EXPECT_TRUE(Dir.ReadText(QStringLiteral("Kalvora.log")).contains(QStringLiteral("HostUsable: port out of range")));
    EXPECT_TRUE(HostProbe(QStringLiteral("127.0.0.1"), server.serverPort(), HostProbeTimeoutMs));
}

TEST_F(HostProbeTest, RefusedPortIsRememberedFor15Seconds) {
    const quint16 port = FreePort();
    EXPECT_FALSE(HostUsable(QStringLiteral("127.0.0.1"), port, HostProbeTimeoutMs));
    EXPECT_EQ(ProbeLogLines(), 1);
    EXPECT_TRUE(Dir.ReadText(QStringLiteral("Kalvora.log"))
                    .contains(QStringLiteral("[INFO ] KvxShared.HostUsable: Server antwortet nicht, kein "
                                             "Verbindungsversuch | 127.0.0.1:%1").arg(port)));

    // The host comes up, but within 15 s the memory answers without a probe or a log line.
    auto server = ListenOn(port);
    Time.Advance(14999);
    EXPECT_FALSE(HostUsable(QStringLiteral("127.0.0.1"), port, HostProbeTimeoutMs));
    EXPECT_EQ(ProbeLogLines(), 1);
    // The same host on another port is not affected.
    EXPECT_FALSE(HostBlocked(QStringLiteral("127.0.0.1"), port + 1));
    // Upper case and blanks share the key.
    EXPECT_TRUE(HostBlocked(QStringLiteral(" 127.0.0.1"), port));

    Time.Advance(1);
    EXPECT_TRUE(HostUsable(QStringLiteral("127.0.0.1"), port, HostProbeTimeoutMs));
    EXPECT_EQ(ProbeLogLines(), 1);
}

TEST_F(HostProbeTest, LogNamesTheHostAsPassed) {
    const quint16 port = FreePort();
    EXPECT_FALSE(HostUsable(QStringLiteral("LOCALHOST "), port, HostProbeTimeoutMs));
    EXPECT_TRUE(Dir.ReadText(QStringLiteral("Kalvora.log")).contains(QStringLiteral("| LOCALHOST :%1").arg(port)));
    EXPECT_TRUE(HostBlocked(QStringLiteral("localhost"), port));
}

TEST_F(HostProbeTest, BackgroundFailureIsRememberedFor60Seconds) {
    const quint16 port = FreePort();
    HostProbeAsync(QStringLiteral("127.0.0.1"), port);
    TNetPool::Idle(-1);
    EXPECT_EQ(ProbeLogLines(), 0); // the background probe writes nothing

    auto server = ListenOn(port);
    Time.Advance(59999);
    EXPECT_FALSE(HostUsable(QStringLiteral("127.0.0.1"), port, HostProbeTimeoutMs));
    Time.Advance(1);
    EXPECT_TRUE(HostUsable(QStringLiteral("127.0.0.1"), port, HostProbeTimeoutMs));
}

TEST_F(HostProbeTest, SuccessClearsTheMemoryEarly) {
    const quint16 port = FreePort();
    EXPECT_FALSE(HostUsable(QStringLiteral("127.0.0.1"), port, HostProbeTimeoutMs));
    auto server = ListenOn(port);

    // A background probe that succeeds clears the entry at once.
    HostProbeAsync(QStringLiteral("127.0.0.1"), port);
    TNetPool::Idle(-1);
    EXPECT_FALSE(HostBlocked(QStringLiteral("127.0.0.1"), port));
    EXPECT_TRUE(HostUsable(QStringLiteral("127.0.0.1"), port, HostProbeTimeoutMs));

    // So does a foreground success after a remembered background failure.
    HostRemember(QStringLiteral("127.0.0.1"), port, true, HostAsyncFailSeconds);
    Time.Advance(60000);
    EXPECT_TRUE(HostUsable(QStringLiteral("127.0.0.1"), port, HostProbeTimeoutMs));
    HostRemember(QStringLiteral("127.0.0.1"), port, false, 0);
    EXPECT_FALSE(HostBlocked(QStringLiteral("127.0.0.1"), port));
}

TEST_F(HostProbeTest, ExpiredEntryIsRemovedOnLookup) {
    HostRemember(QStringLiteral("h"), 1, true, 15);
    EXPECT_TRUE(HostBlocked(QStringLiteral("H"), 1));
    Time.Advance(15000);
    EXPECT_FALSE(HostBlocked(QStringLiteral("h"), 1));
    // A later failure replaces an older value.
    HostRemember(QStringLiteral("h"), 1, true, 60);
    HostRemember(QStringLiteral("h"), 1, true, 15);
    Time.Advance(15000);
    EXPECT_FALSE(HostBlocked(QStringLiteral("h"), 1));
}

} // namespace

// A name lookup that never answers (a silent name server): the probe gives up
// within its bound and a cancel ends the wait within a slice; the lookup's
// late answer is dropped where it comes.
class HangingResolver {
public:
    HangingResolver() {
        // Shared with the lookups' threads, which end after this object.
        SetResolverForTests([s = FState](const char *Host, const addrinfo *Hints, addrinfo **Result) {
            std::unique_lock l(s->Lock);
            ++s->Asked;
            s->Changed.wait(l, [&s] { return s->Released; });
            return getaddrinfo(Host, nullptr, Hints, Result);
        });
    }
    ~HangingResolver() {
        SetResolverForTests({});
        std::lock_guard l(FState->Lock);
        FState->Released = true;
        FState->Changed.notify_all();
    }
    int Asked() {
        std::lock_guard l(FState->Lock);
        return FState->Asked;
    }

private:
    struct TState {
        std::mutex Lock;
        std::condition_variable Changed;
        bool Released = false;
        int Asked = 0;
    };
    std::shared_ptr<TState> FState = std::make_shared<TState>();
};

TEST_F(HostProbeTest, NameLookupThatNeverAnswersIsBoundedAndCancellable) {
    HangingResolver resolver;
    struct TCase {
        const char *Name;
        int TimeoutMs;
        int CancelAfterMs; // -1: no cancel
        int AtMostMs;
    };
    for (const TCase c : {TCase{"bounded", 300, -1, 1000}, TCase{"cancelled", 30000, 150, 1000}}) {
        QElapsedTimer t;
        t.start();
        const TNameLookup r = LookupHostName(QStringLiteral("localhost"), c.TimeoutMs, [&] {
            return c.CancelAfterMs >= 0 && t.elapsed() >= c.CancelAfterMs;
        });
        EXPECT_FALSE(r.Ok) << c.Name;
        EXPECT_LT(t.elapsed(), c.AtMostMs) << c.Name;
        EXPECT_GE(t.elapsed(), c.CancelAfterMs >= 0 ? c.CancelAfterMs : c.TimeoutMs) << c.Name;
    }
    // The probe, whose bound covers the lookup too.
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(HostProbe(QStringLiteral("localhost"), FreePort(), 400));
    EXPECT_LT(t.elapsed(), 1200);
    EXPECT_GE(resolver.Asked(), 3);
    // A literal address is never looked up.
    const TNameLookup literal = LookupHostName(QStringLiteral("127.0.0.1"), 100);
    ASSERT_TRUE(literal.Ok);
    EXPECT_EQ(literal.Addresses.value(0), QHostAddress(QHostAddress::LocalHost));
}

TEST_F(HostProbeTest, NameLookupFindsTheHost) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    const TNameLookup r = LookupHostName(QStringLiteral("localhost"), 5000);
    ASSERT_TRUE(r.Ok) << r.Error.toStdString();
    EXPECT_TRUE(HostProbe(QStringLiteral("localhost"), server.serverPort(), 2500));
    EXPECT_FALSE(LookupHostName(QStringLiteral("no-such-host.invalid"), 5000).Ok);
}
