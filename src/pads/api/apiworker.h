#pragma once
// One connection thread of the API server: Qt's HTTP server with the guards
// of the connections the acceptor hands it. A request that needs the main
// thread blocks only this thread, so the other connections go on. Lives in
// its own thread; Adopt and Shutdown are called there.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <atomic>
#include <memory>

class TLaunchpadApi;
class TApiConnection;
struct TApiConnState;
class QAbstractHttpServer;
class QTcpServer;

class TApiWorker : public QObject {
public:
    // The stop answers what has already come in for at most this long.
    static constexpr int DrainMs = 300;

    explicit TApiWorker(const TLaunchpadApi *Api);
    ~TApiWorker() override;

    // Sets up the HTTP server; false with the reason in Error.
    bool Init(QString &Error);
    // Takes a connection the acceptor accepted.
    void Adopt(qintptr Descriptor, std::shared_ptr<TApiConnState> State);
    // Ends the connection of State at once (it gives way to a new one).
    void Evict(const std::shared_ptr<TApiConnState> &State);
    // Connections handed to this worker and not ended (read from the acceptor's thread).
    int Load() const { return FLoad; }
    void AddLoad() { ++FLoad; }
    // Answers what has come in (by now every main-thread call answers
    // False), then ends every connection.
    void Shutdown();

private:
    QAbstractHttpServer *FHttp = nullptr;
    QTcpServer *FInner = nullptr;
    QList<QPointer<TApiConnection>> FConnections;
    std::atomic<int> FLoad{0};
    // After a burst, once its connections have let go of their buffers:
    // each worker gives back what its own heap holds.
    QTimer FTrim;
    int FBurstsTrimmed = 0;
    const TLaunchpadApi *FApi;
};
