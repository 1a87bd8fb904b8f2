#pragma once
// The client's end of one API connection, over its descriptor. Qt's socket
// ends the whole connection as soon as the client stops sending; a client
// that half-closes after its requests (shuts its sending side) still gets
// every answer here. Reads at most ReadAhead bytes ahead of the connection;
// writes as the system takes them. Lives in the connection's thread.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <functional>

class QSocketNotifier;

class TApiClientSocket : public QObject {
public:
    static constexpr qsizetype ReadAhead = 64 * 1024;
    static constexpr int SendBuffer = 64 * 1024; // the system's send buffer of the connection
    // After the last answer the client's further bytes are read and thrown
    // away for at most this long and this many, so that the end reaches it
    // as an end and not as a reset that could cost it the answer.
    static constexpr int LingerMs = 2000;
    static constexpr qint64 LingerBytes = 1024 * 1024;

    // Takes Fd (made non-blocking, closed with this object).
    TApiClientSocket(int Fd, QObject *Parent = nullptr);
    ~TApiClientSocket() override;

    // Reads what the system holds for it now (OnReadable follows).
    void ReadPending() { ReadSome(); }
    // Bytes received and not taken yet.
    qsizetype Available() const { return FIn.size(); }
    QByteArray Read(qsizetype Max);
    // The client has sent its last byte.
    bool AtEnd() const { return FEof; }
    void Write(const QByteArray &Data);
    qint64 BytesToWrite() const { return FOutBytes - FOutAt; }
    // Sends what is queued, then ends the connection.
    void CloseAfterWrite();
    // Ends it at once.
    void Abort();
    bool Closed() const { return FFd < 0; }

    // Closes the descriptor in place of ::close (another thread may look at
    // it until then).
    std::function<void(int Fd)> CloseFd;
    std::function<void()> OnReadable; // new bytes, or the client's end
    std::function<void()> OnWritten;  // part of the queue went out
    std::function<void()> OnClosed;   // the connection is gone

private:
    void ReadSome();
    void WriteSome();
    void CloseNow();
    void Linger();

    int FFd;
    QSocketNotifier *FReadN = nullptr;
    QSocketNotifier *FWriteN = nullptr;
    QByteArray FIn;
    QList<QByteArray> FOut; // written pieces, kept as they came (no buffer that grows by doubling)
    qint64 FOutBytes = 0;   // their sum
    qsizetype FOutAt = 0;   // sent of the first piece
    bool FEof = false;
    bool FClosing = false;
    bool FLingering = false;
    qint64 FLingered = 0;
};
