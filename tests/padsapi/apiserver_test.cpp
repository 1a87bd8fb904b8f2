// The API's server and its start and stop without a window: settings that
// cannot be used, a stop while many clients ask, and a start after a stop.
#include "apiclient.h"
#include "core/texts/status.h"
#include "pads/api/remoteapi.h"
#include "streamprint.h"
#include "support/testsupport.h"

#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

namespace {
const QByteArray Key = "00112233445566778899aabbccddeeff0011223344556677";

class ApiServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Port = FreePort();
        Register();
    }
    // As the window does before every start (a stop lets go of it).
    void Register() {
        SetRemoteApiHost(nullptr, [this](TApiMark &M) {
            ++Reads;
            M.Instance = QStringLiteral("haupt");
            M.Backend = QStringLiteral("radioboss");
            M.Mark = {true, 2, QString(), QStringLiteral("D:\\"), Name};
            return true;
        });
    }
    void TearDown() override { RemoteApiStop(); }
    void Settings(const QString &Launchpad) {
        Dir.WriteText(QStringLiteral("Kalvora.ini"), QStringLiteral("[Launchpad]\r\n") + Launchpad);
    }
    void Settings() {
        Settings(QStringLiteral("ApiPort=%1\r\nApiAdresse=127.0.0.1\r\nApiSchluessel=%2\r\n")
                     .arg(Port)
                     .arg(QString::fromLatin1(Key)));
    }
    TApiReply GetMark() {
        TApiCall c;
        c.Target = "/api/v1/vormerkung";
        c.Headers = {"Authorization: Bearer " + Key};
        const quint16 port = Port;
        return Aside([port, c] { return CurlCall(port, c); });
    }

    TProgramDir Dir;
    quint16 Port = 0;
    QString Name = QStringLiteral("a.mp3");
    int Reads = 0; // main thread only
};
} // namespace

TEST_F(ApiServerTest, SettingsThatCannotBeUsedAreSaid) {
    struct Case {
        QString Launchpad, Error;
    };
    const QList<Case> cases = {
        {QStringLiteral("ApiPort=70000\r\nApiAdresse=127.0.0.1\r\n"), QStringLiteral("invalid port: 70000")},
        {QStringLiteral("ApiPort=%1\r\nApiAdresse=radio.local\r\n").arg(Port), QStringLiteral("invalid address: radio.local")},
        {QStringLiteral("ApiPort=%1\r\nApiAdresse=192.0.2.7\r\n").arg(Port), QStringLiteral("The address is not available")},
    };
    for (const Case &c : cases) {
        Settings(c.Launchpad);
        RemoteApiStart();
        EXPECT_FALSE(RemoteApiActive()) << c.Launchpad;
        EXPECT_EQ(StatusPanelText(), QStringLiteral("The interface could not be started: ") + c.Error) << c.Launchpad;
        RemoteApiStop();
        Register();
    }
}

TEST_F(ApiServerTest, StopWhileManyClientsAskThenStartAgain) {
    Settings();
    RemoteApiStart();
    ASSERT_TRUE(RemoteApiActive());
    const TApiReply first = GetMark();
    ASSERT_EQ(first.Status, 200);
    ASSERT_TRUE(first.Body.startsWith("{\"stand\":1,")) << first.Body;

    std::atomic<bool> stop{false};
    std::atomic<int> ok{0}, unavailable{0}, closed{0}, other{0};
    std::vector<std::thread> clients;
    const quint16 port = Port;
    for (int i = 0; i < 8; ++i)
        clients.emplace_back([&] {
            const QByteArray request = "GET /api/v1/vormerkung HTTP/1.1\r\nAuthorization: Bearer " + Key +
                                       "\r\nConnection: close\r\n\r\n";
            while (!stop) {
                const QByteArray got = RawExchange(port, request, 10000);
                if (got.startsWith("HTTP/1.1 200 OK\r\n"))
                    ++ok;
                else if (got.startsWith("HTTP/1.1 503 Service Unavailable\r\n"))
                    ++unavailable;
                else if (got.isEmpty())
                    ++closed; // refused after the stop, or ended by it
                else
                    ++other;
            }
        });
    // Clients are answered for a while, then the stop comes in the middle of it.
    QDeadlineTimer busy(20000);
    while (ok < 200 && !busy.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_GE(ok, 200);
    QElapsedTimer t;
    t.start();
    RemoteApiStop();
    EXPECT_LT(t.elapsed(), 4500);
    EXPECT_FALSE(RemoteApiActive());
    QDeadlineTimer refused(10000);
    const int closedAtStop = closed;
    while (closed < closedAtStop + 8 && !refused.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    stop = true;
    for (std::thread &c : clients)
        c.join();
    EXPECT_EQ(other, 0);

    // A new start on the same port; the counter lives on (nothing changed).
    Register();
    RemoteApiStart();
    ASSERT_TRUE(RemoteApiActive());
    TApiReply r = GetMark();
    EXPECT_TRUE(r.Body.startsWith("{\"stand\":1,")) << r.Status << " " << r.Body << " " << r.Error;
    Name = QStringLiteral("b.mp3");
    r = GetMark();
    EXPECT_TRUE(r.Body.startsWith("{\"stand\":2,")) << r.Status << " " << r.Body << " " << r.Error;
}
