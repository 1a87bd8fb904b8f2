#include "launchpadapiserver.h"

#include "apiconnection.h"
#include "launchpadapi.h"

#include <QAbstractHttpServer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QUrl>
#include <unistd.h>

namespace {
// Qt's HTTP server takes connections only from a listening TCP server. This
// one listens on a loopback port nobody uses: whatever connects there is
// closed at once, and the real connections are the socket pairs of the
// guards, handed over one by one.
class TApiInnerServer : public QTcpServer {
public:
    using QTcpServer::QTcpServer;
    void Hand(QTcpSocket *Socket) {
        Socket->setParent(this);
        addPendingConnection(Socket);
        emit newConnection();
    }

protected:
    void incomingConnection(qintptr Descriptor) override { ::close(int(Descriptor)); }
};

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
    explicit TApiHttpServer(const TLaunchpadApi *Api) : FApi(Api) {}

protected:
    bool handleRequest(const QHttpServerRequest &Request, QTcpSocket *Socket) override {
        // The guard has cut every body of 65,536 bytes or more.
        QString body;
        const QByteArray raw = Request.body();
        if (!raw.isEmpty() && raw.size() < 65536)
            body = QString::fromUtf8(raw);
        if (body.isEmpty()) {
            const QString query = Request.url().query(QUrl::PrettyDecoded);
            if (query.size() < 65536)
                body = query;
        }
        QByteArray json;
        const int status = FApi->Handle(MethodText(Request.method()), Request.url().path(),
                                        QString::fromUtf8(Request.value("Authorization")), body, json);
        Answer(Request, Socket, status, json);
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
            r.writeHeader("Content-Length", QByteArray::number(Json.size()));
            r.writeBody(QByteArray());
        } else if (Status == 401) {
            r.write(Json, {{"Content-Type", type}, {"WWW-Authenticate", "Bearer"}}, code);
        } else {
            r.write(Json, {{"Content-Type", type}}, code);
        }
    }

    const TLaunchpadApi *FApi;
};
} // namespace

class TLaunchpadApiServer::TCore : public QObject {
public:
    explicit TCore(const TLaunchpadApi *Api) : FHttp(new TApiHttpServer(Api)) {
        FHttp->setParent(this);
    }

    bool Listen(const QString &Address, int Port, QString &Error) {
        QHostAddress address;
        if (!address.setAddress(Address)) {
            Error = QStringLiteral("invalid address: ") + Address;
            return false;
        }
        if (Port < 1 || Port > 65535) {
            Error = QStringLiteral("invalid port: ") + QString::number(Port);
            return false;
        }
        FInner = new TApiInnerServer(this);
        if (!FInner->listen(QHostAddress::LocalHost, 0)) {
            Error = FInner->errorString();
            return false;
        }
        FHttp->bind(FInner);
        FFront = new QTcpServer(this);
        connect(FFront, &QTcpServer::newConnection, this, [this] { Accept(); });
        if (!FFront->listen(address, quint16(Port))) {
            Error = FFront->errorString();
            return false;
        }
        FPort = FFront->serverPort();
        return true;
    }

    void Accept() {
        while (QTcpSocket *s = FFront->nextPendingConnection()) {
            FConnections.removeAll(nullptr);
            if (FConnections.size() >= MaxConnections) {
                s->abort();
                s->deleteLater();
                continue;
            }
            auto *c = new TApiConnection(s, this);
            QTcpSocket *serverEnd = nullptr;
            if (!c->Open(&serverEnd)) {
                s->abort();
                delete c;
                continue;
            }
            FConnections.append(c);
            FInner->Hand(serverEnd);
        }
    }

    // Answers what has come in (the API answers 503 by now), then ends
    // every connection.
    void Shutdown() {
        if (FFront) {
            QElapsedTimer t;
            t.start();
            for (int round = 0; t.elapsed() < DrainMs; ++round) {
                QCoreApplication::processEvents(QEventLoop::AllEvents);
                FConnections.removeAll(nullptr);
                bool busy = FFront->hasPendingConnections();
                for (const QPointer<TApiConnection> &c : std::as_const(FConnections))
                    busy = busy || (c && c->Busy());
                if (!busy && round >= 4)
                    break;
                if (busy)
                    QThread::usleep(200);
            }
            FFront->close();
        }
        for (const QPointer<TApiConnection> &c : std::as_const(FConnections))
            if (c)
                c->Shutdown();
        for (const QPointer<TApiConnection> &c : std::as_const(FConnections))
            delete c.data();
        FConnections.clear();
    }

    bool Listening() const { return FFront && FFront->isListening(); }
    quint16 Port() const { return FPort; }

private:
    TApiHttpServer *FHttp;
    TApiInnerServer *FInner = nullptr;
    QTcpServer *FFront = nullptr;
    QList<QPointer<TApiConnection>> FConnections;
    quint16 FPort = 0;
};

TLaunchpadApiServer::TLaunchpadApiServer(const TLaunchpadApi *AApi) : FApi(AApi) {}

TLaunchpadApiServer::~TLaunchpadApiServer() { Stop(); }

bool TLaunchpadApiServer::Start(const QString &ABindAddress, int APort, QString &AError) {
    Stop();
    AError.clear();
    FThread = std::make_unique<QThread>();
    FThread->setObjectName(QStringLiteral("KvApiServer"));
    FThread->start();
    bool ok = false;
    TCore *core = nullptr;
    // Everything of the server is made on its thread; this object only
    // carries the call there.
    auto *context = new QObject();
    context->moveToThread(FThread.get());
    QMetaObject::invokeMethod(
        context,
        [&, context] {
            core = new TCore(FApi);
            ok = core->Listen(ABindAddress, APort, AError);
            if (!ok) {
                delete core;
                core = nullptr;
            }
            context->deleteLater();
        },
        Qt::BlockingQueuedConnection);
    if (!ok) {
        FThread->quit();
        FThread->wait();
        FThread.reset();
        if (AError.isEmpty())
            AError = QStringLiteral("unknown error");
        return false;
    }
    FCore = core;
    return true;
}

void TLaunchpadApiServer::Stop() {
    if (!FThread)
        return;
    if (FCore) {
        TCore *core = std::exchange(FCore, nullptr);
        QMetaObject::invokeMethod(
            core,
            [core] {
                core->Shutdown();
                core->deleteLater(); // gone when the thread ends
            },
            Qt::BlockingQueuedConnection);
    }
    FThread->quit();
    FThread->wait();
    FThread.reset();
}

bool TLaunchpadApiServer::Active() const { return FCore != nullptr; }

quint16 TLaunchpadApiServer::Port() const { return FCore ? FCore->Port() : 0; }
