/*
 * Puts load on an HTTP server on the loopback address with many connections that behave as the
 * chosen kind says: silent, sending byte by byte, pipelining without reading, or pipelining and
 * reading. Open makes the connections, LimitSending may bound the sending, and Start then runs the
 * loop in Run on a thread of its own. From there on the client list belongs to that thread until
 * Close has stopped and joined it, so both setup calls come before Start. In the kinds that read,
 * a lost connection is counted and replaced.
 */
#include "apiloadclients.h"

#include <QList>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
const QByteArray Request = "GET /api/v1/vormerkung HTTP/1.1\r\nHost: x\r\n\r\n";
constexpr int TurnMs = 50; // the thread looks at the stop at least this often

// Finds the length in any letter case; trimming also removes the carriage return that splitting at
// the line feed leaves. A head without the field gives 0, so such an answer ends at its blank
// line.
qint64 ContentLength(const QByteArray &Head) {
    for (const QByteArray &line : Head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare("content-length", Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed().toLongLong();
    }
    return 0;
}
} // namespace

// With Wait the call blocks until the connection stands. Without it the connection may still be
// under way on return, and Run learns the outcome later. The result is -1 on failure, with no
// descriptor left open.
int TApiLoadClients::Connect(bool Wait) const {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (Wait ? 0 : SOCK_NONBLOCK), 0);
    if (fd < 0)
        return -1;
    if (FKind == TKind::PipeliningNeverReading || FKind == TKind::PipeliningBodiesNeverReading) {
        // The receive buffer is made small before connecting, because TCP settles its window then.
        // It fills soon, and the server's answers back up on the server's side.
        const int small = 4096;
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(FPort);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 && (Wait || errno != EINPROGRESS)) {
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    // The socket is non-blocking by now in both cases; ReadAnswers relies on that, as it reads
    // until nothing is left.
    return fd;
}

// Stops at the first connection that fails. Those already made stay in the list until Close.
bool TApiLoadClients::Open(quint16 Port, TKind Kind, int Count) {
    FPort = Port;
    FKind = Kind;
    for (int i = 0; i < Count; ++i) {
        TClient c;
        c.Fd = Connect(true);
        if (c.Fd < 0)
            return false;
        c.Body = i % 2 == 0;
        if (Kind == TKind::Trickling) {
            // Both requests are left unfinished: the PUT announces 1000000 bytes and sends one,
            // the GET stops inside a header value. Trickle adds to exactly these places.
            const QByteArray first = c.Body ? "PUT /api/v1/show HTTP/1.1\r\nHost: x\r\nContent-Length: 1000000\r\n\r\nx"
                                            : "GET /api/v1/vormerkung HTTP/1.1\r\nHost: x\r\nX-Slow: ";
            ::send(c.Fd, first.constData(), size_t(first.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        }
        if (Kind == TKind::PipeliningAndReading)
            c.Out = Request.repeated(InFlight);
        FClients.push_back(std::move(c));
    }
    return true;
}

// A negative value means no limit. The byte limit is tested before each send, so the last send may
// go beyond it.
void TApiLoadClients::LimitSending(qint64 BytesEach, int Ms) {
    FBytesEach = BytesEach;
    FSendMs = Ms;
}

void TApiLoadClients::Start() {
    FThread = std::thread([this] { Run(); });
}

void TApiLoadClients::Close() {
    // The thread sees the flag at its next turn. It is joined before the sockets are closed,
    // because it still uses them until then.
    FStop = true;
    if (FThread.joinable())
        FThread.join();
    for (TClient &c : FClients)
        if (c.Fd >= 0)
            ::close(c.Fd);
    FClients.clear();
}

void TApiLoadClients::Run() {
    using TClock = std::chrono::steady_clock;
    const TClock::time_point start = TClock::now();
    TClock::time_point trickled = start;
    std::vector<pollfd> polls;
    std::vector<TClient *> polled; // whose each poll is
    while (!FStop) {
        polls.clear();
        polled.clear();
        switch (FKind) {
        // With nothing to poll, the call below merely sleeps for one turn.
        case TKind::Silent:
            break;
        case TKind::Trickling:
            if (TClock::now() - trickled >= std::chrono::milliseconds(TrickleMs)) {
                trickled = TClock::now();
                Trickle();
            }
            break;
        case TKind::PipeliningNeverReading:
        case TKind::PipeliningBodiesNeverReading: {
            const bool inTime = FSendMs < 0 || TClock::now() - start < std::chrono::milliseconds(FSendMs);
            bool any = false;
            for (TClient &c : FClients)
                if (inTime && (FBytesEach < 0 || c.Sent < FBytesEach)) {
                    any = true;
                    SendBatch(c);
                    polls.push_back({c.Fd, POLLOUT, 0});
                }
            // Set once no client may send any more, because its bytes or the time are used up.
            if (!any)
                FSendingOver = true;
            break;
        }
        case TKind::SilentReconnecting:
        case TKind::PipeliningAndReading:
            for (TClient &c : FClients) {
                if (c.Fd < 0)
                    Reconnect(c);
                if (c.Fd >= 0) {
                    // Writability is asked for only while connecting or with data waiting. An idle
                    // socket is nearly always writable and would make poll return at once, turn
                    // after turn.
                    polls.push_back({c.Fd, short(c.Connecting || !c.Out.isEmpty() ? POLLOUT | POLLIN : POLLIN), 0});
                    polled.push_back(&c);
                }
            }
            break;
        }
        // The other kinds do not fill the list of clients beside the polls, so they must not reach
        // the loop below.
        if (::poll(polls.data(), polls.size(), TurnMs) <= 0 ||
            (FKind != TKind::PipeliningAndReading && FKind != TKind::SilentReconnecting))
            continue;
        for (size_t i = 0; i < polls.size(); ++i) {
            TClient &c = *polled[i];
            const short got = polls[i].revents;
            if (!got)
                continue;
            if (c.Connecting) {
                int error = 0;
                socklen_t size = sizeof error;
                // A socket whose connecting has ended reports the result here: 0 means the
                // connection stands.
                if (::getsockopt(c.Fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
                    ::close(c.Fd);
                    c.Fd = -1; // again at the next turn
                    continue;
                }
                c.Connecting = false;
            }
            if (got & (POLLIN | POLLHUP | POLLERR))
                ReadAnswers(c);
            // ReadAnswers may have replaced the connection, and the new one must first finish
            // connecting.
            if (c.Fd >= 0 && !c.Connecting)
                Flush(c);
        }
    }
}

void TApiLoadClients::Trickle() {
    for (const TClient &c : FClients)
        ::send(c.Fd, c.Body ? "x" : "y", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
}

void TApiLoadClients::SendBatch(TClient &C) {
    static const QByteArray batch = [] {
        QByteArray b;
        while (b.size() < 64 * 1024)
            b += Request;
        return b;
    }();
    static const QByteArray put = "PUT /api/v1/show HTTP/1.1\r\nHost: x\r\nContent-Length: " +
                                  QByteArray::number(BodyBytes) + "\r\n\r\n" + QByteArray(BodyBytes, 'x');
    // The stream goes on where the last send left it.
    const QByteArray &bytes = FKind == TKind::PipeliningBodiesNeverReading ? put : batch;
    // One batch is 1490 requests of 44 bytes, 65560 in all. After 70000 bytes sent, the next send
    // starts 4440 bytes into it, in the middle of a request, so the server sees one unbroken
    // stream.
    const qsizetype at = qsizetype(C.Sent % bytes.size());
    const ssize_t n = ::send(C.Fd, bytes.constData() + at, size_t(bytes.size() - at), MSG_NOSIGNAL | MSG_DONTWAIT);
    C.Sent += n > 0 ? n : 0;
}

// A new connection in place of the one the server ended, with a full set of
// requests on their way at once.
void TApiLoadClients::Reconnect(TClient &C) {
    if (C.Fd >= 0)
        ::close(C.Fd);
    // Half an answer or an unsent rest of the old connection must not run into the new one.
    C.In.clear();
    C.Out = FKind == TKind::PipeliningAndReading ? Request.repeated(InFlight) : QByteArray();
    C.Fd = Connect(false);
    C.Connecting = C.Fd >= 0;
}

void TApiLoadClients::ReadAnswers(TClient &C) {
    char buf[16 * 1024];
    for (;;) {
        const ssize_t n = ::recv(C.Fd, buf, sizeof buf, 0);
        if (n > 0) {
            C.In.append(buf, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        // Reached when the server has closed the connection or reading failed.
        ++FDropped;
        Reconnect(C);
        return;
    }
    // One more request for every answer complete.
    for (;;) {
        const qsizetype end = C.In.indexOf("\r\n\r\n");
        if (end < 0)
            break;
        // A head of 60 bytes with a content length of 12 makes 76 bytes with the blank line. With
        // fewer in the buffer, the answer waits for the next read.
        const qsizetype whole = end + 4 + ContentLength(C.In.left(end));
        if (C.In.size() < whole)
            break;
        C.In.remove(0, whole);
        ++FAnswers;
        // Replacing each answered request keeps the number under way at InFlight.
        C.Out += Request;
    }
}

void TApiLoadClients::Flush(TClient &C) {
    while (!C.Out.isEmpty()) {
        // MSG_NOSIGNAL turns a send to a closed connection into an error instead of a signal that
        // would end the test program.
        const ssize_t n = ::send(C.Fd, C.Out.constData(), size_t(C.Out.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            C.Out.remove(0, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // The unsent rest stays in Out, which makes Run ask for writability.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        ++FDropped;
        Reconnect(C);
        return;
    }
}
