#pragma once
// A fake FTP control server for tests of a server that stops answering.

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

// A minimal FTP control server on loopback. Connections whose number is in
// SilentOn swallow NOOP without a reply, as a stuck connection does; the
// commands in Stall get no reply on any connection (a server that stalls
// on a listing's data connection, say).
class TFakeFtp {
public:
    explicit TFakeFtp(std::vector<int> SilentOn, std::vector<std::string> Stall = {})
        : FSilentOn(std::move(SilentOn)), FStall(std::move(Stall)) {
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
    std::atomic<int> Stalled{0};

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
            if (std::find(FStall.begin(), FStall.end(), cmd) != FStall.end())
                ++Stalled;
            else if (cmd == "USER")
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
    std::vector<std::string> FStall;
    int FListen = -1;
    std::thread FAccept;
    std::vector<int> FConns;
    std::vector<std::thread> FServe;
};
