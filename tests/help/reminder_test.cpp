// The update reminder: what each answer does (Escape never skips), the
// worker's hand-back, and the HTTPS client against a TLS server on loopback
// (its rules: reminderrules_test.cpp).
#include "core/kvxshared.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "mainwindow/help/updatereminder.h"
#include "mainwindow/help/rules/webaccess.h"
#include "support/testsupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>

namespace {
// Processes events while it waits, because calls queued for the main thread are delivered only
// then. Done is tested before the time, so a condition that already holds returns true without
// handling an event. On a timeout the result is false, and the caller has to check it.
bool WaitFor(const std::function<bool()> &Done, int Ms = 15000) {
    QElapsedTimer t;
    t.start();
    while (!Done()) {
        if (t.elapsed() > Ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Presses Key in the reminder box as soon as it is up.
void PressInBox(int Key) {
    // The timer must be armed before the box opens: the call that shows the box blocks, and the
    // timer then fires from the box's own event loop.
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, Key] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || box->objectName() != QLatin1String("UpdateReminderBox"))
            return;
        // Stopped before the key is sent, so that the key goes out once only. The timer is inside
        // its own signal here, hence deleteLater instead of delete.
        poll->stop();
        poll->deleteLater();
        QTest::keyClick(box, Qt::Key(Key));
    });
    poll->start(10);
}

// Collects the effects of an answer: addresses that would go to the browser land in Opened,
// versions to be skipped in Skipped. Env.Ask stays unset here, so a test gets the real message box
// unless it sets its own.
class ReminderTest : public ::testing::Test {
protected:
    void SetUp() override {
        Dir.InstallLanguageFiles();
        LoadTransTable(QStringLiteral("de"));
        SetUrlOpener([this](const QString &Url) {
            Opened << Url;
            return true;
        });
        // Host and LangId go into the addresses the tests expect. Local is lower than the versions
        // offered below, so these count as newer.
        Env.Host = QStringLiteral("updates.example.org");
        Env.Local = QStringLiteral("1.0.0.001");
        Env.LangId = QStringLiteral("en");
        Env.StoreSkipped = [this](const QString &V) { Skipped << V; };
    }
    void TearDown() override {
        // Both hooks outlive the test, and the opener captures this fixture, so they are cleared
        // before it is destroyed.
        SetUrlOpener(nullptr);
        SetWebGet(nullptr);
    }
    TProgramDir Dir;
    TUpdateReminderEnv Env;
    QStringList Opened, Skipped;
};
} // namespace

TEST_F(ReminderTest, AnswersOfTheRealBoxEscapeIsNo) {
    struct TCase {
        int Key;
        bool Opens, Skips;
    } const cases[] = {
        {Qt::Key_Escape, false, false}, // Escape means No: the version is offered again next time
        {Qt::Key_N, false, false},
        {Qt::Key_Return, true, false},  // Yes is the default button
    };
    // The lists are emptied in each round so that one answer's effect cannot pass for the next
    // one's. PressInBox has to come before ShowUpdateReminder, which returns only after the box is
    // closed.
    for (const auto &c : cases) {
        Opened.clear();
        Skipped.clear();
        PressInBox(c.Key);
        ShowUpdateReminder(QStringLiteral("2.1.0.005"), Env);
        EXPECT_EQ(!Opened.isEmpty(), c.Opens) << c.Key;
        EXPECT_EQ(!Skipped.isEmpty(), c.Skips) << c.Key;
    }
    // Opened still holds the result of the last round, the Return key. The address is built from
    // Env.Host and Env.LangId.
    EXPECT_EQ(Opened, QStringList{"https://updates.example.org/apps/Kalvora/?lang=en"});
    // Cancel (its own button) skips this version.
    Skipped.clear();
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        poll->stop();
        poll->deleteLater();
        // Clicks the button itself, since Escape already stands for No and does not reach Cancel.
        box->button(QMessageBox::Cancel)->click();
    });
    poll->start(10);
    ShowUpdateReminder(QStringLiteral("2.1.0.005"), Env);
    // The version stored is the one offered, not the installed one.
    EXPECT_EQ(Skipped, QStringList{"2.1.0.005"});
}

TEST_F(ReminderTest, TextIsSpokenAndAsked) {
    QString caption, text;
    // Replaces the box, so the call returns without a window and the test sees exactly what would
    // have been asked.
    Env.Ask = [&](const QString &C, const QString &T) {
        caption = C;
        text = T;
        return mrNo;
    };
    ShowUpdateReminder(QStringLiteral("2.1.0.005"), Env);
    EXPECT_EQ(caption, Tr(QStringLiteral("UpdRem-Tit")));
    // The offered version comes first in the message and the installed one second; a blank line
    // separates it from what follows.
    EXPECT_TRUE(text.startsWith(TransLang(QStringLiteral("UpdRem-Msg"), {QStringLiteral("2.1.0.005"), Env.Local}) +
                                QStringLiteral("\r\n\r\n")));
    EXPECT_TRUE(text.endsWith(Tr(QStringLiteral("UpdRem-Opt-Skip"))));
    // The status text is a spoken lead-in followed by the same text the box shows, so a listener
    // gets the whole question.
    EXPECT_EQ(StatusPanelText(), Tr(QStringLiteral("UpdRem-Spk")) + QStringLiteral("\r\n") + text);
    EXPECT_TRUE(Opened.isEmpty());
    EXPECT_TRUE(Skipped.isEmpty());
}

TEST_F(ReminderTest, WorkerHandsTheAnswerToTheMainThread) {
    QStringList urls;
    Qt::HANDLE mainThread = QThread::currentThreadId();
    // Starts as true, so the check below also fails if the fetch never ran.
    bool fetchedOnMain = true;
    // This hook runs on the worker thread. The test reads what it writes only after the answer has
    // reached the main thread.
    SetWebGet([&](const QString &Url, qsizetype) {
        urls << Url;
        fetchedOnMain = QThread::currentThreadId() == mainThread;
        TWebReply r;
        r.Ok = true;
        r.Body = "2.1.0.005\nrelease notes follow\n";
        return r;
    });
    QStringList asked;
    Env.Skipped = QStringLiteral("2.1.0.004");
    Env.Ask = [&](const QString &, const QString &T) {
        asked << T;
        EXPECT_EQ(QThread::currentThreadId(), mainThread);
        return mrCancel;
    };
    QObject receiver;
    ASSERT_TRUE(StartUpdateReminderCheck(&receiver, Env));
    ASSERT_TRUE(WaitFor([&] { return !asked.isEmpty(); }));
    EXPECT_FALSE(fetchedOnMain);
    EXPECT_EQ(urls, QStringList{"https://updates.example.org/apps/Kalvora/version.txt"});
    // The skip is stored after Ask returns, but within the same event on the main thread. WaitFor
    // looks at its condition only between events, so the list is already filled here.
    EXPECT_EQ(Skipped, QStringList{"2.1.0.005"});

    // A reply for a receiver that is gone is dropped: the fetch is held until
    // the receiver has been destroyed.
    std::atomic<bool> release{false}, returned{false};
    SetWebGet([&](const QString &, qsizetype) {
        // Holds the worker inside the fetch until the test lets it go, which makes the order
        // certain: the receiver is destroyed first, the reply comes afterwards.
        while (!release)
            QThread::yieldCurrentThread();
        TWebReply r;
        r.Ok = true;
        // A version newer than Env.Local and not the skipped one, so a delivered reply would lead
        // to a question and fill the list.
        r.Body = "2.2.0.000";
        returned = true;
        return r;
    });
    asked.clear();
    {
        QObject gone;
        ASSERT_TRUE(StartUpdateReminderCheck(&gone, Env));
    }
    release = true;
    ASSERT_TRUE(WaitFor([&] { return bool(returned); }));
    // The flag is set just before the hook returns. These rounds give a reply that was wrongly
    // passed on the chance to arrive before the list is checked.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_TRUE(asked.isEmpty());
    // Without an installed client nothing starts.
    SetWebGet(nullptr);
    EXPECT_FALSE(StartUpdateReminderCheck(&receiver, Env));
}

namespace {
// A TLS file server on loopback (python's http.server) serving Root.
class TTlsServer {
public:
    // Returns true once the server can be reached. Port 0 in the script lets the system pick a
    // free port, so several servers can run side by side; the script prints the number after the
    // socket has been bound and wrapped in TLS.
    bool Start(const TProgramDir &Dir, const QString &Root, const QString &Cert, const QString &Key) {
        Dir.WriteText(QStringLiteral("serve.py"),
                      QStringLiteral("import http.server, ssl, sys, os\n"
                                     "os.chdir(sys.argv[1])\n"
                                     "s = http.server.HTTPServer(('127.0.0.1', 0), http.server.SimpleHTTPRequestHandler)\n"
                                     "c = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)\n"
                                     "c.minimum_version = ssl.TLSVersion.TLSv1_2\n"
                                     "c.load_cert_chain(sys.argv[2], sys.argv[3])\n"
                                     "s.socket = c.wrap_socket(s.socket, server_side=True)\n"
                                     "print(s.server_address[1], flush=True)\n"
                                     "s.serve_forever()\n"));
        FProc.start(QStringLiteral("/usr/bin/python3"), {Dir.File(QStringLiteral("serve.py")), Root, Cert, Key});
        if (!FProc.waitForStarted(5000))
            return false;
        // An exit of the script ends the wait too, so a bad certificate or a missing module does
        // not use up the full ten seconds.
        if (!WaitFor([&] { return FProc.canReadLine() || FProc.state() != QProcess::Running; }, 10000))
            return false;
        // If the script ended without printing a port, the line is empty or no number, toInt gives
        // 0 and Start fails.
        Port = FProc.readLine().trimmed().toInt();
        return Port > 0;
    }
    ~TTlsServer() {
        // The script serves until it is killed. Waiting afterwards ensures that the process has
        // ended before its QProcess is destroyed.
        FProc.kill();
        FProc.waitForFinished(5000);
    }
    // Meaningful only after Start has returned true; until then Port is 0.
    QString Host() const { return QStringLiteral("127.0.0.1:%1").arg(Port); }
    int Port = 0;

private:
    QProcess FProc;
};

bool RunOpenSsl(const QStringList &Args) {
    QProcess p;
    p.start(QStringLiteral("openssl"), Args);
    // A program that cannot be started, runs past 30 seconds, crashes or ends with a code other
    // than 0 all give false.
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}
} // namespace

// The real client against TLS servers on loopback: one whose certificate the
// rig's test CA signed (the rig installs that CA into the system store), one
// signed by a CA nobody trusts.
TEST(WebClient, HttpsVersionFileFromLoopbackServer) {
    KV_REQUIRE_RIG("KV_TEST_CA");
    // The server's certificate and key, and the key of the second CA, are looked up in the folder
    // that holds the test CA.
    const QString pki = QFileInfo(RigEnv("KV_TEST_CA")).absolutePath();
    TProgramDir dir;
    // The folders below "www" repeat the path of the address, because the server maps the request
    // path straight onto its root.
    QDir(dir.Dir()).mkpath(QStringLiteral("www/apps/Kalvora"));
    dir.WriteText(QStringLiteral("www/apps/Kalvora/version.txt"), QStringLiteral("99.1.0.005\nnotes\n"));
    TTlsServer server;
    ASSERT_TRUE(server.Start(dir, dir.File(QStringLiteral("www")), pki + QStringLiteral("/server.crt"),
                             pki + QStringLiteral("/server.key")));
    const QString host = server.Host();

    // The second argument limits the size of the reply. The file has 17 characters, so 4096 lets
    // it through, while the limit of 4 further down does not.
    const TWebReply ok = CurlWebGet(MakerUrl(host, QStringLiteral("/apps/Kalvora/version.txt")), 4096);
    EXPECT_TRUE(ok.Ok) << ok.Error.toStdString();
    // Only the first line counts as the version; the notes after it are ignored.
    EXPECT_EQ(ReminderRemoteVersion(ok.Body), QStringLiteral("99.1.0.005"));
    // An HTTP error status counts as a failed fetch even though the connection itself worked, and
    // Error carries the status.
    const TWebReply missing = CurlWebGet(MakerUrl(host, QStringLiteral("/apps/Kalvora/none.txt")), 4096);
    EXPECT_FALSE(missing.Ok);
    EXPECT_EQ(missing.Error, QStringLiteral("HTTP status 404"));
    // A certificate from a CA nobody trusts is refused.
    const QString k = dir.File(QStringLiteral("other.key")), csr = dir.File(QStringLiteral("other.csr")),
                  crt = dir.File(QStringLiteral("other.crt")), ext = dir.File(QStringLiteral("other.ext"));
    // The certificate names the loopback address, so the host matches and the unknown CA is left
    // as the reason for a refusal.
    dir.WriteText(QStringLiteral("other.ext"), QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:localhost\n"));
    // The key is written without a passphrase, since the server script loads it with nobody there
    // to type one.
    ASSERT_TRUE(RunOpenSsl({"req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=localhost", "-keyout", k, "-out", csr}));
    // The serial number file goes into the test's own folder, so signing writes nothing next to
    // the rig's CA.
    ASSERT_TRUE(RunOpenSsl({"x509", "-req", "-in", csr, "-CA", RigEnv("KV_UNTRUSTED_CA"), "-CAkey",
                            pki + QStringLiteral("/other-ca.key"), "-CAcreateserial", "-CAserial",
                            dir.File(QStringLiteral("other.srl")), "-days", "2", "-extfile", ext, "-out", crt}));
    TTlsServer untrusted;
    // Serves the same folder as the first server; apart from the port, only the certificate and
    // its key differ.
    ASSERT_TRUE(untrusted.Start(dir, dir.File(QStringLiteral("www")), crt, k));
    const TWebReply refused = CurlWebGet(MakerUrl(untrusted.Host(), QStringLiteral("/apps/Kalvora/version.txt")), 4096);
    EXPECT_FALSE(refused.Ok);
    EXPECT_TRUE(refused.Body.isEmpty());
    // A reply larger than allowed is refused.
    EXPECT_FALSE(CurlWebGet(MakerUrl(host, QStringLiteral("/apps/Kalvora/version.txt")), 4).Ok);

    // The whole check with the real client: the box is offered and Cancel skips.
    TProgramDir texts;
    texts.InstallLanguageFiles();
    LoadTransTable(QStringLiteral("de"));
    // The check does not start without an installed client, so this must come before
    // StartUpdateReminderCheck.
    SetWebGet(&CurlWebGet);
    TUpdateReminderEnv env;
    env.Host = host;
    env.Local = OwnVersion();
    env.LangId = QStringLiteral("de");
    QStringList skipped;
    env.StoreSkipped = [&](const QString &V) { skipped << V; };
    bool asked = false;
    env.Ask = [&](const QString &, const QString &) {
        asked = true;
        return mrCancel;
    };
    QObject receiver;
    ASSERT_TRUE(StartUpdateReminderCheck(&receiver, env));
    // EXPECT instead of ASSERT, so that a timeout still reaches the last line, which removes the
    // global client for the tests that follow.
    EXPECT_TRUE(WaitFor([&] { return asked; }));
    EXPECT_EQ(skipped, QStringList{"99.1.0.005"});
    SetWebGet(nullptr);
}
