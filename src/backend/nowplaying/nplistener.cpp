#include "nplistener.h"

#include "npprotocol.h"

#include "core/clock.h"
#include "core/log.h"
#include "core/threadreaper.h"
#include "core/threadwait.h"

#include <QCryptographicHash>
#include <QMutex>
#include <QMutexLocker>
#include <QTcpServer>
#include <QTcpSocket>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>

namespace {
const QString Unit = QStringLiteral("NowPlaying");
std::atomic<int> GFailThreadStarts{0};
constexpr int TailBytes = 2048;
constexpr int PollMs = 200;
} // namespace

struct TNPShared {
    TNPSettings Settings;
    TNPListener::TSender Sender;
    std::atomic<bool> Stopping{false};
    std::atomic<quint16> Port{0};
    // The listening socket while the accept thread uses it: the stop shuts it
    // down, which wakes that thread and frees the port at once.
    std::mutex ListenLock;
    int ListenFd = -1;
    mutable QMutex Lock; // guards LastReported
    QString LastReported;
    // The connection threads, owned here and joined (finished ones when the
    // next client comes, the rest at stop). Guarded by ConnLock.
    struct TConn {
        std::thread Thread;
        bool Done = false;
    };
    std::mutex ConnLock;
    std::condition_variable ConnDone;
    int Connections = 0;
    std::list<std::unique_ptr<TConn>> Conns;

    // Takes the threads that have ended (all of them with All) out of the list.
    std::list<std::unique_ptr<TConn>> TakeConns(bool All) {
        std::lock_guard<std::mutex> lock(ConnLock);
        std::list<std::unique_ptr<TConn>> out;
        for (auto it = Conns.begin(); it != Conns.end();) {
            if (All || (*it)->Done) {
                out.push_back(std::move(*it));
                it = Conns.erase(it);
            } else
                ++it;
        }
        return out;
    }
    // Joins ended threads (on the accept thread) or all of them (at the end, off the window's thread).
    static void Join(std::list<std::unique_ptr<TConn>> &&List) {
        for (auto &c : List)
            JoinThread(c->Thread, "TNPListener::JoinConnections");
    }

    // What the stop leaves to its own thread: the accept thread, then the
    // connections (one busy with a playout request ends with that request's
    // own time-out, which StopWaitMs covers).
    void End(std::thread Accept) {
        JoinThread(Accept, "TNPListener::End");
        {
            std::unique_lock<std::mutex> lock(ConnLock);
            if (!WaitConditionFor(ConnDone, lock, std::chrono::milliseconds(Settings.StopWaitMs), "TNPListener::End",
                                  [this] { return Connections == 0; }))
                WriteLog(false, QStringLiteral("NowPlaying"), QStringLiteral("Stop"),
                         QStringLiteral("connections still busy; waiting for them"));
        }
        Join(TakeConns(true));
    }

    void ReportTitle(const QString &Title) {
        if (Title.trimmed().isEmpty())
            return;
        bool changed = false;
        {
            QMutexLocker lock(&Lock);
            if (Title != LastReported) {
                LastReported = Title;
                changed = true;
            }
        }
        if (!changed)
            return;
        WriteLog(true, Unit, QStringLiteral("Title"), Title);
        if (Sender)
            Sender(Settings, Title);
    }
};

namespace {
// Reads one line (up to LF, a CR before it removed) within the deadline.
bool ReadLine(QTcpSocket &Sock, QByteArray &Buf, int Max, qint64 Since, const TNPShared &Sh,
              QByteArray &Line) {
    for (;;) {
        const qsizetype lf = Buf.indexOf('\n');
        if (lf >= 0) {
            Line = Buf.left(lf);
            Buf.remove(0, lf + 1);
            if (Line.endsWith('\r'))
                Line.chop(1);
            return Line.size() <= Max;
        }
        if (Buf.size() > Max)
            return false;
        if (Sh.Stopping)
            return false;
        const qint64 left = Sh.Settings.HeaderTimeMs - (Clock().MonotonicMs() - Since);
        if (left <= 0)
            return false;
        if (Sock.bytesAvailable() == 0 && !WaitSocketReadable(Sock, int(qMin<qint64>(left, PollMs)), "NpListener::ReadLine")) {
            if (Sock.state() != QAbstractSocket::ConnectedState)
                return false;
            continue;
        }
        Buf += Sock.read(qMax<qint64>(0, Max + 2 - Buf.size()));
    }
}

void Send(QTcpSocket &Sock, const QByteArray &Data) {
    Sock.write(Data);
    WaitSocketWritten(Sock, 2000, "NpListener::Send");
}

bool SameSecret(const QByteArray &A, const QByteArray &B) {
    // Fixed-length digests, compared in full: the time taken tells nothing
    // about the length or the first differing byte of the secret.
    const QByteArray a = QCryptographicHash::hash(A, QCryptographicHash::Sha256);
    const QByteArray b = QCryptographicHash::hash(B, QCryptographicHash::Sha256);
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return diff == 0;
}

void HandleNPConnection(const std::shared_ptr<TNPShared> &Sh, qintptr Fd, qint64 AcceptedMs) {
    QTcpSocket sock;
    if (!sock.setSocketDescriptor(Fd)) {
        ::close(int(Fd));
        return;
    }
    const TNPSettings &s = Sh->Settings;
    // The request line and the headers must be complete within HeaderTimeMs of the accept.
    const qint64 since = AcceptedMs;
    QByteArray buf, requestLine;
    if (!ReadLine(sock, buf, s.MaxRequestLine, since, *Sh, requestLine))
        return;
    bool expect = false, authOk = false;
    int headerCount = 0;
    qint64 headerBytes = 0;
    for (;;) {
        QByteArray line;
        if (!ReadLine(sock, buf, s.MaxHeaderLine, since, *Sh, line))
            return;
        if (line.isEmpty())
            break;
        headerBytes += line.size() + 2;
        if (++headerCount > s.MaxHeaderCount || headerBytes > s.MaxHeaderBytes)
            return;
        const QByteArray lower = line.toLower();
        if (lower.startsWith("expect:") && lower.contains("100-continue"))
            expect = true;
        if (lower.startsWith("authorization:")) {
            const QByteArray value = line.mid(14).trimmed();
            if (value.size() > 6 && value.left(6).toLower() == "basic ") {
                const QByteArray plain = QByteArray::fromBase64(value.mid(6).trimmed());
                const qsizetype colon = plain.indexOf(':');
                if (colon >= 0) {
                    // Both are always compared, whichever is wrong.
                    const bool userOk = SameSecret(plain.left(colon), s.SourceUser.toUtf8());
                    const bool passOk = SameSecret(plain.mid(colon + 1), s.SourcePass.toUtf8());
                    authOk = (userOk & passOk) && !s.SourcePass.isEmpty();
                }
            }
        }
    }

    const QString req = QString::fromUtf8(requestLine);
    const QString upper = req.toUpper();
    const bool isMeta = upper.startsWith(QLatin1String("GET ")) && req.contains(QLatin1String("/admin/metadata"));
    const bool isSource = upper.startsWith(QLatin1String("SOURCE ")) || upper.startsWith(QLatin1String("PUT "));
    if (!isMeta && !isSource)
        return;
    if (!authOk) {
        // A full answer, so that clients which first try without credentials retry with them.
        Send(sock, QByteArrayLiteral("HTTP/1.0 401 Unauthorized\r\n"
                                     "WWW-Authenticate: Basic realm=\"Kalvora\"\r\n"
                                     "Content-Type: text/plain\r\n"
                                     "Content-Length: 13\r\n"
                                     "Connection: close\r\n\r\n"
                                     "Unauthorized\n"));
        sock.disconnectFromHost();
        return;
    }
    if (isMeta) {
        Sh->ReportTitle(MetadataTitle(req));
        Send(sock, QByteArrayLiteral("HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\n\r\n"
                                     "<?xml version=\"1.0\"?><iceresponse><message>Metadata update successful"
                                     "</message><return>1</return></iceresponse>"));
        sock.disconnectFromHost();
        return;
    }
    Send(sock, expect ? QByteArrayLiteral("HTTP/1.1 100 Continue\r\n\r\n") : QByteArrayLiteral("HTTP/1.0 200 OK\r\n\r\n"));
    QByteArray tail;
    QByteArray data = buf; // stream bytes that came with the headers
    while (!Sh->Stopping) {
        if (data.isEmpty()) {
            if (sock.bytesAvailable() == 0 && !WaitSocketReadable(sock, PollMs, "NpListener::Stream")) {
                if (sock.state() != QAbstractSocket::ConnectedState)
                    break;
                continue;
            }
            data = sock.readAll();
            if (data.isEmpty())
                continue;
        }
        const QByteArray joined = tail + data;
        data.clear();
        const QString title = ScanVorbisComments(joined).Joined();
        if (!title.isEmpty())
            Sh->ReportTitle(title);
        tail = joined.right(TailBytes);
    }
}

class TNPServer : public QTcpServer {
public:
    explicit TNPServer(std::shared_ptr<TNPShared> Sh) : FShared(std::move(Sh)) {}

protected:
    void incomingConnection(qintptr Fd) override {
        auto sh = FShared;
        TNPShared::Join(sh->TakeConns(false));
        std::lock_guard<std::mutex> lock(sh->ConnLock);
        if (sh->Connections >= sh->Settings.MaxConnections) {
            ::close(int(Fd));
            return;
        }
        const qint64 accepted = Clock().MonotonicMs();
        auto conn = std::make_unique<TNPShared::TConn>();
        TNPShared::TConn *c = conn.get();
        try {
            if (GFailThreadStarts > 0) {
                --GFailThreadStarts;
                throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
            }
            conn->Thread = std::thread([sh, c, Fd, accepted] {
                HandleNPConnection(sh, Fd, accepted);
                std::lock_guard<std::mutex> l(sh->ConnLock);
                --sh->Connections;
                c->Done = true;
                sh->ConnDone.notify_all();
            });
        } catch (const std::exception &e) {
            // No thread: the slot stays free and the client is let go.
            ::close(int(Fd));
            WriteLog(false, Unit, QStringLiteral("Accept"), QStringLiteral("no thread for the connection: ") +
                                                                QString::fromLocal8Bit(e.what()));
            return;
        }
        ++sh->Connections;
        sh->Conns.push_back(std::move(conn));
    }

private:
    std::shared_ptr<TNPShared> FShared;
};
} // namespace

TNPListener::TNPListener(const TNPSettings &Settings, TSender Sender) : FShared(std::make_shared<TNPShared>()) {
    FShared->Settings = Settings;
    FShared->Sender = Sender ? std::move(Sender) : TSender(&SendCastTitle);
}

TNPListener::~TNPListener() { Stop(); }

bool TNPListener::Start(QString *Error) {
    if (FAcceptThread.joinable())
        return true;
    // Listening is local and immediate: done here, so that the caller learns
    // the outcome without waiting for another thread. The accept thread takes
    // over a copy of the socket.
    int fd = -1;
    {
        QTcpServer probe;
        if (!probe.listen(FShared->Settings.Bind, quint16(FShared->Settings.Port))) {
            if (Error)
                *Error = probe.errorString().isEmpty() ? QStringLiteral("cannot listen") : probe.errorString();
            return false;
        }
        fd = ::dup(int(probe.socketDescriptor()));
        if (fd < 0) {
            if (Error)
                *Error = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        FShared->Port = probe.serverPort();
    }
    FShared->Stopping = false;
    {
        std::lock_guard<std::mutex> l(FShared->ListenLock);
        FShared->ListenFd = fd;
    }
    auto sh = FShared;
    FAcceptThread = std::thread([sh, fd] {
        TNPServer server(sh);
        server.setMaxPendingConnections(sh->Settings.MaxConnections);
        const bool listening = server.setSocketDescriptor(fd);
        if (!listening)
            WriteLog(false, Unit, QStringLiteral("Start"), server.errorString());
        while (listening && !sh->Stopping)
            WaitNewConnection(server, PollMs, "NpListener::Accept");
        std::lock_guard<std::mutex> l(sh->ListenLock);
        sh->ListenFd = -1;
        if (listening)
            server.close();
        else
            ::close(fd);
    });
    return true;
}

void TNPListener::Stop() {
    if (!FAcceptThread.joinable())
        return;
    FShared->Stopping = true;
    {
        std::lock_guard<std::mutex> l(FShared->ListenLock);
        if (FShared->ListenFd >= 0)
            ::shutdown(FShared->ListenFd, SHUT_RDWR);
    }
    // The rest ends off the caller's thread: a connection may be inside a
    // playout request that only its own time-out ends.
    auto finished = std::make_shared<std::atomic<bool>>(false);
    std::thread ender([sh = FShared, accept = std::move(FAcceptThread), finished]() mutable {
        sh->End(std::move(accept));
        sh.reset();
        finished->store(true);
    });
    ReapThread(std::move(ender), std::move(finished));
}

quint16 TNPListener::Port() const { return FShared->Port; }

void NPFailThreadStartsForTests(int Count) { GFailThreadStarts = Count; }

void TNPListener::ReportTitle(const QString &Title) { FShared->ReportTitle(Title); }

QString TNPListener::LastReported() const {
    QMutexLocker lock(&FShared->Lock);
    return FShared->LastReported;
}
