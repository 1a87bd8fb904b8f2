#include "apiconnection.h"

#include "launchpadapi.h"

#include <QTcpSocket>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int ContentLength(const QByteArray &Head) {
    for (const QByteArray &line : Head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare("content-length", Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed().toInt();
    }
    return 0;
}
} // namespace

TApiConnection::TApiConnection(QTcpSocket *Client, QObject *Parent) : QObject(Parent), FClient(Client) {
    FClient->setParent(this);
    FClient->setReadBufferSize(64 * 1024);
    connect(FClient, &QTcpSocket::readyRead, this, [this] { ReadClient(); });
    connect(FClient, &QTcpSocket::bytesWritten, this, [this] {
        if (!Paused())
            ReadClient();
    });
    connect(FClient, &QTcpSocket::disconnected, this, [this] { Finish(); });
    connect(FClient, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError E) {
        if (E != QAbstractSocket::RemoteHostClosedError)
            Finish();
    });
    FTimer.setSingleShot(true);
    connect(&FTimer, &QTimer::timeout, this, [this] {
        // Silent too long (a request that never completes, an answer that
        // never comes, a dropped body that stopped arriving): the end.
        if (FFilter.Discarding() && FWaiting.isEmpty())
            CloseClient();
        else {
            FClient->abort();
            Finish();
        }
    });
}

TApiConnection::~TApiConnection() = default;

bool TApiConnection::Open(QTcpSocket **ServerEnd) {
    int sv[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0)
        return false;
    FInner = new QTcpSocket(this);
    auto *server = new QTcpSocket();
    if (!FInner->setSocketDescriptor(sv[0]) || !server->setSocketDescriptor(sv[1])) {
        delete server;
        delete FInner;
        FInner = nullptr;
        ::close(sv[0]);
        ::close(sv[1]);
        return false;
    }
    connect(FInner, &QTcpSocket::readyRead, this, [this] { ReadInner(); });
    connect(FInner, &QTcpSocket::disconnected, this, [this] { CloseClient(); });
    *ServerEnd = server;
    Touch();
    // Bytes may have come with the connection already.
    QMetaObject::invokeMethod(this, [this] { ReadClient(); }, Qt::QueuedConnection);
    return true;
}

bool TApiConnection::Busy() const {
    return !FFinished && (!FWaiting.isEmpty() || (FClient->bytesAvailable() > 0 && !FClosing));
}

bool TApiConnection::Paused() const {
    return FWaiting.size() >= MaxWaiting || FClient->bytesToWrite() > MaxUnsent;
}

void TApiConnection::Touch() {
    FTimer.start(FFilter.Discarding() && FWaiting.isEmpty() ? LingerMs : IdleMs);
}

QByteArray TApiConnection::LocalAnswer(int Status) {
    const bool tooLarge = Status == 431;
    const QByteArray body = TLaunchpadApi::ErrorJson(tooLarge ? QStringLiteral("Anfragekopf zu gross")
                                                               : QStringLiteral("ungueltige Anfrage"));
    return "HTTP/1.1 " + QByteArray::number(Status) +
           (tooLarge ? " Request Header Fields Too Large" : " Bad Request") +
           "\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

void TApiConnection::ReadClient() {
    if (FFinished || !FInner)
        return;
    bool any = false, arrived = false;
    while (!Paused() && FClient->bytesAvailable() > 0) {
        const QByteArray chunk = FClient->read(64 * 1024);
        if (chunk.isEmpty())
            break;
        any = true;
        if (FClosing) // the end is decided: what still comes is not read on
            continue;
        FFilter.Feed(chunk);
        TApiRequest r;
        while (FFilter.Next(r)) {
            FWaiting.append({r.Head, r.Close});
            FInner->write(r.Serialize());
            FInner->flush(); // on its way now, not at the next turn of the event loop
            arrived = true;
        }
        if (FFilter.TakeContinue() && FWaiting.isEmpty())
            FClient->write("HTTP/1.1 100 Continue\r\n\r\n");
    }
    // Each request has IdleMs from the last one to arrive whole, however
    // slowly its bytes trickle in; a dropped body only LingerMs between pieces.
    if (arrived || (any && FFilter.Discarding()))
        Touch();
    AfterAnswers();
}

void TApiConnection::ReadInner() {
    const QByteArray data = FInner->readAll();
    if (data.isEmpty())
        return;
    ScanAnswers(data.constData(), data.size());
    FClient->write(data);
    FClient->flush();
    Touch();
    AfterAnswers();
    if (!Paused())
        ReadClient();
}

// Finds where each answer ends, so that the connection knows which request
// it answered (a HEAD answer has no body; some requests end the connection).
void TApiConnection::ScanAnswers(const char *Data, qsizetype Size) {
    qsizetype at = 0;
    while (at < Size) {
        if (FAnswerLeft < 0) {
            const qsizetype before = FAnswerHead.size();
            FAnswerHead.append(Data + at, Size - at);
            const qsizetype end = FAnswerHead.indexOf("\r\n\r\n");
            if (end < 0) {
                at = Size;
                break;
            }
            at += end + 4 - before;
            const bool head = !FWaiting.isEmpty() && FWaiting.first().Head;
            FAnswerLeft = head ? 0 : ContentLength(FAnswerHead.left(end));
            FAnswerHead.clear();
        }
        const qint64 n = qMin<qint64>(FAnswerLeft, Size - at);
        at += n;
        FAnswerLeft -= n;
        if (FAnswerLeft == 0) {
            FAnswerLeft = -1;
            if (!FWaiting.isEmpty())
                FCloseAfter = FWaiting.takeFirst().Close || FCloseAfter;
        }
    }
}

void TApiConnection::AfterAnswers() {
    if (FFinished || !FWaiting.isEmpty())
        return;
    if (FFilter.Failed() && !FErrorSent) {
        FErrorSent = true;
        FClient->write(LocalAnswer(FFilter.FailStatus()));
        CloseClient();
        return;
    }
    if (FFilter.Discarding()) {
        Touch(); // waits for the rest of a dropped body, not longer than LingerMs
        return;
    }
    if (FCloseAfter || FFilter.Finished())
        CloseClient();
}

void TApiConnection::CloseClient() {
    if (FFinished || FClosing)
        return;
    FClosing = true;
    // Sends what is written, then ends the connection.
    FClient->disconnectFromHost();
    if (FClient->state() == QAbstractSocket::UnconnectedState)
        Finish();
}

void TApiConnection::Shutdown() {
    if (FFinished)
        return;
    FClient->flush();
    CloseClient();
}

void TApiConnection::Finish() {
    if (FFinished)
        return;
    FFinished = true;
    FTimer.stop();
    if (FInner)
        FInner->abort(); // the HTTP server lets its end go
    deleteLater();
}
