// Work on the file server that the program's end waits for gives up within
// its bound when the server is silent (it takes the connection and never
// says a word): the file tab's lister at its end, and every background
// session once the network work is given up (the program ends).
#include "core/netpool.h"
#include "core/threadwatch.h"
#include "files/bgsession.h"
#include "files/dirlister.h"
#include "support/stallproxy.h"
#include "support/testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QtCore/qtestsupport_core.h>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace {
// A server that takes the connection and never says a word: a relay whose
// gate stays closed.
struct TSilentServer : TStallProxy {
    TSilentServer() : TStallProxy(1, true) {}
    bool Connected() const { return ClientAtGate(); }
};

TFileServerSettings Silent(int Port) {
    TFileServerSettings s;
    s.Mode = fmPassive;
    s.Host = QStringLiteral("127.0.0.1");
    s.Port = Port;
    s.User = QStringLiteral("u");
    s.Password = QStringLiteral("p");
    // The probe would only find the port open.
    s.Probe = [](const QString &, int, int) { return true; };
    return s;
}

bool WaitFor(const std::function<bool()> &Done, int Ms) { return QTest::qWaitFor(Done, Ms); }

// The threads of this process now.
int ProcessThreads() { return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size()); }
} // namespace

TEST(GivingUp, TheListerEndsWithinItsBoundWhileASilentServerHoldsItsListing) {
    TSilentServer server;
    auto lister = std::make_unique<TDirLister>();
    TDirRequest r;
    r.Settings = Silent(server.Port);
    r.Dir = QStringLiteral("/");
    r.Panel = TPanelKind::FTP;
    QObject context;
    lister->List(r, &context, [](const TLoadDirResult &) {});
    ASSERT_TRUE(WaitFor([&] { return server.Connected(); }, 10000)) << "the listing never reached the server";
    QElapsedTimer t;
    t.start();
    lister.reset();
    EXPECT_LT(t.elapsed(), 4500) << "the lister's end waited for the silent server";
}

// The lister's thread left to end on its own is joined once it has ended,
// on the window's thread: a join of a finished thread, not a wait on a peer.
TEST(GivingUp, TheListerLeftToEndOnItsOwnIsJoinedWithoutAWaitOnAPeer) {
    QStringList guarded;
    SetThreadGuardHandler([&guarded](const QString &M) { guarded << M; });
    SetThreadGuard(true);
    auto server = std::make_unique<TSilentServer>();
    auto lister = std::make_unique<TDirLister>();
    TDirRequest r;
    r.Settings = Silent(server->Port);
    r.Dir = QStringLiteral("/");
    r.Panel = TPanelKind::FTP;
    QObject context;
    lister->List(r, &context, [](const TLoadDirResult &) {});
    ASSERT_TRUE(WaitFor([&] { return server->Connected(); }, 10000)) << "the listing never reached the server";
    const int threads = ProcessThreads();
    // The end's budget is used up: the lister waits for nothing at its end.
    StartEndBudget(0);
    lister.reset();
    StartEndBudget(-1);
    // The server goes: the listing's call fails and its thread ends.
    server.reset();
    const bool ended = WaitFor([&] {
        QCoreApplication::processEvents();
        return ProcessThreads() < threads;
    }, 20000);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    SetThreadGuard(false);
    SetThreadGuardHandler({});
    EXPECT_TRUE(ended) << "the listing's thread never ended";
    EXPECT_TRUE(guarded.isEmpty()) << guarded.join('|').toStdString();
}

TEST(GivingUp, ABackgroundSessionGivesUpOnceTheNetworkWorkIsGivenUp) {
    TSilentServer server;
    std::atomic<bool> done{false}, opened{true};
    std::thread worker([&] {
        TBgSession bg;
        opened = BgOpen(bg, Silent(server.Port));
        done = true;
    });
    ASSERT_TRUE(WaitFor([&] { return server.Connected(); }, 10000)) << "the session never reached the server";
    QElapsedTimer t;
    t.start();
    SetNetAborting(true);
    const bool ended = WaitFor([&] { return done.load(); }, 4000);
    SetNetAborting(false);
    EXPECT_TRUE(ended) << "the session still waits on the silent server";
    worker.join(); // without the give-up: once the session's own time limit has passed

    EXPECT_FALSE(opened);
    EXPECT_LT(t.elapsed(), 4000);
}
