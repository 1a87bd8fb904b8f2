// The JSON API of the running main window (offscreen), driven over HTTP on
// loopback, with the playout simulator as the main instance: the edge cases
// of the protocol, the change counter, the key made at start, a port in
// use, large bodies, and the stop with requests in flight.
#include "apiclient.h"
#include "apianswers.h"
#include "fakeshows.h"
#include "backend/backendintf.h"
#include "backend/bossinstances.h"
#include "backend/radiobossbackend.h"
#include "core/log.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "mainwindow/shell/mainform.h"
#include "mainwindow/shell/mainstate.h"
#include "pads/api/mainthreadcall.h"
#include "pads/api/remoteapi.h"
#include "simsupport/playoutsim.h"
#include "streamprint.h"
#include "support/testsupport.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTcpServer>
#include <QThread>
#include <QTreeWidget>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>

namespace {
const QByteArray Key = "4f1c0d2e9a8b7c6d5e4f30211a2b3c4d5e6f708192a3b4c5";
const QByteArray Auth = "Authorization: Bearer " + Key;

using namespace ApiAnswers;

// The simulator's list as the window shows it: the first title plays, the
// jingle after it is marked automatically.
const QByteArray Playing = "{\"position\":1,\"titel_id\":null,\"pfad\":\"D:\\\\Music\\\\Pop\\\\\","
                           "\"name\":\"Anna Blue - Morning Light.mp3\"}";
QByteArray MarkJson(int Stand, const QByteArray &Mark) {
    return "{\"stand\":" + QByteArray::number(Stand) + ",\"backend\":\"radioboss\",\"instanz\":\"haupt\",\"vormerkung\":" +
           Mark + ",\"laufend\":" + Playing + '}';
}
const QByteArray AutoMark = "{\"position\":2,\"titel_id\":null,\"pfad\":\"D:\\\\Jingles\\\\\","
                            "\"name\":\"Station ID.mp3\",\"eigene_wahl\":false}";

class ApiWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        Dir.InstallLanguageFiles();
        ResetMainState();
        LoadTransTable(QStringLiteral("de"));
        Port = FreePort();
    }
    void TearDown() override {
        Form.reset();
        SetApiShowHandlers(nullptr, nullptr);
        SetBossInstance(false, {});
        Sim.reset();
    }
    // The [Launchpad] section and the window on top of it.
    void StartWindow(const QString &Launchpad) {
        Dir.WriteText(QStringLiteral("Kalvora.ini"), QStringLiteral("[Launchpad]\r\n") + Launchpad);
        Form = std::make_unique<TMainForm>();
        Form->Timer1->stop();
        Form->SetTabOnAirPLVisible(true);
    }
    void StartWindow(bool AnotherPortIfTaken = true) {
        // The port was free when it was chosen; a test running beside may
        // have taken it since. Then another one: a request of this test must
        // never reach another test's server.
        for (int attempt = 0; attempt < 5; ++attempt) {
            StartWindow(QStringLiteral("ApiPort=%1\r\nApiAdresse=127.0.0.1\r\nApiSchluessel= %2 \r\n")
                            .arg(Port)
                            .arg(QString::fromLatin1(Key)));
            if (!AnotherPortIfTaken || (RemoteApiActive() && RemoteApiPort() == Port))
                return;
            if (attempt == 4)
                break;
            Form.reset();
            Port = FreePort();
        }
        ADD_FAILURE() << "the API found no free port";
    }
    bool StartSim() {
        Sim = std::make_unique<TPlayoutSim>();
        if (!Sim->Running())
            return false;
        Sim->Install(false);
        return true;
    }
    bool WaitFor(const std::function<bool()> &Done, int Ms = 15000) {
        QDeadlineTimer dl(Ms);
        while (!Done() && !dl.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return Done();
    }
    void ReadOnAir() {
        Form->OnAir_RefreshPlaybackInfo(false);
        ASSERT_TRUE(WaitFor([this] { return Form->PendingRefreshes() == 0; }));
        Form->OnAir_RefreshList(Form->OnAirList, false);
        ASSERT_TRUE(WaitFor([this] { return Form->PendingRefreshes() == 0; }));
    }
    TApiReply Call(const TApiCall &C) {
        const quint16 port = Port;
        return Aside([port, C] { return CurlCall(port, C); });
    }
    TApiReply Get(const QByteArray &Target, const QList<QByteArray> &Headers = {Auth}) {
        TApiCall c;
        c.Target = Target;
        c.Headers = Headers;
        return Call(c);
    }
    int StandOf(const TApiReply &R) {
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("^\\{\"stand\":(\\d+),")).match(QString::fromLatin1(R.Body));
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }

    TProgramDir Dir;
    TScriptedDialogs Dialogs;
    std::unique_ptr<TPlayoutSim> Sim;
    std::unique_ptr<TMainForm> Form;
    quint16 Port = 0;
};
} // namespace

TEST_F(ApiWindowTest, EdgeCasesOfTheProtocolOverHttp) {
    StartWindow();
    ASSERT_TRUE(RemoteApiActive());
    KV_REQUIRE_SIM_STARTED(StartSim());
    ReadOnAir();
    ASSERT_EQ(Form->OnAirList->topLevelItemCount(), 7);

    // Until a Launchpad host runs, the show path is unavailable and the mark works.
    EXPECT_EQ(Get("/api/v1/show").Status, 503);
    EXPECT_EQ(Get("/api/v1/show").Body, Unavailable);
    TApiCall put;
    put.Method = "PUT";
    put.Target = "/api/v1/show";
    put.Headers = {Auth};
    put.SendBody = true;
    put.Body = "{\"show\":\"Morgenshow\"}";
    EXPECT_EQ(Call(put).Status, 503);
    const QByteArray mark = MarkJson(1, AutoMark);
    EXPECT_EQ(Get("/api/v1/vormerkung").Body, mark);

    TFakeShows host;
    host.Shows = {QStringLiteral("Morgenshow"), QStringLiteral("Äbend-Show "), QStringLiteral("Tab\tNeu\nZeile\x01\x1f\b\f\r"),
                  QStringLiteral("42"), QStringLiteral("Äbend-Show")};
    host.Current = QStringLiteral("Morgenshow");
    host.Register();
    const QByteArray shows = "[\"Morgenshow\",\"\\u00C4bend-Show \",\"Tab\\tNeu\\nZeile\\u0001\\u001F\\b\\f\\r\","
                             "\"42\",\"\\u00C4bend-Show\"]";
    const QByteArray morning = "{\"aktuelle_show\":\"Morgenshow\",\"shows\":" + shows + '}';

    struct Case {
        QByteArray Method, Target;
        QList<QByteArray> Headers;
        std::optional<QByteArray> Body;
        long Status;
        QByteArray Answer;
    };
    const QList<Case> cases = {
        // Authorization forms: missing, Basic, the key glued to the word, a wrong key.
        {"GET", "/api/v1/show", {}, {}, 401, Unauthorized},
        {"GET", "/api/v1/show", {"Authorization: Basic " + Key.toBase64()}, {}, 401, Unauthorized},
        {"GET", "/api/v1/show", {"Authorization: Bearer" + Key}, {}, 401, Unauthorized},
        {"GET", "/api/v1/show", {"Authorization: Bearer " + Key.left(47) + "0"}, {}, 401, Unauthorized},
        {"GET", "/api/v1/vormerkung", {"Authorization: Bearer " + Key + "0"}, {}, 401, Unauthorized},
        {"GET", "/nirgends", {}, {}, 401, Unauthorized},
        {"GET", "/api/v1/show", {"Authorization: bearer " + Key}, {}, 200, morning},
        {"GET", "/api/v1/show", {"Authorization: BEARER " + Key}, {}, 200, morning},
        {"GET", "/api/v1/show", {"Authorization:    bEaReR    " + Key + "   "}, {}, 200, morning},
        // Paths: one trailing slash goes, a query is not part of the path.
        {"GET", "/API/V1/SHOW/", {Auth}, {}, 200, morning},
        {"GET", "/api/v1/show?x=1", {Auth}, {}, 200, morning},
        {"GET", "/api/v1/show//", {Auth}, {}, 404, NoPath},
        {"GET", "/", {Auth}, {}, 404, NoPath},
        {"GET", "/api/v1/vormerkung/?stand=1", {Auth}, {}, 200, mark},
        // Methods.
        {"DELETE", "/api/v1/show", {Auth}, {}, 405, NoMethod},
        {"POST", "/api/v1/vormerkung", {Auth}, QByteArray("{}"), 405, NoMethod},
        {"get", "/api/v1/vormerkung", {Auth}, {}, 200, mark},
        {"FROBNICATE", "/api/v1/show", {Auth}, {}, 405, NoMethod},
        // Bodies of a switch.
        {"PUT", "/api/v1/show", {Auth}, QByteArray("{\"Show\":\"Morgenshow\"}"), 400, BadBody},
        {"PUT", "/api/v1/show", {Auth}, QByteArray("{\"show\":true}"), 400, BadBody},
        {"PUT", "/api/v1/show", {Auth}, QByteArray("{\"show\":null}"), 400, BadBody},
        {"PUT", "/api/v1/show", {Auth}, QByteArray("{\"show\":[\"42\"]}"), 400, BadBody},
        {"POST", "/api/v1/show", {Auth}, QByteArray("{\"show\":\"   \"}"), 400, BadBody},
        {"PUT", "/api/v1/show", {Auth}, QByteArray("kein JSON"), 400, BadBody},
        {"PUT", "/api/v1/show", {Auth}, {}, 400, BadBody},
        {"PUT", "/api/v1/show", {Auth}, QByteArray("{\"show\":\"Nachtshow\"}"), 404, NoShow},
        {"PUT", "/api/v1/show", {Auth}, QByteArray("{\"show\":7}"), 404, NoShow},
    };
    for (const Case &c : cases) {
        TApiCall call;
        call.Method = c.Method;
        call.Target = c.Target;
        call.Headers = c.Headers;
        call.SendBody = c.Body.has_value();
        call.Body = c.Body.value_or(QByteArray());
        const TApiReply r = Call(call);
        const std::string what = (c.Method + " " + c.Target + " " + c.Headers.value(0)).toStdString();
        EXPECT_EQ(r.Status, c.Status) << what << " " << r.Error;
        EXPECT_EQ(r.Body, c.Answer) << what;
        EXPECT_EQ(r.Header("Content-Type"), QByteArray("application/json; charset=utf-8")) << what;
        EXPECT_EQ(r.Header("WWW-Authenticate"), c.Status == 401 ? QByteArray("Bearer") : QByteArray()) << what;
    }
    // HEAD: the status and head of the answer, no body.
    TApiCall headCall;
    headCall.Method = "HEAD";
    headCall.Target = "/api/v1/show";
    headCall.Headers = {Auth};
    const TApiReply head = Call(headCall);
    EXPECT_EQ(head.Status, 405);
    EXPECT_EQ(head.Header("Content-Length"), QByteArray::number(NoMethod.size()));
    EXPECT_TRUE(head.Body.isEmpty());

    // A switch: the show as a set spells it; blanks and case do not matter.
    put.Body = "{\"show\":\"  \\u00e4BEND-show \"}";
    TApiReply r = Call(put);
    EXPECT_EQ(r.Status, 200);
    EXPECT_EQ(r.Body, "{\"aktuelle_show\":\"\\u00C4bend-Show\",\"shows\":" + shows + '}');
    put.Method = "POST";
    put.Body = "{\"show\":42}";
    EXPECT_EQ(Call(put).Body, "{\"aktuelle_show\":\"42\",\"shows\":" + shows + '}');
    // A body announced with "Expect: 100-continue" is asked for and read.
    put.Headers = {Auth, "Expect: 100-continue"};
    put.Body = "{\"show\":\"morgenshow\"}";
    r = Call(put);
    EXPECT_TRUE(r.Continued);
    EXPECT_EQ(r.Body, morning);
    // Nothing but the show changed: the mark reads as before.
    EXPECT_EQ(Get("/api/v1/vormerkung").Body, mark);
}

TEST_F(ApiWindowTest, StandCountsChangesOfTheMarkBetweenReads) {
    StartWindow();
    KV_REQUIRE_SIM_STARTED(StartSim());
    ReadOnAir();
    const int first = StandOf(Get("/api/v1/vormerkung"));
    ASSERT_GE(first, 1);
    EXPECT_EQ(StandOf(Get("/api/v1/vormerkung")), first); // nothing changed

    // The presenter moves the mark onto the title with umlauts.
    Form->MoveMark(+1, false);
    TApiReply r = Get("/api/v1/vormerkung");
    EXPECT_EQ(r.Body, MarkJson(first + 1, "{\"position\":3,\"titel_id\":null,\"pfad\":\"D:\\\\Music\\\\Rock\\\\\","
                                          "\"name\":\"The Rivets - \\u00DCber den D\\u00E4chern.mp3\","
                                          "\"eigene_wahl\":true}"));
    // Moved twice between two reads: one more.
    Form->MoveMark(+1, false);
    Form->MoveMark(+1, false);
    r = Get("/api/v1/vormerkung");
    EXPECT_EQ(StandOf(r), first + 2);
    EXPECT_TRUE(r.Body.contains("\"position\":6,")) << r.Body; // the stop command is passed over
    // Moved and back: unchanged.
    Form->MoveMark(-1, false);
    Form->MoveMark(+1, false);
    EXPECT_EQ(StandOf(Get("/api/v1/vormerkung")), first + 2);

    // A title with a line break and quotation marks in its name, marked automatically.
    Form->CueState().MarkIsAuto = true;
    ASSERT_TRUE(GetBackend()->Playout()->AddEntry(-2, QStringLiteral("D:\\Neu\\Zeile\nzwei \"B\".mp3"), QString(), tgMain));
    ReadOnAir();
    r = Get("/api/v1/vormerkung");
    EXPECT_EQ(StandOf(r), first + 3);
    EXPECT_TRUE(r.Body.contains("\"pfad\":\"D:\\\\Neu\\\\\",\"name\":\"Zeile\\nzwei \\\"B\\\".mp3\",\"eigene_wahl\":false"))
        << r.Body;
}

TEST_F(ApiWindowTest, KeyMadeAtStartIsStoredAndStays) {
    StartWindow(QStringLiteral("ApiPort=%1\r\nApiAdresse=127.0.0.1\r\nApiSchluessel=  \r\n").arg(Port));
    ASSERT_TRUE(RemoteApiActive());
    const QRegularExpression line(QStringLiteral("^ApiSchluessel=([0-9a-f]{48})\\r?$"),
                                  QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = line.match(Dir.ReadText(QStringLiteral("Kalvora.ini")));
    ASSERT_TRUE(m.hasMatch()) << Dir.ReadText(QStringLiteral("Kalvora.ini"));
    const QByteArray key = m.captured(1).toLatin1();
    EXPECT_EQ(Get("/api/v1/vormerkung", {"Authorization: Bearer " + key}).Status, 200);
    // The window writes its own settings when it closes; the key stays.
    Form.reset();
    EXPECT_EQ(line.match(Dir.ReadText(QStringLiteral("Kalvora.ini"))).captured(1).toLatin1(), key);
    EXPECT_TRUE(Dir.ReadText(QStringLiteral("Kalvora.ini")).contains(QStringLiteral("[Start]"))); // it did write
}

TEST_F(ApiWindowTest, NoPortStartsNothing) {
    for (const QString &launchpad : {QStringLiteral("ApiPort=0\r\n"), QStringLiteral("ApiAdresse=127.0.0.1\r\n"),
                                     QStringLiteral("ApiPort=-5\r\n")}) {
        StartWindow(launchpad);
        EXPECT_FALSE(RemoteApiActive()) << launchpad;
        EXPECT_FALSE(Dir.ReadText(QStringLiteral("Kalvora.ini")).contains(QStringLiteral("ApiSchluessel")));
        Form.reset();
    }
}

TEST_F(ApiWindowTest, PortInUseIsReportedAndTheProgramRunsOn) {
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, Port));
    const QString reason = QStringLiteral("The bound address is already in use");
    struct Case {
        bool Texts;
        QString Status;
    };
    for (const Case &c : {Case{true, QStringLiteral("Die JSON-Schnittstelle konnte nicht gestartet werden: ") + reason},
                          Case{false, QStringLiteral("The interface could not be started: ") + reason}}) {
        if (!c.Texts) {
            // A language file without the text.
            QString de = Dir.ReadText(QStringLiteral("Language/de.txt"));
            de.remove(QRegularExpression(QStringLiteral("^Api-fail=[^\\n]*\\n"), QRegularExpression::MultilineOption));
            Dir.WriteText(QStringLiteral("Language/de.txt"), de);
        }
        QFile::remove(LogFileName());
        StartWindow(false); // the port is taken on purpose
        EXPECT_EQ(StatusPanelText(), c.Status);
        EXPECT_FALSE(RemoteApiActive());
        const QString log = Dir.ReadText(QFileInfo(LogFileName()).fileName());
        EXPECT_TRUE(log.contains(QStringLiteral("[ERROR] RemoteApi.RemoteApiStart: not started: ") + reason +
                                 QStringLiteral(" | 127.0.0.1:") + QString::number(Port)))
            << log;
        // A second start does nothing until the stop.
        RemoteApiStart();
        EXPECT_EQ(Dir.ReadText(QFileInfo(LogFileName()).fileName()).count(QStringLiteral("not started")), 1);
        Form.reset();
    }
    // The program runs on without the API.
    LoadTransTable(QStringLiteral("de"));
    StartWindow();
    KV_REQUIRE_SIM_STARTED(StartSim());
    ReadOnAir();
    EXPECT_EQ(Form->OnAirList->topLevelItemCount(), 7);
    EXPECT_EQ(Form->OnAirList->topLevelItem(0)->text(0), QStringLiteral("Anna Blue - Morning Light.mp3"));
}

TEST_F(ApiWindowTest, LargeBodiesAreNeverKeptAndTheServerAnswersMeanwhile) {
    StartWindow();
    const long before = PeakRssKb();
    // 100 MB announced with its length: answered at once, the other clients
    // meanwhile, and the connection ends after a bounded part of the body
    // has been thrown away (a client never holds it by sending on).
    std::atomic<qint64> sent{0};
    const quint16 port = Port;
    const QByteArray bad = BadBody;
    auto upload = std::async(std::launch::async, [port, &sent, bad] {
        const qint64 total = 100'000'000;
        const int fd = RawSend(port, "PUT /api/v1/show HTTP/1.1\r\nHost: x\r\n" + Auth +
                                         "\r\nContent-Length: " + QByteArray::number(total) + "\r\n\r\n");
        const QByteArray zeros(64 * 1024, '\0');
        QByteArray got;
        while (fd >= 0 && sent < total && !got.endsWith(bad)) {
            const ssize_t n = ::send(fd, zeros.constData(), size_t(qMin<qint64>(zeros.size(), total - sent)), MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += n;
            char buf[4096];
            for (ssize_t r; (r = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT)) > 0;)
                got.append(buf, r);
        }
        // The rest of it, and the end.
        return got + RawReadAll(fd, 20000);
    });
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Get("/api/v1/vormerkung").Status, 200);
    const QByteArray answer = Aside([&upload] { return upload.get(); });
    EXPECT_LT(sent, 100'000'000);
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 400 Bad Request\r\n")) << answer;
    EXPECT_TRUE(answer.endsWith("\r\n\r\n" + BadBody)) << answer;

    // The same in chunks, through curl.
    TApiCall chunked;
    chunked.Method = "POST";
    chunked.Target = "/api/v1/show";
    chunked.Headers = {Auth};
    chunked.StreamBytes = 100'000'000;
    chunked.Chunked = true;
    const TApiReply r = Call(chunked);
    EXPECT_EQ(r.Status, 400) << r.Error;
    EXPECT_EQ(r.Body, BadBody);
    EXPECT_EQ(Get("/api/v1/vormerkung").Status, 200);
    // A buffered body would have cost at least 100 MB.
    EXPECT_LT(PeakRssKb() - before, 40 * 1024);
}

TEST_F(ApiWindowTest, MalformedAndPipelinedRequestsOnAPlainSocket) {
    StartWindow();
    struct Case {
        QByteArray Sent;
        QList<QByteArray> Answers; // status lines in order
        QByteArray Tail;           // the end of what came back
    };
    const QByteArray close = "Connection: close\r\n\r\n";
    const QList<Case> cases = {
        {"get /api/v1/vormerkung HTTP/1.1\r\n" + Auth + "\r\n" + close, {"HTTP/1.1 200 OK"}, "}"},
        {"GET /api/v1/vormerkung HTTP/1.1\r\n\r\nGET /api/v1/vormerkung HTTP/1.1\r\n" + Auth + "\r\n" + close,
         {"HTTP/1.1 401 Unauthorized", "HTTP/1.1 200 OK"}, "}"},
        {"HEAD /api/v1/show HTTP/1.1\r\n" + Auth + "\r\n\r\nGET /x HTTP/1.1\r\n" + Auth + "\r\n" + close,
         {"HTTP/1.1 405 Method Not Allowed", "HTTP/1.1 404 Not Found"}, NoPath},
        {"GET /api/v1/vormerkung HTTP/1.0\r\n" + Auth + "\r\n\r\n", {"HTTP/1.1 200 OK"}, "}"},
        {"GET /\r\n\r\n", {"HTTP/1.1 400 Bad Request"}, "{\"fehler\":\"ungueltige Anfrage\"}"},
        {"GET /" + QByteArray(20000, 'a') + " HTTP/1.1\r\n\r\n", {"HTTP/1.1 431 Request Header Fields Too Large"},
         "{\"fehler\":\"Anfragekopf zu gross\"}"},
    };
    const quint16 port = Port;
    for (const Case &c : cases) {
        const QByteArray got = Aside([port, &c] { return RawExchange(port, c.Sent); });
        QList<QByteArray> lines;
        const QRegularExpression status(QStringLiteral("HTTP/1\\.1 \\d{3} [^\\r\\n]*"));
        for (auto it = status.globalMatch(QString::fromLatin1(got)); it.hasNext();)
            lines << it.next().captured(0).toLatin1();
        EXPECT_EQ(lines, c.Answers) << c.Sent.left(60) << "\n" << got.left(300);
        EXPECT_TRUE(got.endsWith(c.Tail)) << c.Sent.left(60) << "\n" << got.left(300);
    }
}

TEST_F(ApiWindowTest, StopWithRequestsInFlightAnswersThemAndNeverWaits) {
    StartWindow();
    // This thread does not run its event loop now: mark requests wait for it,
    // each on its connection thread.
    const QByteArray request = "GET /api/v1/vormerkung HTTP/1.1\r\n" + Auth + "\r\nConnection: close\r\n\r\n";
    const auto waitFor = [](int N) {
        QDeadlineTimer dl(10000);
        while (ApiMainThread::Waiting() < N && !dl.hasExpired())
            QThread::msleep(2);
        return ApiMainThread::Waiting() == N;
    };
    const int first = RawSend(Port, request);
    ASSERT_TRUE(waitFor(1));
    const int second = RawSend(Port, request);
    ASSERT_TRUE(waitFor(2));
    // One more as the stop begins: waiting or not yet read when it does.
    const int third = RawSend(Port, request);

    QElapsedTimer t;
    t.start();
    Form.reset(); // the stop begins
    // A stop that waited for the main thread would take the whole wait of
    // the first request (5 s) before it could end.
    EXPECT_LT(t.elapsed(), 4500);

    for (const int fd : {first, second, third}) {
        const QByteArray got = RawReadAll(fd);
        EXPECT_TRUE(got.startsWith("HTTP/1.1 503 Service Unavailable\r\n")) << got;
        EXPECT_TRUE(got.endsWith("\r\n\r\n" + Unavailable)) << got;
    }
    EXPECT_EQ(ApiMainThread::Waiting(), 0);
    // The jobs of the waiting requests run now and touch nothing; the port is closed.
    QCoreApplication::processEvents();
    EXPECT_TRUE(RawExchange(Port, request, 2000).isEmpty());
}
