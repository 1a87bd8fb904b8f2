/*
 * Answers HTTP requests with the replies that a test has set per path. Each connection is kept in
 * FSockets and its bytes in FBufs until the blank line arrives; then the head is logged in
 * Requests and Serve writes the reply. Slow replies are driven by timers that are children of the
 * socket and so end with it.
 */
#include "teststreamserver.h"

#include <QTimer>

TTestStreamServer::TTestStreamServer()
{
    // Port 0 lets the system pick a free port, which Url then reports.
    FServer.listen(QHostAddress::LocalHost, 0);
    connect(&FServer, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *S = FServer.nextPendingConnection()) {
            FSockets << S;
            // Runs whichever side ended the connection, so Closed also counts those that Serve
            // finished.
            connect(S, &QTcpSocket::disconnected, this, [this, S] {
                ++Closed;
                FSockets.removeAll(S);
                FBufs.remove(S);
                S->deleteLater();
            });
            connect(S, &QTcpSocket::readyRead, this, [this, S] {
                QByteArray &Buf = FBufs[S];
                Buf.append(S->readAll());
                const qsizetype End = Buf.indexOf("\r\n\r\n");
                if (End < 0)
                    return;
                // Head is copied and Buf cleared before Serve, since a disconnect in there may
                // remove this entry from FBufs.
                const QByteArray Head = Buf.left(End);
                Buf.clear();
                Requests << Head;
                Serve(S, Head);
            });
        }
    });
}

TTestStreamServer::~TTestStreamServer()
{
    // Deleting an open socket can emit disconnected, whose handler would change FSockets while
    // qDeleteAll walks through it.
    for (QTcpSocket *S : std::as_const(FSockets))
        S->disconnect(this);
    qDeleteAll(FSockets);
}

QString TTestStreamServer::Url(const QString &Path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(FServer.serverPort()).arg(Path);
}

int TTestStreamServer::Open() const
{
    return int(FSockets.size());
}

void TTestStreamServer::Serve(QTcpSocket *S, const QByteArray &Head)
{
    // "GET /live HTTP/1.0" gives "/live". A malformed line gives an empty path instead of failing.
    const QByteArray Path = Head.split('\n').value(0).split(' ').value(1);
    if (!FRoutes.contains(Path)) {
        S->write("HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n");
        S->disconnectFromHost();
        return;
    }
    const TReply R = FRoutes.value(Path);
    if (R.NoAnswer)
        return;
    S->write(R.Status + "\r\n");
    if (R.EndlessHeaders) {
        if (R.HeaderLineMs <= 0) {
            // A flood: far more header than any client should take.
            QByteArray Flood;
            for (int i = 0; i < 5000; ++i)
                Flood += "X-Pad-" + QByteArray::number(i) + ": " + QByteArray(40, 'x') + "\r\n";
            S->write(Flood);
            return;
        }
        auto *T = new QTimer(S);
        // On the heap because the timer uses it long after this call; it is freed with the socket.
        int *N = new int(0);
        connect(T, &QTimer::timeout, S, [S, N] { S->write("X-Slow-" + QByteArray::number((*N)++) + ": y\r\n"); });
        connect(S, &QObject::destroyed, [N] { delete N; });
        T->start(R.HeaderLineMs);
        return;
    }
    QByteArray H;
    for (const QByteArray &L : R.Headers)
        H += L + "\r\n";
    S->write(H + "\r\n");
    if (R.TrickleMs > 0) {
        // Always a little, never enough: the connection stays open after it.
        S->write(R.Body.left(R.TrickleAfter));
        auto *T = new QTimer(S);
        // Index of the next body byte to send.
        auto *At = new qsizetype(R.TrickleAfter);
        connect(T, &QTimer::timeout, S, [S, T, At, Body = R.Body] {
            if (*At >= Body.size()) {
                T->stop();
                return;
            }
            S->write(Body.mid((*At)++, 1));
        });
        connect(S, &QObject::destroyed, [At] { delete At; });
        T->start(R.TrickleMs);
        return;
    }
    S->write(R.Body);
    // Qt sends what is still buffered before it closes.
    if (!R.Stall)
        S->disconnectFromHost();
}

// With 20 bytes and MetaInt 8, blocks follow bytes 8 and 16, and the last 4 get none. MetaInt must
// be above zero.
QByteArray TTestStreamServer::IcyBody(const QByteArray &Audio, int MetaInt, const QMap<qint64, QByteArray> &Titles)
{
    QByteArray Out;
    for (qint64 At = 0; At < Audio.size(); At += MetaInt) {
        Out += Audio.mid(At, MetaInt);
        if (At + MetaInt > Audio.size())
            break;
        QByteArray Meta = Titles.value(At + MetaInt);
        // A text of 33 bytes is padded to 48 and gets length byte 3.
        Meta.append(QByteArray((16 - Meta.size() % 16) % 16, '\0'));
        Out += char(Meta.size() / 16);
        Out += Meta;
    }
    return Out;
}
