// The FTP keep-alive against a server whose first control connection stops
// answering: the session logs in afresh instead of waiting out the long reply
// limit and counting itself as lost.
#include "core/log.h"
#include "files/ftpsession.h"
#include "serverfixture.h"

#include <QElapsedTimer>

#include <algorithm>

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
// A minimal FTP control server on loopback. Connections whose number is in
// SilentOn swallow NOOP without a reply, as a stuck connection does.
class TFakeFtp {
public:
    explicit TFakeFtp(std::vector<int> SilentOn) : FSilentOn(std::move(SilentOn)) {
        FListen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(FListen, reinterpret_cast<sockaddr *>(&a), sizeof a);
        ::listen(FListen, 8);
        socklen_t len = sizeof a;
        ::getsockname(FListen, reinterpret_cast<sockaddr *>(&a), &len);
        Port = ntohs(a.sin_port);
        FAccept = std::thread([this] { AcceptLoop(); });
    }
    ~TFakeFtp() {
        ::shutdown(FListen, SHUT_RDWR);
        ::close(FListen);
        FAccept.join();
        for (int fd : FConns)
            ::shutdown(fd, SHUT_RDWR);
        for (std::thread &t : FServe)
            t.join();
        for (int fd : FConns)
            ::close(fd);
    }
    int Port = 0;
    std::atomic<int> Connections{0};
    std::atomic<int> Noops{0};

private:
    void AcceptLoop() {
        for (;;) {
            const int fd = ::accept(FListen, nullptr, nullptr);
            if (fd < 0)
                return;
            const int n = ++Connections;
            FConns.push_back(fd);
            FServe.emplace_back([this, fd, n] { Serve(fd, n); });
        }
    }
    static void Send(int Fd, const std::string &S) { (void)!::send(Fd, S.data(), S.size(), MSG_NOSIGNAL); }
    void Serve(int Fd, int N) {
        const bool silent = std::find(FSilentOn.begin(), FSilentOn.end(), N) != FSilentOn.end();
        Send(Fd, "220 fake\r\n");
        std::string buf;
        char c;
        while (::recv(Fd, &c, 1, 0) == 1) {
            if (c != '\n') {
                buf += c;
                continue;
            }
            const std::string cmd = buf.substr(0, buf.find_first_of(" \r"));
            buf.clear();
            if (cmd == "USER")
                Send(Fd, "331 password\r\n");
            else if (cmd == "PASS")
                Send(Fd, "230 in\r\n");
            else if (cmd == "PWD")
                Send(Fd, "257 \"/\" is the current directory\r\n");
            else if (cmd == "FEAT")
                Send(Fd, "211-Features:\r\n UTF8\r\n211 End\r\n");
            else if (cmd == "NOOP") {
                ++Noops;
                if (!silent)
                    Send(Fd, "200 ok\r\n");
            } else if (cmd == "QUIT") {
                Send(Fd, "221 bye\r\n");
                return;
            } else
                Send(Fd, "200 ok\r\n");
        }
    }
    std::vector<int> FSilentOn;
    int FListen = -1;
    std::thread FAccept;
    std::vector<int> FConns;
    std::vector<std::thread> FServe;
};

TFileServerSettings FakeSettings(int Port) {
    TFileServerSettings s;
    s.Mode = fmPassive;
    s.Host = QStringLiteral("127.0.0.1");
    s.Port = Port;
    s.User = QStringLiteral("u");
    s.Password = QStringLiteral("p");
    return s;
}
}

TEST(FtpKeepAlive, StuckControlConnectionIsReplacedNotLost) {
    TProgramDir dir;
    TFakeFtp server({1});
    TFtpSession session(FakeSettings(server.Port));
    ASSERT_TRUE(session.Connect()) << session.LastError().toStdString();
    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(session.KeepAlive()) << session.LastError().toStdString();
    // Far below the 60 s limit of ordinary replies.
    EXPECT_LT(t.elapsed(), 30000);
    EXPECT_TRUE(session.IsConnected());
    EXPECT_FALSE(session.LastFailureDropped());
    EXPECT_EQ(server.Connections.load(), 2);
    EXPECT_EQ(server.Noops.load(), 2);
    // The next keep-alive goes over the fresh connection.
    EXPECT_TRUE(session.KeepAlive());
    EXPECT_EQ(server.Connections.load(), 2);
}

TEST(FtpKeepAlive, ServerThatNeverAnswersDropsTheSession) {
    TProgramDir dir;
    TFakeFtp server({1, 2, 3});
    TFtpSession session(FakeSettings(server.Port));
    ASSERT_TRUE(session.Connect());
    EXPECT_FALSE(session.KeepAlive());
    EXPECT_FALSE(session.IsConnected());
    EXPECT_TRUE(session.LastFailureDropped());
    EXPECT_EQ(server.Connections.load(), 2);
}
