#pragma once
// A TCP relay on loopback in front of a real server, for tests of a peer
// that stops answering in the middle of a session: it passes everything on
// until Hold() is called; from then on it reads nothing more from either
// side, so the client's requests stay unanswered (and the connection open)
// until the relay is destroyed. Closed at first (Gated), it keeps a new
// client waiting before the server until Open(). HoldAtCommand holds only
// the connection on which the client sends a given command (a line), so
// that a command stays unanswered while the sessions opened after it pass.
// DropAll shuts every connection open now, as a server or a network that
// drops them would. SentBeforeHold names the client's lines that reached
// the server before the first Hold. DelayReplies makes a slow server that
// answers all along: each piece of its answers waits that long.

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

class TStallProxy {
public:
    explicit TStallProxy(int TargetPort, bool Gated = false) : FTarget(TargetPort), FGated(Gated) {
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
    ~TStallProxy() {
        FStop = true;
        ::shutdown(FListen, SHUT_RDWR);
        ::close(FListen);
        FAccept.join();
        for (std::thread &t : FRelays)
            t.join();
    }
    int Port = 0;
    // Nothing more is passed on, in either direction.
    void Hold() {
        FHold = true;
        FEverHeld = true;
    }
    // Passes on again what waited (a peer that answers late).
    void Release() { FHold = false; }
    // A client waits at the closed gate; Open lets it through.
    bool ClientAtGate() const { return FAtGate.load(); }
    void Open() { FGated = false; }
    // While held: the client has sent something that is not passed on.
    bool ClientWaiting() const { return FWaiting.load(); }
    // The first command line (without its line end) for which When says yes
    // holds its connection from then on: nothing more passed on, in either
    // direction. Pass: the command reaches the server first (it is done
    // there, only its answer stays away); else the server never sees it.
    // Other connections, open now or later, pass on as before. Once only.
    void HoldAtCommand(std::function<bool(const std::string &Line)> When, bool Pass) {
        std::lock_guard l(FLock);
        FWhen = std::move(When);
        FPassHeld = Pass;
        FCommandHeld = false;
    }
    // A connection is held at its command.
    bool CommandHeld() const { return FCommandHeld.load(); }
    // The connection held at its command passes on again (its answer comes late).
    void ReleaseCommand() { FCommandReleased = true; }
    // Every piece of a server's answer reaches the client Ms later (a slow
    // server); 0: at once.
    void DelayReplies(int Ms) { FDelayMs = Ms; }
    // Every connection open now is shut both ways; later ones pass as before.
    void DropAll() {
        std::lock_guard l(FLock);
        for (int fd : FOpen)
            ::shutdown(fd, SHUT_RDWR);
    }
    std::atomic<int> Connections{0};
    // Every line (without its line end) the client sent that was passed on
    // before the first Hold.
    std::vector<std::string> SentBeforeHold() {
        std::lock_guard l(FLock);
        return FSentBeforeHold;
    }

private:
    void AcceptLoop() {
        for (;;) {
            const int c = ::accept(FListen, nullptr, nullptr);
            if (c < 0)
                return;
            FAtGate = FGated.load();
            while (FGated && !FStop)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            FAtGate = false;
            const int s = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a.sin_port = htons(uint16_t(FTarget));
            if (::connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
                ::close(c);
                ::close(s);
                continue;
            }
            ++Connections;
            {
                std::lock_guard l(FLock);
                FOpen.push_back(c);
                FOpen.push_back(s);
            }
            FRelays.emplace_back([this, c, s] { Relay(c, s); });
        }
    }
    // The lines in Data, without their line ends.
    static std::vector<std::string> LinesOf(const char *Data, ssize_t N) {
        std::vector<std::string> lines;
        const std::string text(Data, size_t(N));
        for (size_t at = 0; at < text.size();) {
            size_t end = text.find('\n', at);
            if (end == std::string::npos)
                end = text.size();
            std::string line = text.substr(at, end - at);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            lines.push_back(std::move(line));
            at = end + 1;
        }
        return lines;
    }
    // Whether Data from the client holds its connection; Pass: it goes to
    // the server all the same.
    bool HoldsAt(const char *Data, ssize_t N, bool &Pass) {
        std::lock_guard l(FLock);
        if (!FWhen || FCommandHeld)
            return false;
        for (const std::string &line : LinesOf(Data, N)) {
            if (FWhen(line)) {
                FCommandHeld = true;
                FWhen = nullptr;
                Pass = FPassHeld;
                return true;
            }
        }
        return false;
    }
    void NoteSent(const char *Data, ssize_t N) {
        std::lock_guard l(FLock);
        for (std::string &line : LinesOf(Data, N))
            if (!line.empty())
                FSentBeforeHold.push_back(std::move(line));
    }
    void Relay(int C, int S) {
        char buf[16384];
        bool held = false; // this connection, at its command
        while (!FStop) {
            pollfd p[2] = {{C, POLLIN, 0}, {S, POLLIN, 0}};
            if (::poll(p, 2, 50) <= 0)
                continue;
            const bool heldYet = FEverHeld;
            if (FHold || (held && !FCommandReleased)) {
                if (p[0].revents & POLLIN)
                    FWaiting = true;
                // Read nothing: the client waits for its answer.
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                continue;
            }
            bool closed = false;
            for (int i = 0; i < 2 && !closed; ++i) {
                if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                const ssize_t n = ::recv(p[i].fd, buf, sizeof buf, 0);
                if (n > 0 && i == 1 && FDelayMs > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(FDelayMs.load()));
                bool pass = true;
                if (n > 0 && i == 0 && HoldsAt(buf, n, pass)) {
                    held = true;
                    if (!pass)
                        break;
                }
                if (n > 0 && i == 0 && !heldYet)
                    NoteSent(buf, n);
                if (n <= 0 || ::send(i == 0 ? S : C, buf, size_t(n), MSG_NOSIGNAL) != n)
                    closed = true;
                if (held && !FCommandReleased)
                    break;
            }
            if (closed)
                break;
        }
        {
            std::lock_guard l(FLock);
            std::erase(FOpen, C);
            std::erase(FOpen, S);
        }
        ::close(C);
        ::close(S);
    }
    int FTarget;
    int FListen = -1;
    std::atomic<bool> FStop{false}, FHold{false}, FEverHeld{false}, FWaiting{false}, FGated{false}, FAtGate{false},
        FCommandHeld{false}, FCommandReleased{false};
    std::atomic<int> FDelayMs{0};
    std::mutex FLock;
    std::vector<int> FOpen; // both ends of every connection relayed now
    std::vector<std::string> FSentBeforeHold;
    std::function<bool(const std::string &)> FWhen;
    bool FPassHeld = false;
    std::thread FAccept;
    std::vector<std::thread> FRelays; // only the accept thread adds, before the join
};
