#pragma once
// One client connection of the API server. The client's bytes pass through
// TApiRequestFilter; each request it hands on goes to the HTTP server over a
// socket pair of its own, one at a time (the next when the answer is back,
// so that pipelined requests are answered each and in order), and the
// answers come back the same way. Memory stays bounded whatever the client
// sends: the client is read at most 64 KiB ahead, no more than MaxWaiting
// requests are taken before their answers, and nothing is taken while more
// than MaxUnsent waits to be sent; a connection held back that way may give
// way to a new one, as a slow one may, and as one without the key always
// may. Time is
// bounded too: a request head must be complete within HeadMs, a request
// within RequestMs (a pause while the client leaves its answers unread, when
// nothing of it is read, does not count; IdleMs bounds the pause), and a
// body that is thrown away ends the connection after DiscardMs or
// MaxDiscard bytes, however the bytes trickle in.
// Lives in the server's thread.

#include "apirequestfilter.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTimer>
#include <atomic>
#include <mutex>

class QTcpSocket;
class TApiClientSocket;
class TApiWorker;
class TLaunchpadApi;

// What the acceptor knows of a connection, shared with the connection's thread.
struct TApiConnState {
    TApiWorker *Worker = nullptr;
    // Since when (steady ms) it has been without a complete request: the last
    // one taken, or the accept.
    std::atomic<qint64> Since{0};
    // It may give way to a new connection: it is without the key (all it
    // can be answered is a 401), nothing of it waits for an answer, it
    // throws a body away, or its client leaves its answers unread.
    std::atomic<bool> Evictable{true};
    // Its worker has read what had come on it: until then a new connection
    // may be one whose request carries the key, already on its way.
    std::atomic<bool> Read{false};
    // The acceptor found bytes of it waiting that its worker has not read
    // yet (cleared as the worker reads).
    std::atomic<bool> Unread{false};
    // A request with the access key came on it: such a connection gives way
    // only after every one without.
    std::atomic<bool> Keyed{false};
    // A whole request without the key came on it: it gives way before a
    // connection that has not sent a whole request yet (a fresh one, whose
    // request may carry the key).
    std::atomic<bool> Refused{false};
    std::atomic<bool> Evicting{false};
    std::atomic<bool> Ended{false};
    // The client's descriptor while it is open (-1 after), for a look by
    // the acceptor at bytes that wait to be read; closed under FdLock.
    std::mutex FdLock;
    int Fd = -1;
    // Bytes of the client wait that its worker has not read yet.
    bool Waiting();
};

class TApiConnection : public QObject {
public:
    static constexpr int MaxWaiting = 16;
    static constexpr qint64 MaxUnsent = 256 * 1024;
    static constexpr int HeadMs = 10000;    // from a request's first byte to the end of its head
    static constexpr int RequestMs = 30000; // from a request's first byte to its end
    static constexpr int IdleMs = 30000;    // kept alive with nothing asked, or no answer coming
    static constexpr int DiscardMs = 5000;  // throwing a body away
    static constexpr qint64 MaxDiscard = 1024 * 1024;

    static qint64 NowMs();
    // For tests: bytes every connection holds now (read ahead, unparsed,
    // answers unsent or not yet taken), and the most requests one connection
    // had taken without their answers since the last reset.
    static qint64 QueuedBytes() { return GQueued; }
    static int MostWaiting() { return GMostWaiting; }
    static void ResetMostWaiting() { GMostWaiting = 0; }
    // Connections that take nothing more because their client leaves its
    // answers unread.
    static int HeldBack() { return GHeldBack; }

    // After a burst (this many bytes held by all connections together, or
    // taken from clients since the memory last went back), the memory goes
    // back to the system once they have let go of it. Bytes that pass on at
    // once to the HTTP server count as much as bytes held here: its buffers
    // take the memory as well.
    static constexpr qint64 BurstBytes = 8 * 1024 * 1024;
    // Counts the bursts whose bytes have been let go of (any thread); a
    // burst still held keeps BurstPending.
    static int BurstsOver();
    static bool BurstPending() { return GBurstPeak >= BurstBytes || GBurstTaken >= BurstBytes; }

    // Takes the client's descriptor; Api tells which requests carry the key.
    TApiConnection(int ClientFd, std::shared_ptr<TApiConnState> State, const TLaunchpadApi *Api,
                   QObject *Parent = nullptr);
    ~TApiConnection() override;

    // Makes the socket pair; ServerEnd is the HTTP server's end (parentless).
    // False when the system gives no socket pair.
    bool Open(QTcpSocket **ServerEnd);

    const std::shared_ptr<TApiConnState> &State() const { return FState; }
    // Requests that have come in are not all answered yet.
    bool Busy() const;
    // The server stops: what is answered goes out, then the connection ends.
    void Shutdown();
    // Gives way to a new connection: ends at once.
    void Evict();

private:
    struct TWaiting {
        bool Head = false;
        bool Close = false;
    };

    void ReadClient();
    bool Forward();
    void ReadInner();
    void ScanAnswers(const char *Data, qsizetype Size);
    void AfterAnswers();
    bool Paused() const;
    void CloseClient();
    void Finish();
    void Arm();
    void Expired();
    void Publish();
    static QByteArray LocalAnswer(int Status);
    void Count();

    static inline std::atomic<qint64> GQueued{0};
    static inline std::atomic<int> GMostWaiting{0};
    static inline std::atomic<int> GHeldBack{0};
    static inline std::atomic<qint64> GBurstPeak{0};
    static inline std::atomic<int> GBurstsOver{0};
    static inline std::atomic<qint64> GBurstTaken{0};
    qint64 FCounted = 0;
    bool FHeldBack = false;

    const TLaunchpadApi *FApi;
    TApiClientSocket *FClient;
    QTcpSocket *FInner = nullptr; // our end of the pair
    std::shared_ptr<TApiConnState> FState;
    TApiRequestFilter FFilter;
    QList<TWaiting> FWaiting;
    QByteArray FAnswerHead; // head of the answer being passed on
    qint64 FAnswerLeft = -1; // body bytes of that answer still to come; -1: in the head
    qint64 FRequestStart = 0, FDiscardStart = 0, FLastActivity = 0;
    bool FCloseAfter = false;
    bool FEndDecided = false; // nothing more is read; ends once answered
    bool FErrorSent = false;
    bool FClosing = false;
    bool FFinished = false;
    bool FWasPaused = false; // at the last Arm: the client left too much unread

    QTimer FTimer;
};
