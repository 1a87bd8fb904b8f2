#pragma once
// The HTTP server around TLaunchpadApi: Qt's HTTP server on a thread of its
// own, behind a guard per connection (TApiConnection) that keeps every
// request within fixed bounds. Requests are answered on that thread; a
// request that needs the main thread waits there, so the window never waits
// for the network. Start, Stop and the destructor run on the main thread.

#include <QString>
#include <memory>

class TLaunchpadApi;
class QThread;

class TLaunchpadApiServer {
public:
    static constexpr int MaxConnections = 64;
    // The stop answers what has already come in for at most this long.
    static constexpr int DrainMs = 300;

    explicit TLaunchpadApiServer(const TLaunchpadApi *AApi);
    ~TLaunchpadApiServer();

    // Stops first, then listens on ABindAddress (an IPv4 or IPv6 address)
    // and APort. False with the reason in AError.
    bool Start(const QString &ABindAddress, int APort, QString &AError);
    // Answers what has come in, closes every connection and ends the thread.
    void Stop();
    bool Active() const;
    quint16 Port() const;

private:
    class TCore;
    const TLaunchpadApi *FApi;
    std::unique_ptr<QThread> FThread;
    TCore *FCore = nullptr; // lives in FThread
};
