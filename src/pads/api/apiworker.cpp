/*
 * Serves the HTTP connections of one worker thread. Adopt wraps an accepted descriptor in a guard,
 * and the guard's server end goes through the inner TCP server to Qt's HTTP server. From there
 * handleRequest asks the API object for a status and JSON and writes them back. Init must have
 * succeeded before Adopt, which uses the inner server unchecked. Shutdown first lets requests
 * under way finish, then ends every guard.
 */
#include "apiworker.h"
#include "core/threadwait.h"

#include "apiconnection.h"
#include "launchpadapi.h"
#include "platform/allocpolicy.h"

#include <QAbstractHttpServer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QUrl>
#include <unistd.h>

namespace {
// Qt's HTTP server takes connections only from a listening TCP server. This
// one listens on a loopback port nobody uses: whatever connects there is
// closed at once; the real connections are the guards' socket pairs, handed
// over one by one.
class TApiInnerServer : public QTcpServer {
public:
    using QTcpServer::QTcpServer;
    // The socket is queued before the signal goes out, so whoever reacts to newConnection finds it
    // waiting.
    void Hand(QTcpSocket *Socket) {
        Socket->setParent(this);
        addPendingConnection(Socket);
        emit newConnection();
    }

protected:
    void incomingConnection(qintptr Descriptor) override { ::close(int(Descriptor)); }
};

// A method without a case of its own counts as OPTIONS, which Handle refuses with 405 on the paths
// it knows.
QString MethodText(QHttpServerRequest::Method M) {
    switch (M) {
    case QHttpServerRequest::Method::Get: return QStringLiteral("GET");
    case QHttpServerRequest::Method::Put: return QStringLiteral("PUT");
    case QHttpServerRequest::Method::Post: return QStringLiteral("POST");
    case QHttpServerRequest::Method::Delete: return QStringLiteral("DELETE");
    case QHttpServerRequest::Method::Head: return QStringLiteral("HEAD");
    case QHttpServerRequest::Method::Patch: return QStringLiteral("PATCH");
    default: return QStringLiteral("OPTIONS");
    }
}

class TApiHttpServer : public QAbstractHttpServer {
public:
    explicit TApiHttpServer(const TLaunchpadApi *Api, QObject *Parent) : QAbstractHttpServer(Parent), FApi(Api) {}

protected:
    bool handleRequest(const QHttpServerRequest &Request, QTcpSocket *Socket) override {
        // The guard has cut every body of 65,536 bytes or more.
        QString body;
        const QByteArray raw = Request.body();
        if (!raw.isEmpty() && raw.size() < 65536)
            body = QString::fromUtf8(raw);
        // Without a usable body the query takes its place: PUT /api/v1/show?abc hands Handle the
        // body "abc". A body always wins over a query.
        if (body.isEmpty()) {
            const QString query = Request.url().query(QUrl::PrettyDecoded);
            if (query.size() < 65536)
                body = query;
        }
        QByteArray json;
        const int status = FApi->Handle(MethodText(Request.method()), Request.url().path(),
                                        QString::fromUtf8(Request.value("Authorization")), body, json);
        Answer(Request, Socket, status, json);
        // Sends what the socket takes now; left to the event loop, it could wait while the next
        // request blocks this thread.
        Socket->flush();
        return true;
    }

    void missingHandler(const QHttpServerRequest &Request, QTcpSocket *Socket) override {
        Answer(Request, Socket, 404, TLaunchpadApi::ErrorJson(QStringLiteral("unbekannter Pfad")));
    }

private:
    void Answer(const QHttpServerRequest &Request, QTcpSocket *Socket, int Status, const QByteArray &Json) {
        QHttpServerResponder r = makeResponder(Request, Socket);
        const auto code = QHttpServerResponder::StatusCode(Status);
        const QByteArray type = "application/json; charset=utf-8";
        if (Request.method() == QHttpServerRequest::Method::Head) {
            // The head of the answer as GET would have it, without the body.
            r.writeStatusLine(code);
            r.writeHeader("Content-Type", type);
            if (Status == 401)
                r.writeHeader("WWW-Authenticate", "Bearer");
            // The length of the JSON that is held back, not of the empty body written next.
            r.writeHeader("Content-Length", QByteArray::number(Json.size()));
            r.writeBody(QByteArray());
        } else if (Status == 401) {
            r.write(Json, {{"Content-Type", type}, {"WWW-Authenticate", "Bearer"}}, code);
        } else {
            r.write(Json, {{"Content-Type", type}}, code);
        }
    }

    // Not owned. The server gives all workers the same object, so several threads may be in its
    // const Handle at once.
    const TLaunchpadApi *FApi;
};
} // namespace

TApiWorker::TApiWorker(const TLaunchpadApi *Api) : FApi(Api) {
    // The HTTP server lets go of a connection's socket a little after it
    // ended; once a burst is over, every worker gives back what its own
    // heap holds free, once.
    FTrim.setSingleShot(true);
    FTrim.setInterval(1000);
    connect(&FTrim, &QTimer::timeout, this, [this] {
        const int over = TApiConnection::BurstsOver();
        // Compares counts, so two bursts that ended since the last look (3, now 5) cost one trim.
        // With no new count and nothing pending the timer rests until another connection ends.
        if (over != FBurstsTrimmed) {
            FBurstsTrimmed = over;
            ReturnFreeMemory();
        } else if (TApiConnection::BurstPending()) {
            FTrim.start(); // not over yet: looked at again
        }
    });
}

TApiWorker::~TApiWorker() = default;

// On failure FInner stays null, and both servers remain children of this worker until it is
// deleted. Port 0 lets the system pick a free port.
bool TApiWorker::Init(QString &Error) {
    FHttp = new TApiHttpServer(FApi, this);
    auto *inner = new TApiInnerServer(this);
    if (!inner->listen(QHostAddress::LocalHost, 0)) {
        Error = inner->errorString();
        return false;
    }
    FHttp->bind(inner);
    FInner = inner;
    return true;
}

void TApiWorker::Adopt(qintptr Descriptor, std::shared_ptr<TApiConnState> State) {
    auto *c = new TApiConnection(int(Descriptor), State, FApi, this); // owns the descriptor now
    // Connected before Open, so a guard deleted because Open failed also takes back the load the
    // acceptor added at accept.
    connect(c, &QObject::destroyed, this, [this] {
        --FLoad;
        // A running timer is not restarted; otherwise a steady stream of ending connections could
        // put the trim off for good.
        if (!FTrim.isActive())
            FTrim.start();
    });
    QTcpSocket *serverEnd = nullptr;
    if (!c->Open(&serverEnd)) {
        delete c;
        return;
    }
    // Guards that have ended leave null pointers behind; clearing them here keeps the list from
    // growing with every connection.
    FConnections.removeAll(nullptr);
    FConnections.append(c);
    static_cast<TApiInnerServer *>(FInner)->Hand(serverEnd);
}

// Matches by the shared state object, not by descriptor number, which the system reuses. The
// acceptor queues Adopt before any Evict for the same state, so a guard not found here has already
// gone.
void TApiWorker::Evict(const std::shared_ptr<TApiConnState> &State) {
    for (const QPointer<TApiConnection> &c : std::as_const(FConnections))
        if (c && c->State() == State)
            c->Evict();
}

void TApiWorker::Shutdown() {
    QElapsedTimer t;
    t.start();
    for (int round = 0; t.elapsed() < DrainMs; ++round) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        bool busy = false;
        for (const QPointer<TApiConnection> &c : std::as_const(FConnections))
            busy = busy || (c && c->Busy());
        // Even when idle, events are processed five times (rounds 0 to 4) if time allows, because
        // an Adopt still queued, and the request behind it, may need several passes to show up as
        // busy.
        if (!busy && round >= 4)
            break;
        if (busy)
            PauseFor(1, "TApiWorker::Shutdown");
    }
    for (const QPointer<TApiConnection> &c : std::as_const(FConnections))
        if (c)
            c->Shutdown();
    // Deleting runs the destroyed handler, which changes only the load and the timer, so the list
    // may be walked meanwhile. Guards already gone are null, and deleting null does nothing.
    for (const QPointer<TApiConnection> &c : std::as_const(FConnections))
        delete c.data();
    FConnections.clear();
}
