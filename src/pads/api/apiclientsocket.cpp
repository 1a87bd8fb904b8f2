/*
 * Moves bytes between a non-blocking descriptor and two queues, driven by one notifier for each
 * direction. Received bytes collect until the owner takes them, and written pieces go out as far
 * as the system accepts them. An orderly end passes from draining the queue through a linger phase
 * to the close, while errors and aborts go straight there. A descriptor of -1 marks the closed
 * state, which the methods test before they touch the socket.
 */
#include "apiclientsocket.h"

#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

TApiClientSocket::TApiClientSocket(int Fd, QObject *Parent) : QObject(Parent), FFd(Fd) {
    ::fcntl(FFd, F_SETFL, ::fcntl(FFd, F_GETFL) | O_NONBLOCK);
    // The system would let the send buffer of a client that reads nothing
    // grow to megabytes; a fixed one keeps what it leaves unread here, where
    // it is counted and bounded (answers are small: a client that reads
    // never notices).
    const int sendBuffer = SendBuffer;
    ::setsockopt(FFd, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
    FReadN = new QSocketNotifier(FFd, QSocketNotifier::Read, this);
    FWriteN = new QSocketNotifier(FFd, QSocketNotifier::Write, this);
    // A socket with room to send is writable all the time, so this stays off until bytes are left
    // over.
    FWriteN->setEnabled(false);
    connect(FReadN, &QSocketNotifier::activated, this, [this] { ReadSome(); });
    connect(FWriteN, &QSocketNotifier::activated, this, [this] { WriteSome(); });
}

TApiClientSocket::~TApiClientSocket() {
    if (FFd >= 0)
        CloseFd ? CloseFd(FFd) : void(::close(FFd));
}

QByteArray TApiClientSocket::Read(qsizetype Max) {
    const QByteArray out = FIn.left(Max);
    FIn.remove(0, out.size());
    // Room in the buffer turns reading on again: from a full 65536 bytes, taking 16384 leaves
    // 49152, which is below ReadAhead.
    if (FFd >= 0 && !FEof && FIn.size() < ReadAhead)
        FReadN->setEnabled(true);
    return out;
}

void TApiClientSocket::ReadSome() {
    if (FFd < 0)
        return;
    char buf[16 * 1024];
    if (FLingering) {
        for (;;) {
            const ssize_t n = ::recv(FFd, buf, sizeof buf, 0);
            // Past LingerBytes, or at the client's end (n is 0), none of the tests here match and
            // the connection closes.
            if (n > 0 && (FLingered += n) <= LingerBytes)
                continue;
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return;
            return CloseNow();
        }
    }
    while (FIn.size() < ReadAhead) {
        const ssize_t n = ::recv(FFd, buf, size_t(qMin<qsizetype>(sizeof buf, ReadAhead - FIn.size())), 0);
        if (n > 0) {
            FIn.append(buf, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        if (n == 0) {
            // The client's last byte: what it asked for is still answered.
            FEof = true;
            break;
        }
        return CloseNow();
    }
    // Off at the end too, because a socket at its end stays readable and would fire without pause.
    FReadN->setEnabled(!FEof && FIn.size() < ReadAhead);
    if (OnReadable)
        OnReadable();
}

void TApiClientSocket::Write(const QByteArray &Data) {
    if (FFd < 0 || Data.isEmpty())
        return;
    // Small answers join the last piece: a list of tiny pieces would cost
    // more in bookkeeping than the bytes themselves.
    if (!FOut.isEmpty() && FOut.last().size() + Data.size() <= 16 * 1024)
        FOut.last().append(Data);
    else
        FOut.append(Data);
    FOutBytes += Data.size();
    WriteSome();
}

void TApiClientSocket::WriteSome() {
    if (FFd < 0)
        return;
    bool wrote = false;
    while (!FOut.isEmpty()) {
        const QByteArray &piece = FOut.first();
        const ssize_t n = ::send(FFd, piece.constData() + FOutAt, size_t(piece.size() - FOutAt), MSG_NOSIGNAL);
        if (n > 0) {
            wrote = true;
            FOutAt += n;
            if (FOutAt == piece.size()) {
                // The sum drops only by whole pieces. With pieces of 100 and 50 and 30 bytes sent,
                // it stays 150 and BytesToWrite gives 120.
                FOutBytes -= piece.size();
                FOutAt = 0;
                FOut.removeFirst();
            }
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        return CloseNow();
    }
    FWriteN->setEnabled(!FOut.isEmpty());
    // The last piece of a closing connection leads to the linger phase, without an OnWritten call.
    if (FClosing && FOut.isEmpty())
        return Linger();
    if (wrote && OnWritten)
        OnWritten();
}

void TApiClientSocket::CloseAfterWrite() {
    if (FFd < 0)
        return;
    FClosing = true;
    FReadN->setEnabled(false);
    if (FOut.isEmpty())
        Linger();
}

void TApiClientSocket::Linger() {
    if (FFd < 0 || FLingering)
        return;
    // A client that has already ended sends nothing more to drain.
    if (FEof)
        return CloseNow();
    FLingering = true;
    ::shutdown(FFd, SHUT_WR);
    FReadN->setEnabled(true);
    QTimer::singleShot(LingerMs, this, [this] { CloseNow(); });
}

void TApiClientSocket::Abort() {
    FOut.clear();
    FOutBytes = 0;
    FOutAt = 0;
    CloseNow();
}

void TApiClientSocket::CloseNow() {
    if (FFd < 0)
        return;
    FReadN->setEnabled(false);
    FWriteN->setEnabled(false);
    // What was written is sent before the end; nothing more is read.
    ::shutdown(FFd, SHUT_WR);
    // FFd is -1 before the callbacks run, so a nested call or a late linger timer returns at the
    // first test and OnClosed runs once.
    const int fd = std::exchange(FFd, -1);
    CloseFd ? CloseFd(fd) : void(::close(fd));
    if (OnClosed)
        OnClosed();
}
