#pragma once
// The HTTP server around TLaunchpadApi: an acceptor thread and a few
// connection threads (TApiWorker), each running Qt's HTTP server behind a
// guard per connection (TApiConnection) that keeps every request within
// fixed bounds. A request that needs the main thread waits on its
// connection thread, so the window never waits for the network and one
// waiting request does not hold up the others. Start, Stop and the
// destructor run on the main thread.

#include <QString>
#include <memory>
#include <vector>

class TLaunchpadApi;
class QThread;

class TLaunchpadApiServer {
public:
    static constexpr int MaxConnections = 64;
    static constexpr int Workers = 8;

    explicit TLaunchpadApiServer(const TLaunchpadApi *AApi);
    ~TLaunchpadApiServer();

    // Stops first, then listens on ABindAddress (an IPv4 or IPv6 address)
    // and APort. False with the reason in AError.
    bool Start(const QString &ABindAddress, int APort, QString &AError);
    // Takes no new connections, answers what has come in and ends every
    // connection and thread.
    void Stop();
    bool Active() const;
    quint16 Port() const;

private:
    class TAcceptor;
    struct TThreaded;
    const TLaunchpadApi *FApi;
    std::vector<std::unique_ptr<TThreaded>> FThreads; // [0]: the acceptor, then the workers
    TAcceptor *FAcceptor = nullptr;
    quint16 FPort = 0;
};
