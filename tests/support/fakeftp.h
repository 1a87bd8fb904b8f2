#pragma once
// A fake FTP control server for tests of a server that stops answering,
// that sends a file so slowly that it never arrives, or whose folder
// listings hold lines of its own making.

#include "files/ftptypes.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

// What every file asked of a trickling server is, and how slowly it comes.
struct TFakeFtpTrickle {
    std::string Data;
    int EveryMs = 0; // one byte each; 0: the server has no files
};

// A minimal FTP control server on loopback. Connections whose number is in
// SilentOn swallow NOOP without a reply, as a stuck connection does; the
// commands in Stall get no reply on any connection (a server that stalls
// on a listing's data connection, say). With a trickle, every file asked
// for (RETR, passive) is its Data sent one byte every EveryMs; otherwise
// none is there. With Listings (folder without trailing "/" -> the LIST
// text), every folder can be entered and is listed as given there (empty
// when not given).
class TFakeFtp {
public:
    using TTrickle = TFakeFtpTrickle;
    using TListings = std::map<std::string, std::string>;
    explicit TFakeFtp(std::vector<int> SilentOn, std::vector<std::string> Stall = {}, TTrickle Trickle = {},
                      TListings Listings = {})
        : FSilentOn(std::move(SilentOn)), FStall(std::move(Stall)), FTrickle(std::move(Trickle)),
          FListings(std::move(Listings)) {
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
        FStop = true;
        ::shutdown(FListen, SHUT_RDWR);
        ::close(FListen);
        FAccept.join();
        for (int fd : FConns)
            ::shutdown(fd, SHUT_RDWR);
        for (std::thread &t : FServe)
            t.join();
        for (int fd : FConns)
            ::close(fd);
        if (FData >= 0)
            ::close(FData);
    }
    int Port = 0;
    // A passive session's settings for this server (any user and password do).
    TFileServerSettings Settings() const {
        TFileServerSettings s;
        s.Mode = fmPassive;
        s.Host = QStringLiteral("127.0.0.1");
        s.Port = Port;
        s.User = QStringLiteral("u");
        s.Password = QStringLiteral("p");
        return s;
    }
    std::atomic<int> Connections{0};
    std::atomic<int> Noops{0};
    std::atomic<int> Stalled{0};
    std::atomic<int> Trickled{0}; // bytes of files sent
    // How often a command (its first word) came in, on any connection.
    int Count(const std::string &Cmd) {
        std::lock_guard<std::mutex> l(FCmdLock);
        return int(std::count(FCmds.begin(), FCmds.end(), Cmd));
    }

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
        std::string buf, cwd = "/";
        char c;
        while (::recv(Fd, &c, 1, 0) == 1) {
            if (c != '\n') {
                buf += c;
                continue;
            }
            const std::string cmd = buf.substr(0, buf.find_first_of(" \r"));
            std::string arg = buf.size() > cmd.size() + 1 ? buf.substr(cmd.size() + 1) : std::string();
            if (!arg.empty() && arg.back() == '\r')
                arg.pop_back();
            buf.clear();
            {
                std::lock_guard<std::mutex> l(FCmdLock);
                FCmds.push_back(cmd);
            }
            const bool listings = !FListings.empty();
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
            } else if (cmd == "CWD" && listings) {
                cwd = arg.size() > 1 && arg.back() == '/' ? arg.substr(0, arg.size() - 1) : arg;
                Send(Fd, "250 ok\r\n");
            } else if ((cmd == "LIST" || cmd == "NLST") && listings) {
                const auto it = FListings.find(cwd);
                SendData(Fd, it == FListings.end() ? std::string() : it->second);
            } else if (cmd == "RNFR" && listings) {
                Send(Fd, "350 go on\r\n");
            } else if (cmd == "EPSV" && (FTrickle.EveryMs > 0 || listings)) {
                Passive(Fd);
            } else if (cmd == "SIZE" && FTrickle.EveryMs > 0) {
                Send(Fd, "213 " + std::to_string(FTrickle.Data.size()) + "\r\n");
            } else if (cmd == "RETR") {
                Retrieve(Fd);
            } else if (cmd == "QUIT") {
                Send(Fd, "221 bye\r\n");
                return;
            } else
                Send(Fd, "200 ok\r\n");
        }
    }
    // A listening data socket for the next transfer.
    void Passive(int Fd) {
        ::close(FData);
        FData = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        ::bind(FData, reinterpret_cast<sockaddr *>(&a), sizeof a);
        ::listen(FData, 1);
        ::getsockname(FData, reinterpret_cast<sockaddr *>(&a), &len);
        Send(Fd, "229 Entering Extended Passive Mode (|||" + std::to_string(ntohs(a.sin_port)) + "|)\r\n");
    }
    // The file, a byte at a time, until it is sent or the client has gone.
    void Retrieve(int Fd) {
        pollfd w{FData, POLLIN, 0};
        if (FTrickle.EveryMs <= 0 || FData < 0 || ::poll(&w, 1, 5000) != 1) {
            Send(Fd, "550 no such file\r\n");
            return;
        }
        const int conn = ::accept(FData, nullptr, nullptr);
        ::close(FData);
        FData = -1;
        Send(Fd, "150 here it comes\r\n");
        bool whole = true;
        for (char c : FTrickle.Data) {
            pollfd p{conn, POLLIN, 0};
            char b;
            if (FStop || (::poll(&p, 1, FTrickle.EveryMs) > 0 && ::recv(conn, &b, 1, MSG_DONTWAIT) <= 0) ||
                ::send(conn, &c, 1, MSG_NOSIGNAL) != 1) {
                whole = false;
                break;
            }
            ++Trickled;
        }
        ::close(conn);
        Send(Fd, whole ? "226 done\r\n" : "426 broken off\r\n");
    }
    // A listing over the passive data connection.
    void SendData(int Fd, const std::string &Text) {
        pollfd w{FData, POLLIN, 0};
        if (FData < 0 || ::poll(&w, 1, 5000) != 1) {
            Send(Fd, "425 no data connection\r\n");
            return;
        }
        const int conn = ::accept(FData, nullptr, nullptr);
        ::close(FData);
        FData = -1;
        Send(Fd, "150 here it comes\r\n");
        (void)!::send(conn, Text.data(), Text.size(), MSG_NOSIGNAL);
        ::close(conn);
        Send(Fd, "226 done\r\n");
    }
    std::vector<int> FSilentOn;
    std::vector<std::string> FStall;
    TTrickle FTrickle;
    TListings FListings;
    std::mutex FCmdLock;
    std::vector<std::string> FCmds;
    int FData = -1; // used by one control connection at a time
    std::atomic<bool> FStop{false};
    int FListen = -1;
    std::thread FAccept;
    std::vector<int> FConns;
    std::vector<std::thread> FServe;
};
