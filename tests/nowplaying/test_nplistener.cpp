// The now-playing listener with real clients on loopback: curl, ffmpeg as an
// Icecast source, and raw sockets for the edge cases.

#include "backend/nowplaying/nowplaying.h"
#include "backend/nowplaying/nplistener.h"
#include "backend/nowplaying/npsettings.h"
#include "backend/bossinstances.h"
#include "core/log.h"
#include "core/threadreaper.h"
#include "platform/inifile.h"
#include "support/qtprint.h"
#include "simsupport/playoutsim.h"
#include "support/testsupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {
const QString SourcePass = QStringLiteral("h@ck:me");

TNPSettings TestSettings() {
    TNPSettings s;
    s.Enabled = true;
    s.Port = 0;
    s.Bind = QHostAddress(QHostAddress::LocalHost);
    s.SourceUser = QStringLiteral("source");
    s.SourcePass = SourcePass;
    return s;
}

// Collects the titles the listener sends.
class TTitleSink {
public:
    void Add(const QString &T) {
        std::lock_guard<std::mutex> l(FLock);
        FTitles << T;
        FChanged.notify_all();
    }
    QStringList Titles() {
        std::lock_guard<std::mutex> l(FLock);
        return FTitles;
    }
    // Waits (bounded) until N titles arrived.
    bool WaitFor(int N) {
        std::unique_lock<std::mutex> l(FLock);
        return FChanged.wait_for(l, std::chrono::seconds(20), [&] { return FTitles.size() >= N; });
    }

private:
    std::mutex FLock;
    std::condition_variable FChanged;
    QStringList FTitles;
};

struct TRun {
    int Exit = -1;
    QByteArray Out, Err;
};

TRun RunTool(const QString &Program, const QStringList &Args) {
    QProcess p;
    p.start(Program, Args);
    TRun r;
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.Exit = p.exitCode();
    r.Out = p.readAllStandardOutput();
    r.Err = p.readAllStandardError();
    return r;
}

// Reads everything until the peer closes (bounded).
QByteArray ReadToClose(QTcpSocket &S) {
    QByteArray all;
    QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired()) {
        if (S.bytesAvailable() == 0 && !S.waitForReadyRead(100)) {
            if (S.state() != QAbstractSocket::ConnectedState)
                break;
            continue;
        }
        all += S.readAll();
    }
    return all + S.readAll();
}

QByteArray BasicAuth(const QString &User, const QString &Pass) {
    return "Authorization: Basic " + (User + u':' + Pass).toUtf8().toBase64() + "\r\n";
}

class NPListenerTest : public ::testing::Test {
protected:
    void StartListener(TNPSettings S = TestSettings()) {
        FListener = std::make_unique<TNPListener>(S, [this](const TNPSettings &, const QString &T) { FSink.Add(T); });
        QString error;
        ASSERT_TRUE(FListener->Start(&error)) << error.toStdString();
        ASSERT_NE(FListener->Port(), 0);
    }
    QString Base() const { return QStringLiteral("http://127.0.0.1:%1").arg(FListener->Port()); }
    bool Connect(QTcpSocket &S) {
        S.connectToHost(QHostAddress::LocalHost, FListener->Port());
        return S.waitForConnected(5000);
    }
    TProgramDir FDir;
    TTitleSink FSink;
    std::unique_ptr<TNPListener> FListener;
};
} // namespace

TEST_F(NPListenerTest, MetadataUpdatesWithCurl) {
    StartListener();
    const QString url = Base() + QStringLiteral("/admin/metadata?mode=updinfo&mount=/live&song=Hello+World%2B");
    TRun r = RunTool(QStringLiteral("curl"), {QStringLiteral("-sS"), QStringLiteral("-u"), QStringLiteral("source:") + SourcePass, url});
    ASSERT_EQ(r.Exit, 0) << r.Err.toStdString();
    EXPECT_TRUE(r.Out.contains("<message>Metadata update successful</message><return>1</return>"));
    // The same title again is not sent twice; a change of case is a new title.
    RunTool(QStringLiteral("curl"), {QStringLiteral("-sS"), QStringLiteral("-u"), QStringLiteral("source:") + SourcePass, url});
    RunTool(QStringLiteral("curl"), {QStringLiteral("-sS"), QStringLiteral("-u"), QStringLiteral("source:") + SourcePass,
                                 Base() + QStringLiteral("/admin/metadata?song=hello+world%2B")});
    EXPECT_EQ(FSink.Titles(), (QStringList{QStringLiteral("Hello World+"), QStringLiteral("hello world+")}));
    // Without a query: success answer, no title.
    r = RunTool(QStringLiteral("curl"), {QStringLiteral("-sS"), QStringLiteral("-u"), QStringLiteral("source:") + SourcePass,
                                     Base() + QStringLiteral("/admin/metadata")});
    EXPECT_TRUE(r.Out.contains("<return>1</return>"));
    EXPECT_EQ(FSink.Titles().size(), 2);
}

TEST_F(NPListenerTest, ClientWithoutCredentialsFirstRetries) {
    StartListener();
    // --anyauth asks once without credentials and learns the method from the 401.
    const TRun r = RunTool(QStringLiteral("curl"), {QStringLiteral("-sS"), QStringLiteral("-v"), QStringLiteral("--anyauth"),
                                                QStringLiteral("-u"), QStringLiteral("source:") + SourcePass,
                                                Base() + QStringLiteral("/admin/metadata?artist=A&title=T")});
    ASSERT_EQ(r.Exit, 0) << r.Err.toStdString();
    EXPECT_TRUE(r.Err.contains("401 Unauthorized"));
    EXPECT_TRUE(r.Err.contains("WWW-Authenticate: Basic"));
    EXPECT_TRUE(r.Out.contains("<return>1</return>"));
    EXPECT_EQ(FSink.Titles(), (QStringList{QStringLiteral("A - T")}));
}

TEST_F(NPListenerTest, WrongOrMissingPasswordGets401AndNoTitle) {
    StartListener();
    for (const QStringList &auth : {QStringList{QStringLiteral("-u"), QStringLiteral("source:wrong")},
                                    QStringList{QStringLiteral("-u"), QStringLiteral("other:") + SourcePass},
                                    // a part of the password, the password and more, the user longer
                                    QStringList{QStringLiteral("-u"), QStringLiteral("source:") + SourcePass.left(3)},
                                    QStringList{QStringLiteral("-u"), QStringLiteral("source:") + SourcePass + u'x'},
                                    QStringList{QStringLiteral("-u"), QStringLiteral("sourcex:") + SourcePass},
                                    QStringList{}}) {
        const TRun r = RunTool(QStringLiteral("curl"), QStringList{QStringLiteral("-sS"), QStringLiteral("-i")} + auth +
                                                       QStringList{Base() + QStringLiteral("/admin/metadata?song=Nope")});
        ASSERT_EQ(r.Exit, 0) << r.Err.toStdString();
        EXPECT_TRUE(r.Out.startsWith("HTTP/1.0 401 Unauthorized\r\n")) << r.Out.toStdString();
        EXPECT_TRUE(r.Out.contains("WWW-Authenticate: Basic realm=\"Kalvora\"\r\n"));
    }
    // A source with the wrong password never gets to stream.
    QTcpSocket s;
    ASSERT_TRUE(Connect(s));
    s.write("SOURCE /live HTTP/1.0\r\n" + BasicAuth(QStringLiteral("source"), QStringLiteral("x")) + "\r\n");
    s.write(QByteArray("\x07\x00\x00\x00TITLE=x", 11));
    EXPECT_TRUE(ReadToClose(s).startsWith("HTTP/1.0 401"));
    FListener->Stop();
    EXPECT_TRUE(FSink.Titles().isEmpty());
}

TEST_F(NPListenerTest, OtherRequestsAreClosedWithoutReply) {
    StartListener();
    for (const QByteArray &req :
         {QByteArray("GET /status.xsl HTTP/1.0\r\n"), QByteArray("POST /admin/metadata?song=x HTTP/1.0\r\n"),
          QByteArray("get /admin/METADATA?song=x HTTP/1.0\r\n")}) {
        QTcpSocket s;
        ASSERT_TRUE(Connect(s));
        s.write(req + BasicAuth(QStringLiteral("source"), SourcePass) + "\r\n");
        EXPECT_EQ(ReadToClose(s), QByteArray()) << req.toStdString();
    }
    EXPECT_TRUE(FSink.Titles().isEmpty());
}

TEST_F(NPListenerTest, SourceStreamWithSplitComment) {
    StartListener();
    for (const bool expect : {true, false}) {
        QTcpSocket s;
        ASSERT_TRUE(Connect(s));
        QByteArray head = "SOURCE /live HTTP/1.0\r\n" + BasicAuth(QStringLiteral("source"), SourcePass);
        if (expect)
            head += "Expect: 100-continue\r\n";
        s.write(head + "\r\n");
        const QByteArray wanted = expect ? "HTTP/1.1 100 Continue\r\n\r\n" : "HTTP/1.0 200 OK\r\n\r\n";
        QByteArray got;
        while (got.size() < wanted.size() && s.waitForReadyRead(5000))
            got += s.readAll();
        EXPECT_EQ(got, wanted);
        const QString title = expect ? QStringLiteral("Erster") : QStringLiteral("Zweiter");
        const QByteArray comment = QByteArray("\x00\x00\x00\x00", 4) + "title=" + title.toUtf8();
        QByteArray c = comment;
        c[0] = char(comment.size() - 4);
        // The comment in two writes, the second after the first was surely read.
        s.write(QByteArray(3000, 'x') + c.left(8));
        s.waitForBytesWritten(1000);
        s.write(c.mid(8) + QByteArray(100, 'y'));
        s.waitForBytesWritten(1000);
        ASSERT_TRUE(FSink.WaitFor(expect ? 1 : 2));
        s.disconnectFromHost();
    }
    EXPECT_EQ(FSink.Titles(), (QStringList{QStringLiteral("Erster"), QStringLiteral("Zweiter")}));
}

TEST_F(NPListenerTest, RequestCaps) {
    TFakeClock clock;
    TNPSettings s = TestSettings();
    s.MaxConnections = 2;
    StartListener(s);
    // A request line or header beyond the caps: closed, nothing answered.
    {
        QTcpSocket c;
        ASSERT_TRUE(Connect(c));
        c.write("GET /admin/metadata?song=" + QByteArray(9000, 'a') + " HTTP/1.0\r\n\r\n");
        EXPECT_EQ(ReadToClose(c), QByteArray());
    }
    {
        QTcpSocket c;
        ASSERT_TRUE(Connect(c));
        QByteArray req = "GET /admin/metadata?song=x HTTP/1.0\r\n" + BasicAuth(QStringLiteral("source"), SourcePass);
        for (int i = 0; i < 70; ++i)
            req += "X-Filler-" + QByteArray::number(i) + ": 1\r\n";
        c.write(req + "\r\n");
        EXPECT_EQ(ReadToClose(c), QByteArray());
    }
    {
        QTcpSocket c;
        ASSERT_TRUE(Connect(c));
        c.write("GET /admin/metadata?song=x HTTP/1.0\r\nX-Long: " + QByteArray(9000, 'b') + "\r\n\r\n");
        EXPECT_EQ(ReadToClose(c), QByteArray());
    }
    // Two idle clients hold both places; a third is turned away at once
    // (connections are taken in order, so this also shows both are held).
    QTcpSocket idle1, idle2;
    ASSERT_TRUE(Connect(idle1));
    idle1.write("GET /admin/meta");
    ASSERT_TRUE(Connect(idle2));
    idle2.write("GET /admin/meta");
    idle1.waitForBytesWritten(1000);
    idle2.waitForBytesWritten(1000);
    QTcpSocket third;
    ASSERT_TRUE(Connect(third));
    EXPECT_TRUE(third.waitForDisconnected(5000));
    EXPECT_EQ(idle1.state(), QAbstractSocket::ConnectedState);
    // The header time runs out for the idle ones (the listener reads the injected clock).
    clock.Advance(s.HeaderTimeMs + 1);
    EXPECT_EQ(ReadToClose(idle1), QByteArray());
    EXPECT_EQ(ReadToClose(idle2), QByteArray());
    // Places are free again.
    const TRun r = RunTool(QStringLiteral("curl"), {QStringLiteral("-sS"), QStringLiteral("-u"), QStringLiteral("source:") + SourcePass,
                                                Base() + QStringLiteral("/admin/metadata?song=After")});
    EXPECT_TRUE(r.Out.contains("<return>1</return>"));
    EXPECT_EQ(FSink.Titles(), (QStringList{QStringLiteral("After")}));
}

namespace {
int ThreadsOfThisProcess() { return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(); }
} // namespace

// Stopping with clients still connected (a source streaming, one in the middle
// of its headers, one only connected, one whose playout request is under
// way) returns at once: the connections end off the caller's thread, and no
// connection thread outlives them, not even one whose playout request takes
// longer than the stop's wait.
TEST_F(NPListenerTest, StopWithClientsConnectedLeavesNoThread) {
    // A first listener warms up what the process starts once.
    StartListener();
    FListener.reset();
    ASSERT_TRUE(WaitUntil([] { return ThreadsToReap() == 0; }));
    const int before = ThreadsOfThisProcess();

    struct TCase {
        int StopWaitMs, RequestMs;
    };
    for (const TCase c : {TCase{4000, 1000}, TCase{200, 1500}}) {
        SCOPED_TRACE(c.StopWaitMs);
        std::mutex m;
        std::condition_variable cv;
        bool entered = false;
        TNPSettings s = TestSettings();
        s.StopWaitMs = c.StopWaitMs;
        auto listener = std::make_unique<TNPListener>(s, [&](const TNPSettings &, const QString &) {
            // A playout request that ends with its own time-out.
            std::unique_lock<std::mutex> l(m);
            entered = true;
            cv.notify_all();
            cv.wait_for(l, std::chrono::milliseconds(c.RequestMs), [] { return false; });
        });
        ASSERT_TRUE(listener->Start(nullptr));
        auto connect = [&](QTcpSocket &Sock) {
            Sock.connectToHost(QHostAddress::LocalHost, listener->Port());
            return Sock.waitForConnected(5000);
        };
        QTcpSocket source, half, idle, meta;
        ASSERT_TRUE(connect(source));
        source.write("SOURCE /live HTTP/1.0\r\n" + BasicAuth(QStringLiteral("source"), SourcePass) + "\r\n");
        ASSERT_TRUE(source.waitForReadyRead(5000)); // streaming now
        EXPECT_TRUE(source.readAll().startsWith("HTTP/1.0 200"));
        ASSERT_TRUE(connect(half));
        half.write("SOURCE /live HTTP/1.0\r\nHost: x\r\n");
        half.waitForBytesWritten(1000);
        ASSERT_TRUE(connect(idle));
        ASSERT_TRUE(connect(meta));
        meta.write("GET /admin/metadata?song=Busy HTTP/1.0\r\n" + BasicAuth(QStringLiteral("source"), SourcePass) +
                   "\r\n");
        meta.waitForBytesWritten(1000);
        {
            std::unique_lock<std::mutex> l(m);
            ASSERT_TRUE(cv.wait_for(l, std::chrono::seconds(10), [&] { return entered; }));
        }
        EXPECT_GT(ThreadsOfThisProcess(), before);

        QElapsedTimer t;
        t.start();
        listener.reset();
        EXPECT_LT(t.elapsed(), 500);
        // The sender above uses this case's locals: its thread ends before they do.
        EXPECT_TRUE(WaitUntil([&] { return ThreadsOfThisProcess() == before && ThreadsToReap() == 0; }))
            << ThreadsOfThisProcess() << " " << before;
    }
}

// A connection whose thread cannot start is let go and gives its slot back:
// with room for one connection, later clients are still served.
TEST_F(NPListenerTest, FailedThreadStartFreesTheSlot) {
    TNPSettings s = TestSettings();
    s.MaxConnections = 1;
    StartListener(s);
    NPFailThreadStartsForTests(3);
    for (int i = 0; i < 3; ++i) {
        QTcpSocket c;
        ASSERT_TRUE(Connect(c));
        c.write("GET /admin/metadata?song=Lost HTTP/1.0\r\n" + BasicAuth(QStringLiteral("source"), SourcePass) + "\r\n");
        EXPECT_TRUE(ReadToClose(c).isEmpty()) << i;
    }
    QTcpSocket c;
    ASSERT_TRUE(Connect(c));
    c.write("GET /admin/metadata?song=Served HTTP/1.0\r\n" + BasicAuth(QStringLiteral("source"), SourcePass) + "\r\n");
    EXPECT_TRUE(ReadToClose(c).contains("<return>1</return>"));
    EXPECT_EQ(FSink.Titles(), QStringList{QStringLiteral("Served")});
    EXPECT_TRUE(FDir.ReadText(QStringLiteral("Kalvora.log")).contains(QStringLiteral("no thread for the connection")));
    NPFailThreadStartsForTests(0);
}

TEST(NowPlayingStart, NeedsAPasswordAndAFreePort) {
    TProgramDir dir;
    TNPSettings s = TestSettings();
    s.SourcePass.clear();
    StartNowPlaying(s);
    EXPECT_EQ(NPListener, nullptr);
    EXPECT_TRUE(dir.ReadText(QStringLiteral("Kalvora.log")).contains(QStringLiteral("no source password configured")));

    s = TestSettings();
    s.Enabled = false;
    StartNowPlaying(s);
    EXPECT_EQ(NPListener, nullptr);

    TNPListener holder(TestSettings(), [](const TNPSettings &, const QString &) {});
    ASSERT_TRUE(holder.Start(nullptr));
    s = TestSettings();
    s.Port = holder.Port();
    StartNowPlaying(s);
    EXPECT_EQ(NPListener, nullptr);
    EXPECT_TRUE(dir.ReadText(QStringLiteral("Kalvora.log")).contains(QStringLiteral("NowPlaying.Start")));
    holder.Stop();
    LogVerbose = true;
    StartNowPlaying(s);
    ASSERT_NE(NPListener, nullptr);
    EXPECT_TRUE(dir.ReadText(QStringLiteral("Kalvora.log"))
                    .contains(QStringLiteral("listening on port %1, target=remote").arg(s.Port)));
    RestartNowPlaying(s);
    EXPECT_NE(NPListener, nullptr);
    StopNowPlaying();
    EXPECT_EQ(NPListener, nullptr);
}

// The listener's end never waits for a title on its way to a playout system
// that does not answer: StopNowPlaying returns within a second, and the
// connection ends on its own once the request gives up.
TEST(NowPlayingStart, StopReturnsWhileATitleWaitsOnASilentPlayout) {
    TProgramDir dir;
    // Takes connections (the system's backlog) and never answers.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    TNPSettings s = TestSettings();
    s.Site = QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort());
    s.Pass = QStringLiteral("boss");
    StartNowPlaying(s);
    ASSERT_NE(NPListener, nullptr);
    QTcpSocket meta;
    meta.connectToHost(QHostAddress::LocalHost, NPListener->Port());
    ASSERT_TRUE(meta.waitForConnected(5000));
    meta.write("GET /admin/metadata?song=Waiting HTTP/1.0\r\n" + BasicAuth(QStringLiteral("source"), SourcePass) +
               "\r\n");
    ASSERT_TRUE(meta.waitForBytesWritten(5000));
    // The title is on its way to the silent playout.
    ASSERT_TRUE(silent.waitForNewConnection(10000));
    QTcpSocket *held = silent.nextPendingConnection();
    ASSERT_NE(held, nullptr);

    s.Port = NPListener->Port();
    QElapsedTimer t;
    t.start();
    StopNowPlaying();
    EXPECT_LT(t.elapsed(), 1000);
    EXPECT_EQ(NPListener, nullptr);
    // The same port is free again at once, as after F10 with the listener still on.
    StartNowPlaying(s);
    EXPECT_NE(NPListener, nullptr);
    StopNowPlaying();
    // The request gives up once its peer goes; then nothing is left.
    held->abort();
    EXPECT_TRUE(WaitUntil([] { return ThreadsToReap() == 0; }));
}

TEST(NowPlayingStart, SourcePasswordStoredProtected) {
    TProgramDir dir;
    TIniFile ini(dir.File(QStringLiteral("Servers.ini")));
    ASSERT_TRUE(WriteNPSourceCredentials(ini, QStringLiteral("Studio"), QStringLiteral("enc"), SourcePass));
    EXPECT_FALSE(dir.ReadText(QStringLiteral("Servers.ini")).contains(SourcePass));
    TNPSettings s;
    ReadNPSourceCredentials(ini, QStringLiteral("Studio"), s);
    EXPECT_EQ(s.SourceUser, QStringLiteral("enc"));
    EXPECT_EQ(s.SourcePass, SourcePass);
    ReadNPSourceCredentials(ini, QStringLiteral("Other"), s);
    EXPECT_EQ(s.SourceUser, NPDefaultUser);
    EXPECT_EQ(s.SourcePass, QString());

    // The listener's copy: the local instance when asked for, and the credentials.
    SetBossInstance(false, TBossInstance{QStringLiteral("http://main"), QString(), QStringLiteral("m")});
    SetBossInstance(true, TBossInstance{QStringLiteral("http://local"), QStringLiteral("u"), QStringLiteral("l")});
    const TNPSettings copy = NPSettingsFromProfile(ini, QStringLiteral("Studio"), true, 8123, true);
    EXPECT_EQ(copy.Site, QStringLiteral("http://local"));
    EXPECT_EQ(copy.Pass, QStringLiteral("l"));
    EXPECT_TRUE(copy.Local);
    EXPECT_EQ(copy.Port, 8123);
    EXPECT_EQ(copy.SourcePass, SourcePass);
    SetBossInstance(false, TBossInstance{});
    SetBossInstance(true, TBossInstance{});
}

// ffmpeg as an Icecast source and curl as a metadata client, the titles going
// to the playout simulator as cast titles.
TEST(NPListenerToPlayout, EachNewTitleReachesThePlayoutOnce) {
    TProgramDir dir;
    TPlayoutSim sim(QString(), QStringLiteral("demo"));
    ASSERT_TRUE(sim.Running());
    sim.Install();
    TNPSettings s = TestSettings();
    s.Site = sim.Site();
    s.Pass = sim.Password();
    auto listener = std::make_unique<TNPListener>(s); // sends with SendCastTitle
    ASSERT_TRUE(listener->Start(nullptr));
    sim.Control(QStringLiteral("clear"));
    const QString base = QStringLiteral("127.0.0.1:%1").arg(listener->Port());

    auto stream = [&](const QString &Artist, const QString &Title, bool Legacy) {
        // In real time, as an encoder sends: a source that closes at once with
        // our answer unread resets the connection, and the peer's system drops
        // what the listener had not read yet.
        QStringList args{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                         QStringLiteral("-re"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                         QStringLiteral("sine=frequency=440:duration=1"), QStringLiteral("-c:a"),
                         QStringLiteral("libvorbis"), QStringLiteral("-metadata"), QStringLiteral("ARTIST=") + Artist,
                         QStringLiteral("-metadata"), QStringLiteral("TITLE=") + Title, QStringLiteral("-content_type"),
                         QStringLiteral("application/ogg"), QStringLiteral("-f"), QStringLiteral("ogg")};
        if (Legacy)
            args << QStringLiteral("-legacy_icecast") << QStringLiteral("1");
        args << QStringLiteral("icecast://source:%1@%2/live.ogg")
                    .arg(QString::fromLatin1(QUrl::toPercentEncoding(SourcePass)), base);
        return RunTool(QStringLiteral("ffmpeg"), args);
    };
    TRun r = stream(QStringLiteral("Die Ärzte"), QStringLiteral("Schrei nach Liebe"), false);
    EXPECT_EQ(r.Exit, 0) << r.Err.toStdString();
    r = stream(QStringLiteral("Kraftwerk"), QStringLiteral("Das Model"), true);
    EXPECT_EQ(r.Exit, 0) << r.Err.toStdString();
    r = stream(QStringLiteral("Kraftwerk"), QStringLiteral("Das Model"), true); // same title again
    EXPECT_EQ(r.Exit, 0) << r.Err.toStdString();
    r = RunTool(QStringLiteral("curl"), {QStringLiteral("-sS"), QStringLiteral("-u"), QStringLiteral("source:") + SourcePass,
                                     QStringLiteral("http://") + base +
                                         QStringLiteral("/admin/metadata?mode=updinfo&song=AC%2FDC+-+T.N.T.")});
    EXPECT_EQ(r.Exit, 0) << r.Err.toStdString();
    r = RunTool(QStringLiteral("curl"), {QStringLiteral("-sS"), QStringLiteral("-u"), QStringLiteral("source:") + SourcePass,
                                     QStringLiteral("http://") + base +
                                         QStringLiteral("/admin/metadata?mode=updinfo&song=Mr.%2BMrs.+Smith")});
    EXPECT_EQ(r.Exit, 0) << r.Err.toStdString();
    // A wrong password: 401, nothing sent.
    r = RunTool(QStringLiteral("curl"), {QStringLiteral("-sS"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                                     QStringLiteral("-w"), QStringLiteral("%{http_code}"), QStringLiteral("-u"),
                                     QStringLiteral("source:wrong"),
                                     QStringLiteral("http://") + base + QStringLiteral("/admin/metadata?song=Intruder")});
    EXPECT_EQ(r.Out, QByteArray("401"));
    listener.reset(); // waits for the connection threads

    // As the playout system read them ("+" in a query is a blank, "%2B" a plus).
    EXPECT_EQ(sim.Control(QStringLiteral("casttitles")).split(u'\n'),
              (QStringList{QStringLiteral("Die Ärzte - Schrei nach Liebe"), QStringLiteral("Kraftwerk - Das Model"),
                           QStringLiteral("AC/DC - T.N.T."), QStringLiteral("Mr.+Mrs. Smith")}));
}
