// Work on the file server that the program's end waits for gives up within
// its bound when the server is silent (it takes the connection and never
// says a word): the file tab's lister at its end, and every background
// session once the network work is given up (the program ends).
#include "core/netpool.h"
#include "files/bgsession.h"
#include "files/dirlister.h"
#include "support/testsupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <arpa/inet.h>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {
// Takes connections (the system completes them) and never answers.
class TSilentServer {
public:
    TSilentServer() {
        FFd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(FFd, reinterpret_cast<sockaddr *>(&a), sizeof a);
        ::listen(FFd, 16);
        socklen_t len = sizeof a;
        ::getsockname(FFd, reinterpret_cast<sockaddr *>(&a), &len);
        Port = ntohs(a.sin_port);
    }
    ~TSilentServer() {
        for (int c : FConns)
            ::close(c);
        ::close(FFd);
    }
    // A client's connection came in since the last call (taken, kept open, unanswered).
    bool Connected() {
        pollfd p{FFd, POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0)
            return false;
        const int c = ::accept(FFd, nullptr, nullptr);
        if (c < 0)
            return false;
        FConns.push_back(c);
        return true;
    }
    int Port = 0;

private:
    int FFd = -1;
    std::vector<int> FConns;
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

bool WaitFor(const std::function<bool()> &Done, int Ms) {
    QElapsedTimer t;
    t.start();
    while (!Done()) {
        if (t.elapsed() > Ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}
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
