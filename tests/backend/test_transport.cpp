/*
 * Sends requests through the HTTP request functions to a simulated peer and checks what goes over
 * the wire, what the caller gets back, and what reaches the log and trace files. Each test creates
 * its program directory first, since the files it reads afterwards are looked up there. The
 * simulator is installed as one of the two instances, and the bool passed to the request functions
 * picks which one is asked. Instance settings, transport, trace switches and the missing-settings
 * reaction are shared beyond a single test, so what a test sets it usually puts back at its end.
 */
#include "simsupport/playoutsim.h"

#include "backend/bossadapter.h"
#include "bossplaylist.h"
#include "backend/bosstrace.h"
#include "backend/curltransport.h"
#include "core/entrykinds.h"
#include "support/testsupport.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QThread>
#include <functional>

namespace {
// Counts calls of the missing-settings reaction and keeps the thread of the latest one, so a test
// can tell both how often and where it ran. The registered function holds this object's address,
// so the object must stay where it is while it is registered.
struct TReactionCounter {
    int Count = 0;
    QThread *Thread = nullptr;
    TReactionCounter() {
        SetMissingConfigReaction([this] {
            ++Count;
            Thread = QThread::currentThread();
        });
    }
    // Must come off before the object dies: a later request without settings would otherwise write
    // through a dangling pointer.
    ~TReactionCounter() { SetMissingConfigReaction(nullptr); }
};
} // namespace

// The password is picked so that each sign would break the query if sent raw: "&" would end the
// value, "#" would cut the address, and "%41" would be read as "A". Encoded, "p&w#d+%41" becomes
// "p%26w%23d%2B%2541", the last percent sign itself turning into "%25".
TEST(Transport, SpecialCharactersInCredentialsWorkInBothForms) {
    TProgramDir dir;
    TPlayoutSim sim(QStringLiteral("dj one"), QStringLiteral("p&w#d+%41"));
    KV_REQUIRE_SIM(sim);
    sim.Install();
    EXPECT_TRUE(BOSS_Get(QStringLiteral("action=getplaylist2"), false).contains(QStringLiteral("<Playlist")));
    // The caller encodes the file name here, because BOSS_GetEnc takes its argument as already
    // encoded; the request list below expects it unchanged.
    const QString fn = URLEncodeUTF8(QStringLiteral("D:\\Jingles\\Station ID.mp3"));
    EXPECT_TRUE(BOSS_GetEnc(QStringLiteral("action=readtag&fn=") + fn, false).contains(QStringLiteral("<File ")));
    const QString creds = QStringLiteral("GET /?user=dj%20one&pass=p%26w%23d%2B%2541&");
    // Comparing the whole list also proves that each call made exactly one request, in call order,
    // with the same credentials in both forms.
    EXPECT_EQ(sim.Requests(), QStringList({creds + QStringLiteral("action=getplaylist2"),
                                           creds + QStringLiteral("action=readtag&fn=") + fn}));
}

TEST(Transport, EmptyUserSendsNoUserPart) {
    TProgramDir dir;
    TPlayoutSim sim(QString(), QStringLiteral("pw"));
    KV_REQUIRE_SIM(sim);
    // The true here and the true given to BOSS_Get must agree, or the request would go to the
    // other instance.
    sim.Install(true);
    EXPECT_FALSE(BOSS_Get(QStringLiteral("action=playbackinfo"), true).isEmpty());
    EXPECT_EQ(sim.Requests(), QStringList{QStringLiteral("GET /?pass=pw&action=playbackinfo")});
}

TEST(Transport, MissingSettingsSendNothing) {
    TProgramDir dir;
    TPlayoutSim sim;
    KV_REQUIRE_SIM(sim);
    TReactionCounter react;
    // Site and user are given, but the empty password alone is enough to make the instance count
    // as not configured.
    SetBossInstance(false, {sim.Site(), QStringLiteral("demo"), QString()});
    EXPECT_FALSE(BOSS_IsConfigured(false));
    EXPECT_EQ(BOSS_Get(QStringLiteral("action=getplaylist2"), false), QString());
    EXPECT_EQ(react.Count, 1);
    EXPECT_EQ(BOSS_GetEnc(QStringLiteral("action=readtag&fn=x"), false), QString());
    EXPECT_EQ(react.Count, 1); // the pre-encoded form stays silent
    const QStringList fields{QStringLiteral("a=b")};
    EXPECT_EQ(BOSS_Post(&fields, false), QString());
    EXPECT_TRUE(sim.Requests().isEmpty());

    // From a worker the reaction is queued to the main thread.
    QThread *worker = QThread::create([] { BOSS_Get(QStringLiteral("action=playbackinfo"), false); });
    worker->start();
    // wait() blocks without running this thread's events, so the queued reaction cannot have run
    // yet. The count stays at 1 until processEvents delivers it and makes it 2.
    worker->wait();
    delete worker;
    EXPECT_EQ(react.Count, 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(react.Count, 2);
    EXPECT_EQ(react.Thread, QCoreApplication::instance()->thread());
    SetBossInstance(false, {});
}

// A call that sends nothing (no instance set up, or no command) had no
// answer to miss: a worker that asks next is never told of the earlier
// request's silence on its thread (a list that could not be asked for was
// said as RadioBOSS not answering).
TEST(Transport, ACallThatSendsNothingLeavesNoEarlierSilenceBehind) {
    TProgramDir dir;
    TReactionCounter react;
    quint16 closedPort;
    {
        // Listening on port 0 lets the system choose a free port. The probe closes at the end of
        // the block, which leaves a port number nobody listens on.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    // Complete settings with nobody at the other end: the request is really attempted and fails,
    // unlike with the empty instance below.
    const TBossInstance silent{QStringLiteral("http://127.0.0.1:%1").arg(closedPort), QString(), QStringLiteral("pw")};
    const TBossInstance none;
    const struct {
        const char *Name;
        std::function<TBossAnswer()> Call;
    } cases[] = {
        {"no instance", [&] { return BOSS_GetEx(QStringLiteral("action=playbackinfo"), none, false); }},
        {"no command", [&] { return BOSS_GetEx(QString(), silent, false); }},
        {"pre-encoded, no instance", [&] { return BOSS_GetEncEx(QStringLiteral("action=songrequestlist"), none, false); }},
        {"pre-encoded, no command", [&] { return BOSS_GetEncEx(QString(), silent, false); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // Each round first makes a request that gets no answer, so the flag is known to be set on
        // this thread. Without that step the final check would pass even if the call under test
        // never cleared it.
        ASSERT_FALSE(BOSS_GetEx(QStringLiteral("action=playbackinfo"), silent, false).Ok);
        ASSERT_TRUE(BOSS_LastNoAnswer());
        const TBossAnswer a = c.Call();
        EXPECT_FALSE(a.Sent);
        EXPECT_FALSE(BOSS_LastNoAnswer());
    }
}

// With the peer set to fail, the answer is Sent but not Ok and carries no text, so a caller can
// tell a failed request from one that never went out. The log gets the address with user and
// password replaced, while the command stays readable.
TEST(Transport, HttpErrorIsAFailureAndLogsNoSecret) {
    TProgramDir dir;
    TPlayoutSim sim(QStringLiteral("demo"), QStringLiteral("s3cr&t"));
    KV_REQUIRE_SIM(sim);
    sim.Install();
    sim.Control(QStringLiteral("fail=1"));
    const TBossAnswer a = BOSS_GetEx(QStringLiteral("action=getplaylist2"), false);
    EXPECT_TRUE(a.Sent);
    EXPECT_FALSE(a.Ok);
    EXPECT_TRUE(a.Text.isEmpty());
    const QString log = dir.ReadText(QStringLiteral("Kalvora.log"));
    EXPECT_TRUE(log.contains(QStringLiteral("BOSSAdapter.BOSS_Get (remote)"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("URL: ") + sim.Site() +
                             QStringLiteral("/?user=***&pass=***&action=getplaylist2")))
        << log.toStdString();
    // Only the part before the "&" is searched for. It reads the same raw and encoded
    // ("s3cr%26t"), so one check covers both spellings.
    EXPECT_FALSE(log.contains(QStringLiteral("s3cr"))) << log.toStdString();

    // A wrong password is refused by the peer and is no answer either.
    SetBossInstance(false, {sim.Site(), QStringLiteral("demo"), QStringLiteral("wrong")});
    EXPECT_FALSE(BOSS_GetEncEx(QStringLiteral("action=songrequestlist"), false).Ok);
    SetBossInstance(false, {});
}

// An empty text comes with success as well as with failure, so callers have to look at Ok and not
// at the length of Text.
TEST(Transport, EmptyBodyIsKeptApartFromFailure) {
    TProgramDir dir;
    TPlayoutSim sim;
    KV_REQUIRE_SIM(sim);
    sim.Install();
    sim.NextAnswer(QString());
    const TBossAnswer a = BOSS_GetEncEx(QStringLiteral("action=songrequestdelete&id=1"), false);
    EXPECT_TRUE(a.Ok);
    EXPECT_TRUE(a.Text.isEmpty());
    SetBossInstance(false, {});
}

TEST(Transport, ClosedPortAndStalledPeerEndWithinTheTimeouts) {
    TProgramDir dir;
    // Never used for a request; it only shows the time limits a transport has when none are given.
    const TCurlTransport defaults;
    EXPECT_EQ(defaults.ConnectTimeoutMs(), 5000);
    EXPECT_EQ(defaults.TotalTimeoutMs(), 20000);

    quint16 closedPort;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    SetBossInstance(false, {QStringLiteral("http://127.0.0.1:%1").arg(closedPort), QString(), QStringLiteral("pw")});
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(BOSS_GetEx(QStringLiteral("action=playbackinfo"), false).Ok);
    // Less than the connect limit of 5000 ms, so the failure came from the refused connection and
    // not from waiting the limit out.
    EXPECT_LT(t.elapsed(), 5000);

    TPlayoutSim sim;
    KV_REQUIRE_SIM(sim);
    sim.Install();
    sim.Control(QStringLiteral("stall=1"));
    TCurlTransport shortTimeouts(500, 1500); // the same mechanism as the 5 s / 20 s defaults, scaled down
    // The transport is a local object handed over by address, so it has to be taken out again
    // before it goes out of scope. That happens right after the request, and the last request of
    // this test runs on the normal transport.
    SetHttpTransportForTests(&shortTimeouts);
    t.restart();
    const TBossAnswer a = BOSS_GetEx(QStringLiteral("action=getplaylist2"), false);
    const qint64 took = t.elapsed();
    SetHttpTransportForTests(nullptr);
    EXPECT_FALSE(a.Ok);
    EXPECT_FALSE(a.Error.isEmpty());
    // The total limit is 1500 ms, so 5000 leaves a slow machine room and is still far below the
    // 20000 ms of the defaults.
    EXPECT_LT(took, 5000);
    // The simulator is fine again afterwards.
    EXPECT_FALSE(BOSS_Get(QStringLiteral("action=getplaylist2"), false).isEmpty());
    SetBossInstance(false, {});
}

TEST(Transport, TraceLinesAndNumberedDumps) {
    TProgramDir dir;
    TPlayoutSim sim;
    KV_REQUIRE_SIM(sim);
    sim.Install();
    SetTraceSwitchesForTests(true, true);
    const QString list = BOSS_Get(QStringLiteral("action=getplaylist2"), false);
    // A fixed answer makes the trace line predictable: "OK" gives ans=2 and a known hash.
    sim.NextAnswer(QStringLiteral("OK"));
    BOSS_Get(QStringLiteral("cmd=play%203"), false);
    const QString sched = BOSS_Get(QStringLiteral("action=schedule&type=list"), false);
    BOSS_GetEnc(QStringLiteral("action=readtag&fn=nothing"), false);
    sim.Control(QStringLiteral("fail=1"));
    BOSS_Get(QStringLiteral("action=playbackinfo"), false);
    ResetTraceForTests();

    // Hashes the UTF-8 bytes, whereas ans is compared with the QString's length. For text outside
    // ASCII the two measure different things: "ä" is one character but two hashed bytes.
    auto md5 = [](const QString &s) {
        return QString::fromLatin1(QCryptographicHash::hash(s.toUtf8(), QCryptographicHash::Md5).toHex());
    };
    const QString base = sim.Site() + QStringLiteral("/?user=***&pass=***&");
    const QStringList lines = dir.ReadText(QStringLiteral("Kalvora.trace.log")).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // One line per request, the failed one included; the indexes below follow the order of the
    // calls.
    ASSERT_EQ(lines.size(), 5);
    // Both arg calls bind to the last literal alone, before the parts are joined, so a percent
    // sign in the site could not be mistaken for a placeholder.
    EXPECT_EQ(lines[0], QStringLiteral("GET remote | ") + base + QStringLiteral("action=getplaylist2 | ans=%1 md5=%2")
                                                              .arg(list.size())
                                                              .arg(md5(list)));
    EXPECT_EQ(lines[1], QStringLiteral("GET remote | ") + base + QStringLiteral("cmd=play%203 | ans=2 md5=") + md5("OK"));
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("GETENC remote | ") + base + QStringLiteral("action=readtag&fn=nothing | ans=")));
    // The failed request still gets its line, marked GET-ERR and with length 0, but no dump: five
    // lines stand against four files.
    EXPECT_EQ(lines[4], QStringLiteral("GET-ERR remote | ") + base +
                            QStringLiteral("action=playbackinfo | ans=0 md5=d41d8cd98f00b204e9800998ecf8427e"));

    // Sorting by name gives the order of the requests because the numbers are padded to three
    // digits.
    const QStringList dumps = QDir(dir.File(QStringLiteral("tracedump"))).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(dumps, QStringList({QStringLiteral("001_getplaylist2.xml"), QStringLiteral("002_play.xml"),
                                  QStringLiteral("003_schedule-list.xml"), QStringLiteral("004_readtag.xml")}));
    QFile f(dir.File(QStringLiteral("tracedump/003_schedule-list.xml")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // A dump starts with the UTF-8 byte order mark, followed by the answer unchanged.
    EXPECT_EQ(f.readAll(), "\xEF\xBB\xBF" + sched.toUtf8());
    SetBossInstance(false, {});
}

TEST(Transport, NoTraceWhenSwitchedOff) {
    TProgramDir dir;
    TPlayoutSim sim;
    KV_REQUIRE_SIM(sim);
    sim.Install();
    SetTraceSwitchesForTests(false, false);
    BOSS_Get(QStringLiteral("action=getplaylist2"), false);
    ResetTraceForTests();
    EXPECT_FALSE(QFile::exists(dir.File(QStringLiteral("Kalvora.trace.log"))));
    SetBossInstance(false, {});
}

// What an insert that did not happen gives as the peer's words: its own
// text, or its error page's; never the transport's English (a time-out, a
// broken connection), which is no answer and goes to the log alone.
TEST(Transport, InsertRefusalIsThePeersWordsNeverTheTransports) {
    TProgramDir dir;
    TPlayoutSim sim;
    KV_REQUIRE_SIM(sim);
    sim.Install();
    TCurlTransport shortTimeouts(500, 1500);
    SetHttpTransportForTests(&shortTimeouts);
    // One way an insert can fail. Control and Answer both prepare the simulator: the first sets a
    // state, the second supplies the text of its next reply.
    struct TCase {
        const char *Name;
        const char *Control; // the simulator's state for the request
        bool Answer;         // NextAnswer below
        const char *Words;   // what Refusal must be
    };
    const TCase cases[] = {
        {"refused in words", nullptr, true, "Error: file not found"},
        {"an error page", "fail=1", false, "Error: simulated failure"},
        {"no answer", "stall=1", false, ""},
    };
    for (const TCase &c : cases) {
        if (c.Control)
            sim.Control(QString::fromLatin1(c.Control));
        if (c.Answer)
            sim.NextAnswer(QStringLiteral("Error: file not found"));
        // Filled with a text no case expects, so each round proves that the call sets Words
        // itself. In the "no answer" case "unchanged" has to become empty and NoAnswer has to turn
        // true.
        TChangeRefusal refusal{QStringLiteral("unchanged"), false};
        EXPECT_FALSE(BOSS_AddPlayEntry(-1, QStringLiteral("D:\\Calls\\0815.mp3"), QString(), false, &refusal)) << c.Name;
        EXPECT_EQ(refusal.Words, QString::fromLatin1(c.Words)) << c.Name;
        // True for the stalled case only. The comparison goes through QByteArray because == on two
        // char pointers would compare addresses, not text.
        EXPECT_EQ(refusal.NoAnswer, c.Control && QByteArray(c.Control) == "stall=1") << c.Name;
        sim.Control(QStringLiteral("unstall"));
    }
    // Has to happen before shortTimeouts goes out of scope, as the shared setting holds its
    // address.
    SetHttpTransportForTests(nullptr);
    // The transport's own words are in the log.
    EXPECT_TRUE(dir.ReadText(QStringLiteral("Kalvora.log")).contains(QStringLiteral("timed out")));
    SetBossInstance(false, {});
}
