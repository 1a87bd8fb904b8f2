#pragma once
// A loopback radio server on the test's own thread (it answers while the
// test runs the event loop): fixed answers per path, ICY metadata woven into
// the audio, and the faults of real servers (silence after the header, a
// header that never ends, a status line that refuses, a body that trickles).

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QTcpServer>
#include <QTcpSocket>

class TTestStreamServer : public QObject {
public:
    struct TReply {
        QByteArray Status = "HTTP/1.0 200 OK"; // "ICY 200 OK" for the SHOUTcast form
        QList<QByteArray> Headers;             // "Name: value"
        QByteArray Body;
        bool Stall = false;          // after Body nothing more, the connection stays open
        bool EndlessHeaders = false; // after the status line, header lines without end
        int HeaderLineMs = 0;        // EndlessHeaders: one line every HeaderLineMs (0: a flood at once)
        bool NoAnswer = false;       // reads the request, answers nothing
        int TrickleMs = 0;           // > 0: the header at once, then Body one byte every TrickleMs
        int TrickleAfter = 0;        // TrickleMs: this many bytes of Body at once first
    };

    TTestStreamServer();
    ~TTestStreamServer() override;
    void Route(const QByteArray &Path, const TReply &Reply) { FRoutes[Path] = Reply; }
    QString Url(const QString &Path) const;
    quint16 Port() const { return FServer.serverPort(); }

    // Request heads as they came, and how many connections the client closed.
    QList<QByteArray> Requests;
    int Closed = 0;
    int Open() const;

    // Audio with ICY metadata every MetaInt bytes; Titles maps an audio byte
    // offset (a multiple of MetaInt) to the metadata text sent there; other
    // places get an empty block.
    static QByteArray IcyBody(const QByteArray &Audio, int MetaInt, const QMap<qint64, QByteArray> &Titles);

private:
    void Serve(QTcpSocket *S, const QByteArray &Head);
    QTcpServer FServer;
    QMap<QByteArray, TReply> FRoutes;
    QList<QTcpSocket *> FSockets;
    QHash<QTcpSocket *, QByteArray> FBufs;
};
