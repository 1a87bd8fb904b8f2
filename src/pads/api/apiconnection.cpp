#include "apiconnection.h"

#include "apiclientsocket.h"
#include "launchpadapi.h"

#include <QTcpSocket>
#include <chrono>
#include <utility>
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

qint64 TApiConnection::NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int TApiConnection::BurstsOver() {
    // One count per burst, whichever thread sees its end first.
    if (BurstPending() && GQueued <= BurstBytes / 16) {
        const bool held = GBurstPeak.exchange(0) >= BurstBytes;
        const bool taken = GBurstTaken.exchange(0) >= BurstBytes;
        if (held || taken)
            ++GBurstsOver;
    }
    return GBurstsOver;
}

bool TApiConnState::Waiting() {
    std::lock_guard<std::mutex> lock(FdLock);
    char c;
    return Fd >= 0 && ::recv(Fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
}

TApiConnection::TApiConnection(int ClientFd, std::shared_ptr<TApiConnState> State, const TLaunchpadApi *Api,
                               QObject *Parent)
    : QObject(Parent), FApi(Api), FClient(new TApiClientSocket(ClientFd, this)), FState(std::move(State)) {
    // One request is with the HTTP server, the others wait here.
    FFilter.SetMaxReady(MaxWaiting - 1);
    FLastActivity = NowMs();
    if (FState)
        FClient->CloseFd = [State = FState](int Fd) {
            std::lock_guard<std::mutex> lock(State->FdLock);
            State->Fd = -1;
            ::close(Fd);
        };
    FClient->OnReadable = [this] { ReadClient(); };
    FClient->OnWritten = [this] {
        // The client takes its answers: it is not idle, however slowly it reads.
        FLastActivity = NowMs();
        // Answers held back while too much was unsent come on now.
        if (FInner && FInner->bytesAvailable() > 0)
            ReadInner();
        if (!Paused())
            ReadClient();
    };
    FClient->OnClosed = [this] { Finish(); };
    FTimer.setSingleShot(true);
    connect(&FTimer, &QTimer::timeout, this, [this] { Expired(); });
}

TApiConnection::~TApiConnection() {
    if (FState)
        FState->Ended = true;
}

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
    // Answers are taken from the HTTP server only as fast as the client takes them.
    FInner->setReadBufferSize(64 * 1024);
    connect(FInner, &QTcpSocket::readyRead, this, [this] { ReadInner(); });
    connect(FInner, &QTcpSocket::disconnected, this, [this] { CloseClient(); });
    *ServerEnd = server;
    Arm();
    // Bytes may have come with the connection already: read at once, not
    // only when the socket says so, and only then may it count as read.
    QMetaObject::invokeMethod(
        this,
        [this] {
            FClient->ReadPending();
            ReadClient();
            if (FState)
                FState->Read = true;
        },
        Qt::QueuedConnection);
    return true;
}

bool TApiConnection::Busy() const {
    return !FFinished && (!FWaiting.isEmpty() || FFilter.HasReady() ||
                          (FClient->Available() > 0 && !FClosing && !FEndDecided));
}

bool TApiConnection::Paused() const { return FClient->BytesToWrite() > MaxUnsent; }

// The one deadline that applies now; none of them moves because a byte came.
void TApiConnection::Arm() {
    if (FFinished)
        return;
    // While the client leaves its answers unread nothing of it is read, so
    // no request deadline runs: it has the idle time from its last taken
    // byte, and a request cut short by the pause starts afresh after it.
    const bool paused = Paused();
    if (std::exchange(FWasPaused, paused) && !paused)
        FRequestStart = NowMs();
    qint64 due;
    if (FFilter.Discarding() && !FEndDecided)
        due = FDiscardStart + DiscardMs;
    else if (paused || !FWaiting.isEmpty() || FEndDecided)
        due = FLastActivity + IdleMs;
    else if (FFilter.HeadStarted())
        due = FRequestStart + HeadMs;
    else if (FFilter.Partial())
        due = FRequestStart + RequestMs;
    else
        due = FLastActivity + IdleMs;
    FTimer.start(int(qBound(qint64(0), due - NowMs(), qint64(IdleMs))));
}

void TApiConnection::Expired() {
    if (FFinished)
        return;
    if (FFilter.Discarding() && !FEndDecided) {
        // A dropped body that takes too long: answered, then the end.
        FEndDecided = true;
        Publish();
        AfterAnswers();
        Arm();
        return;
    }
    FClient->Abort();
    Finish();
}

// What the acceptor may read of this connection.
void TApiConnection::Publish() {
    // Without the key every answer is a 401: such a connection keeps no one
    // out, even with requests on their way.
    if (FState)
        FState->Evictable =
            !FState->Keyed || FWaiting.isEmpty() || FFilter.Discarding() || FEndDecided || Paused();
    Count();
}

void TApiConnection::Count() {
    const qint64 now = FFinished ? 0
                                 : FClient->BytesToWrite() + FClient->Available() + FFilter.Buffered() +
                                       (FInner ? FInner->bytesAvailable() + FInner->bytesToWrite() : 0);
    const qint64 all = GQueued += now - FCounted;
    FCounted = now;
    for (qint64 peak = GBurstPeak; all > peak && !GBurstPeak.compare_exchange_weak(peak, all);)
        ;
    const bool held = !FFinished && FClient->BytesToWrite() > MaxUnsent;
    if (held != FHeldBack) {
        FHeldBack = held;
        GHeldBack += held ? 1 : -1;
    }
    const int taken = int(FWaiting.size()) + FFilter.ReadyCount();
    for (int most = GMostWaiting; taken > most && !GMostWaiting.compare_exchange_weak(most, taken);)
        ;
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
    bool arrived = false;
    for (;;) {
        // A request already read goes on first.
        arrived = Forward() || arrived;
        if (FClosing || FEndDecided || Paused() || FFilter.HasReady() || FClient->Available() == 0)
            break;
        const bool wasPartial = FFilter.Partial(), wasDiscarding = FFilter.Discarding();
        const int before = FFilter.Emitted();
        const QByteArray in = FClient->Read(16 * 1024);
        GBurstTaken += in.size();
        FFilter.Feed(in);
        const qint64 now = NowMs();
        if ((!wasPartial || FFilter.Emitted() != before) && FFilter.Partial())
            FRequestStart = now;
        if (FFilter.Discarding() && !wasDiscarding)
            FDiscardStart = now;
        if (FFilter.Discarding() && FFilter.Discarded() > MaxDiscard) {
            FEndDecided = true;
            break;
        }
        if (FFilter.TakeContinue() && FWaiting.isEmpty())
            FClient->Write("HTTP/1.1 100 Continue\r\n\r\n");
    }
    if (arrived) {
        FLastActivity = NowMs();
        if (FState)
            FState->Since = FLastActivity;
    }
    if (FState)
        FState->Unread = false;
    Publish();
    Arm();
    AfterAnswers();
}

// The next request goes to the HTTP server once the answer to the last one
// is back: the server never holds more than one request of a connection,
// and every answer that comes back is the answer to the one request sent.
bool TApiConnection::Forward() {
    TApiRequest r;
    if (!FWaiting.isEmpty() || !FFilter.Next(r))
        return false;
    FWaiting.append({r.Head, r.Close});
    if (FState && FApi && !FState->Keyed) {
        for (const auto &h : std::as_const(r.Headers))
            if (h.first.compare("authorization", Qt::CaseInsensitive) == 0 &&
                FApi->IsAuthorized(QString::fromUtf8(h.second)))
                FState->Keyed = true;
        if (!FState->Keyed)
            FState->Refused = true;
    }
    FInner->write(r.Serialize());
    FInner->flush(); // on its way now, not at the next turn of the event loop
    return true;
}

void TApiConnection::ReadInner() {
    if (FFinished || !FInner)
        return;
    // Nothing more is taken while the client has not taken what it was sent.
    if (FClient->BytesToWrite() > MaxUnsent)
        return;
    const QByteArray data = FInner->read(qMin<qint64>(64 * 1024, FInner->bytesAvailable()));
    if (data.isEmpty())
        return;
    ScanAnswers(data.constData(), data.size());
    FClient->Write(data);
    FLastActivity = NowMs();
    Publish();
    Arm();
    AfterAnswers();
    if (FInner && FInner->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, [this] { ReadInner(); }, Qt::QueuedConnection);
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
    if (FFinished || !FWaiting.isEmpty() || FFilter.HasReady())
        return;
    if (FFilter.Failed() && !FErrorSent) {
        FErrorSent = true;
        FClient->Write(LocalAnswer(FFilter.FailStatus()));
        CloseClient();
        return;
    }
    if (FEndDecided || FCloseAfter || FFilter.Finished())
        return CloseClient();
    // A client that has sent its last byte gets its answers, then the end.
    if (FClient->AtEnd() && FClient->Available() == 0)
        CloseClient();
}

void TApiConnection::CloseClient() {
    if (FFinished || FClosing)
        return;
    FClosing = true;
    // Sends what is written, then ends the connection.
    FClient->CloseAfterWrite();
}

void TApiConnection::Shutdown() {
    if (FFinished)
        return;
    CloseClient();
}

void TApiConnection::Evict() {
    if (FFinished)
        return;
    FClient->Abort();
    Finish();
}

void TApiConnection::Finish() {
    if (FFinished)
        return;
    FFinished = true;
    Count();
    FTimer.stop();
    if (FState)
        FState->Ended = true;
    if (FInner)
        FInner->abort(); // the HTTP server lets its end go
    deleteLater();
}
