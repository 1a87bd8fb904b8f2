// The API's server and its start and stop without a window: settings that
// cannot be used, a stop while many clients ask, a start after a stop, and
// clients that are slow, never read or stop sending.
#include "apiclient.h"
#include "core/texts/status.h"
#include "fakeshows.h"
#include "pads/api/apiconnection.h"
#include "pads/api/remoteapi.h"
#include "streamprint.h"
#include "support/apiloadclients.h"
#include "support/testsupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <atomic>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>
#include <gtest/gtest.h>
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

namespace {
// Resident memory of this process (the server runs in it), in bytes.
qint64 ResidentBytes() {
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toLongLong() * ::sysconf(_SC_PAGESIZE) : -1;
}
} // namespace

TEST_F(ApiServerTest, SlowClientsWithoutTheKeyNeverKeepAPromptClientOut) {
    using TKind = TApiLoadClients::TKind;
    struct TGroup {
        TKind Kind;
        int Count;
    };
    const struct {
        const char *Name;
        QList<TGroup> Groups;
    } cases[] = {
        // Throwing a large body at the server a byte at a time, or never
        // finishing their request head: twice the places there are.
        {"dribbling bodies and unfinished heads", {{TKind::Trickling, 128}}},
        // Every place, each client held back by its own unread answers.
        {"pipelining and never reading", {{TKind::PipeliningNeverReading, 64}}},
        // Every place, connected and saying nothing.
        {"silent", {{TKind::Silent, 64}}},
        // Every place, each client with requests always on their way: it
        // reads every answer (a 401), asks again at once and connects again
        // as soon as it is dropped.
        {"pipelining and reading, reconnecting", {{TKind::PipeliningAndReading, 64}}},
        // A quarter of the places each.
        {"all of them at once",
         {{TKind::Silent, 16}, {TKind::Trickling, 16}, {TKind::PipeliningNeverReading, 16}, {TKind::PipeliningAndReading, 16}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Settings();
        RemoteApiStart();
        ASSERT_TRUE(RemoteApiActive());
        std::vector<std::unique_ptr<TApiLoadClients>> loads;
        for (const TGroup &g : c.Groups) {
            loads.push_back(std::make_unique<TApiLoadClients>());
            TApiLoadClients &load = *loads.back();
            ASSERT_TRUE(load.Open(Port, g.Kind, g.Count));
            load.Start();
            if (g.Kind == TKind::PipeliningNeverReading) {
                // Every one of them takes nothing more until its answers are read.
                QDeadlineTimer held(30000);
                while (TApiConnection::HeldBack() < g.Count && !held.hasExpired())
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                EXPECT_EQ(TApiConnection::HeldBack(), g.Count);
            } else if (g.Kind == TKind::PipeliningAndReading) {
                // Every one of them is answered and asks on.
                const qint64 asked = qint64(g.Count) * 2 * TApiLoadClients::InFlight;
                QDeadlineTimer asking(30000);
                while (load.Answers() < asked && !asking.hasExpired())
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                EXPECT_GE(load.Answers(), asked);
            }
        }
        // Fresh clients sending a whole request with the key are answered, each
        // within two seconds, however long the others go on.
        for (int i = 0; i < 20; ++i) {
            TApiCall call;
            call.Target = "/api/v1/vormerkung";
            call.Headers = {"Authorization: Bearer " + Key};
            call.TimeoutMs = 2000;
            const quint16 port = Port;
            const TApiReply r = Aside([port, call] { return CurlCall(port, call); });
            EXPECT_EQ(r.Status, 200) << i << " " << r.Error.toStdString();
        }
        loads.clear();
        RemoteApiStop();
        Register();
    }
}

TEST_F(ApiServerTest, KeyedClientsAreServedUnderAFloodOfSilentReconnectingClients) {
    Settings();
    RemoteApiStart();
    ASSERT_TRUE(RemoteApiActive());
    // 512 clients without the key, eight times the places, in processes of
    // their own: each connects, says nothing and connects again as soon as it
    // is dropped, so the server takes thousands of connections a second.
    const QString program = qEnvironmentVariable("KV_API_LOADCLIENTS");
    ASSERT_FALSE(program.isEmpty());
    std::vector<std::unique_ptr<QProcess>> floods;
    for (int i = 0; i < 4; ++i) {
        floods.push_back(std::make_unique<QProcess>());
        QProcess &p = *floods.back();
        p.start(program, {QString::number(Port), QStringLiteral("silent-reconnecting"), QStringLiteral("128")});
        ASSERT_TRUE(p.waitForStarted(10000)) << p.errorString().toStdString();
    }
    for (auto &p : floods) {
        QDeadlineTimer ready(30000);
        while (!p->canReadLine() && !ready.hasExpired())
            p->waitForReadyRead(100);
        ASSERT_EQ(p->readLine().trimmed(), "ready") << p->readAllStandardError().constData();
    }
    // Fresh clients sending a whole request with the key are each answered
    // within two seconds.
    int answered = 0;
    for (int i = 0; i < 100; ++i) {
        TApiCall call;
        call.Target = "/api/v1/vormerkung";
        call.Headers = {"Authorization: Bearer " + Key};
        call.TimeoutMs = 2000;
        const quint16 port = Port;
        const TApiReply r = Aside([port, call] { return CurlCall(port, call); });
        EXPECT_EQ(r.Status, 200) << i << " " << r.Error.toStdString();
        answered += r.Status == 200 ? 1 : 0;
    }
    EXPECT_EQ(answered, 100);
    // The flood went on all the while.
    int dropped = 0;
    for (auto &p : floods) {
        p->closeWriteChannel();
        ASSERT_TRUE(p->waitForFinished(10000));
        const QByteArray last = p->readAllStandardOutput().trimmed();
        ASSERT_TRUE(last.startsWith("dropped ")) << last.constData();
        dropped += last.mid(8).toInt();
    }
    EXPECT_GE(dropped, 512) << dropped;
}

TEST_F(ApiServerTest, PipeliningClientsThatNeverReadHoldBoundedMemoryAndGiveItBack) {
    Settings();
    RemoteApiStart();
    ASSERT_TRUE(RemoteApiActive());
    ASSERT_EQ(GetMark().Status, 200);
    const qint64 before = ResidentBytes();
    TApiConnection::ResetMostWaiting();
    // 60 clients without the key each pipeline up to 3 MiB of requests (each
    // answer is five times its request), as fast as the server takes them for
    // at most 10 s, and never read.
    TApiLoadClients load;
    ASSERT_TRUE(load.Open(Port, TApiLoadClients::TKind::PipeliningNeverReading, 60));
    load.LimitSending(3 << 20, 10000);
    load.Start();
    // The server takes what it takes; wait until its memory stops growing.
    qint64 peak = before;
    QDeadlineTimer settle(60000);
    QElapsedTimer still;
    still.start();
    while (!settle.hasExpired() && !(load.SendingOver() && still.elapsed() > 2000)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        const qint64 now = ResidentBytes();
        if (now > peak + (256 << 10))
            still.restart();
        peak = std::max(peak, now);
    }
    // Each connection takes no more requests than may wait for their answers
    // and holds at most its unsent answers and what it reads ahead, never
    // what was sent.
    EXPECT_LE(TApiConnection::MostWaiting(), TApiConnection::MaxWaiting);
    EXPECT_LE(TApiConnection::QueuedBytes(), 60 * (TApiConnection::MaxUnsent + (256 << 10)));
    EXPECT_LT(peak - before, qint64(128) << 20) << (peak - before) / 1024 << " KiB queued " << TApiConnection::QueuedBytes() << " most " << TApiConnection::MostWaiting();
    load.Close();
    // Gone with the clients: the memory is handed back.
    QDeadlineTimer gone(20000);
    qint64 after = ResidentBytes();
    while (!gone.hasExpired() && (after - before > (qint64(16) << 20) || TApiConnection::QueuedBytes() > 0)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        after = ResidentBytes();
    }
    EXPECT_EQ(TApiConnection::QueuedBytes(), 0);
    EXPECT_LT(after - before, qint64(16) << 20) << (after - before) / 1024 << " KiB";
    EXPECT_EQ(GetMark().Status, 200);
}

namespace {
// The resident memory of a process, from outside.
qint64 ResidentBytesOf(qint64 Pid) {
    QFile f(QStringLiteral("/proc/%1/statm").arg(Pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toLongLong() * ::sysconf(_SC_PAGESIZE) : -1;
}
} // namespace

// The server as the program runs it, in a process of its own whose memory is
// read from outside: 60 clients without the key pipeline requests with the
// largest bodies that are kept (65,535 bytes) and never read. Once they are
// gone the process is back within 24 MiB of what it held idle, by its own
// means; the test helps it in no way.
TEST(ApiServerProcess, BurstsOfLargeBodiesGiveTheirMemoryBack) {
    TProgramDir dir;
    const quint16 port = FreePort();
    dir.WriteText(QStringLiteral("Kalvora.ini"), QStringLiteral("[Launchpad]\r\nApiPort=%1\r\nApiAdresse=127.0.0.1\r\n"
                                                                "ApiSchluessel=%2\r\n")
                                                     .arg(port)
                                                     .arg(QString::fromLatin1(Key)));
    QProcess server;
    server.start(qEnvironmentVariable("KV_API_SERVER"), {dir.Dir()});
    ASSERT_TRUE(server.waitForStarted(10000)) << server.errorString().toStdString();
    QDeadlineTimer ready(30000);
    while (!server.canReadLine() && !ready.hasExpired())
        server.waitForReadyRead(100);
    ASSERT_EQ(server.readLine().trimmed(), "ready " + QByteArray::number(port))
        << server.readAllStandardError().constData();
    const auto mark = [port] {
        TApiCall c;
        c.Target = "/api/v1/vormerkung";
        c.Headers = {"Authorization: Bearer " + Key};
        return CurlCall(port, c).Status;
    };
    ASSERT_EQ(mark(), 200);
    const qint64 idle = ResidentBytesOf(server.processId());
    ASSERT_GT(idle, 0);

    TApiLoadClients load;
    ASSERT_TRUE(load.Open(port, TApiLoadClients::TKind::PipeliningBodiesNeverReading, 60));
    ASSERT_EQ(TApiLoadClients::BodyBytes, 65535);
    load.LimitSending(3 << 20, 10000);
    load.Start();
    qint64 peak = idle;
    QDeadlineTimer sending(60000);
    while (!load.SendingOver() && !sending.hasExpired()) {
        peak = std::max(peak, ResidentBytesOf(server.processId()));
        QThread::msleep(20);
    }
    EXPECT_TRUE(load.SendingOver());
    load.Close();
    // Given back within 30 s of the clients' end.
    QDeadlineTimer back(30000);
    qint64 kept = ResidentBytesOf(server.processId()) - idle;
    while (kept >= (qint64(24) << 20) && !back.hasExpired()) {
        QThread::msleep(50);
        kept = ResidentBytesOf(server.processId()) - idle;
    }
    EXPECT_LT(kept, qint64(24) << 20) << "kept " << kept / 1024 << " KiB, peak " << (peak - idle) / 1024 << " KiB";
    EXPECT_EQ(mark(), 200);
    server.closeWriteChannel();
    EXPECT_TRUE(server.waitForFinished(30000));
}

TEST_F(ApiServerTest, AClientThatStopsSendingAfterItsRequestsGetsItsAnswers) {
    Settings();
    RemoteApiStart();
    ASSERT_TRUE(RemoteApiActive());
    const QByteArray request = "GET /api/v1/vormerkung HTTP/1.1\r\nAuthorization: Bearer " + Key + "\r\n\r\n";
    const quint16 port = Port;
    const QByteArray got = Aside([port, request] {
        const int fd = RawSend(port, request + request);
        ::shutdown(fd, SHUT_WR); // sends nothing more, still reads
        return RawReadAll(fd, 10000);
    });
    EXPECT_EQ(got.count("HTTP/1.1 200 OK\r\n"), 2) << got.constData();
    EXPECT_TRUE(got.endsWith("}")) << got.constData();
}

// A client that pipelines many requests and then reads nothing for longer
// than a request head may take: the server takes nothing more from it while
// its answers wait, and none of that time counts against the client.
TEST_F(ApiServerTest, AClientThatPausesReadingGetsEveryAnswerBeforeAnyClose) {
    Settings();
    RemoteApiStart();
    ASSERT_TRUE(RemoteApiActive());
    const int count = 3000; // about 600 KB of answers (401s), far more than is sent ahead
    const QByteArray request = "GET /api/v1/vormerkung HTTP/1.1\r\nHost: x\r\n\r\n";
    const quint16 port = Port;
    bool closed = false;
    int held = 0;
    const QList<QByteArray> answers = Aside([port, request, count, &closed, &held] {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int small = 4096;
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
            ::close(fd);
            return QList<QByteArray>();
        }
        const QByteArray all = request.repeated(count);
        qsizetype sent = 0;
        QDeadlineTimer sending(20000);
        while (sent < all.size() && !sending.hasExpired()) {
            const ssize_t n = ::send(fd, all.constData() + sent, size_t(all.size() - sent), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0)
                sent += n;
            else
                QThread::msleep(5);
        }
        // The server holds its answers back now, waiting for this client.
        QDeadlineTimer holding(20000);
        while (TApiConnection::HeldBack() < 1 && !holding.hasExpired())
            QThread::msleep(5);
        held = TApiConnection::HeldBack();
        // The pause itself: past the time a request head may take.
        QThread::msleep(TApiConnection::HeadMs + 1500);
        return RawReadAnswers(fd, count, 30000, &closed);
    });
    EXPECT_EQ(held, 1);
    EXPECT_EQ(answers.size(), count) << (closed ? "closed by the server" : "");
    EXPECT_TRUE(answers.size() == count && answers.last().startsWith("HTTP/1.1 401 "));
}

TEST_F(ApiServerTest, PipelinedRequestsWithTheKeyAreEachAnsweredInOrder) {
    TFakeShows shows;
    shows.Shows = {QStringLiteral("Morgen"), QStringLiteral("Abend")};
    shows.Register();
    Settings();
    RemoteApiStart();
    ASSERT_TRUE(RemoteApiActive());
    const QByteArray auth = "Authorization: Bearer " + Key + "\r\n";
    const QByteArray put = "{\"show\":\" abend \"}";
    struct Case {
        int N;
        bool HalfClose;
    };
    for (const Case &c : {Case{2, false}, Case{2, true}, Case{5, false}, Case{5, true}, Case{16, false},
                          Case{16, true}, Case{20, false}, Case{20, true}}) {
        SCOPED_TRACE(::testing::Message() << c.N << (c.HalfClose ? " half-closed" : ""));
        shows.Current = QStringLiteral("Morgen");
        shows.Written.clear();
        // The mark, a path that does not exist and the show list in turn; the
        // one in the middle switches the show, which the show lists after it tell.
        QList<QByteArray> requests;
        QList<QByteArray> expected;
        for (int i = 0; i < c.N; ++i) {
            if (i == c.N / 2) {
                requests << "PUT /api/v1/show HTTP/1.1\r\n" + auth + "Content-Length: " +
                         QByteArray::number(put.size()) + "\r\n\r\n" + put;
                expected << "HTTP/1.1 200 OK\r\n|\"aktuelle_show\":\"Abend\"";
            } else if (i % 3 == 0) {
                requests << "GET /api/v1/vormerkung HTTP/1.1\r\n" + auth + "\r\n";
                expected << "HTTP/1.1 200 OK\r\n|\"vormerkung\":{";
            } else if (i % 3 == 1) {
                requests << "GET /api/v1/nichts HTTP/1.1\r\n" + auth + "\r\n";
                expected << "HTTP/1.1 404 Not Found\r\n|unbekannter Pfad";
            } else {
                requests << "GET /api/v1/show HTTP/1.1\r\n" + auth + "\r\n";
                expected << QByteArray("HTTP/1.1 200 OK\r\n|\"aktuelle_show\":\"") +
                                (i < c.N / 2 ? "Morgen" : "Abend") + "\"";
            }
        }
        const quint16 port = Port;
        const bool half = c.HalfClose;
        const int n = c.N;
        bool closed = false;
        const QList<QByteArray> answers = Aside([port, requests, half, n, &closed] {
            // Each request as a write of its own, as a client pipelining them does.
            const int fd = RawSend(port, requests.first());
            for (qsizetype i = 1; i < requests.size(); ++i)
                ::send(fd, requests[i].constData(), size_t(requests[i].size()), MSG_NOSIGNAL);
            if (half)
                ::shutdown(fd, SHUT_WR); // sends nothing more, still reads
            // After a half-close, read on to the server's end.
            return RawReadAnswers(fd, half ? n + 1 : n, 10000, &closed);
        });
        ASSERT_EQ(answers.size(), c.N);
        for (int i = 0; i < c.N; ++i) {
            const QList<QByteArray> want = expected[i].split('|');
            EXPECT_TRUE(answers[i].startsWith(want[0]) && answers[i].contains(want[1]))
                << i << ": " << answers[i].constData();
        }
        // The switch was carried out once.
        EXPECT_EQ(shows.Written, QStringList{QStringLiteral("abend")});
        if (c.HalfClose) {
            EXPECT_TRUE(closed);
        }
    }
    SetApiShowHandlers(nullptr, nullptr);
}
