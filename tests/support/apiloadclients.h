#pragma once
// Clients of the JSON API without the key, all of one kind, on loopback:
// what the API's tests and its benchmark set beside a client with the key.
// A thread of their own drives them until Close (or the end of the object).

#include <QByteArray>
#include <atomic>
#include <thread>
#include <vector>

class TApiLoadClients {
public:
    enum class TKind {
        // Connected, sending nothing.
        Silent,
        // Connected, sending nothing; a client the server drops connects
        // again at once.
        SilentReconnecting,
        // Half of them throw a large body at the server, the other half a
        // request head that never ends, a byte every TrickleMs.
        Trickling,
        // GETs pipelined as fast as the server takes them, no answer ever
        // read; a small receive window keeps the answers in the server.
        PipeliningNeverReading,
        // The same with PUTs of BodyBytes each (kept whole by the server).
        PipeliningBodiesNeverReading,
        // InFlight GETs on their way at all times, one more for every answer
        // read; a client the server drops connects again at once.
        PipeliningAndReading,
    };
    static constexpr int InFlight = 8;
    static constexpr int TrickleMs = 200;
    static constexpr int BodyBytes = 65535; // the largest body the server keeps

    TApiLoadClients() = default;
    ~TApiLoadClients() { Close(); }
    TApiLoadClients(const TApiLoadClients &) = delete;
    TApiLoadClients &operator=(const TApiLoadClients &) = delete;

    // Connects Count clients to 127.0.0.1:Port; false when one could not.
    bool Open(quint16 Port, TKind Kind, int Count);
    // Pipelining clients that never read stop sending after BytesEach, all
    // of them after Ms (the default: until closed).
    void LimitSending(qint64 BytesEach, int Ms);
    void Start();
    // Stops the thread and closes every connection.
    void Close();

    int Count() const { return int(FClients.size()); }
    // Every client has sent what LimitSending allows.
    bool SendingOver() const { return FSendingOver; }
    // Answers read, and connections the server ended (PipeliningAndReading,
    // SilentReconnecting).
    qint64 Answers() const { return FAnswers; }
    int Dropped() const { return FDropped; }

private:
    struct TClient {
        int Fd = -1;
        bool Connecting = false;
        bool Body = false;   // Trickling: the half that sends a body
        qint64 Sent = 0;     // PipeliningNeverReading
        QByteArray In;       // PipeliningAndReading: bytes of answers not complete yet
        QByteArray Out;      // PipeliningAndReading: requests not sent yet
    };

    int Connect(bool Wait) const;
    void Run();
    void Trickle();
    void SendBatch(TClient &C);
    void Reconnect(TClient &C);
    void ReadAnswers(TClient &C);
    void Flush(TClient &C);

    quint16 FPort = 0;
    TKind FKind = TKind::Silent;
    qint64 FBytesEach = -1;
    int FSendMs = -1;
    std::vector<TClient> FClients;
    std::thread FThread;
    std::atomic<bool> FStop{false};
    std::atomic<bool> FSendingOver{false};
    std::atomic<qint64> FAnswers{0};
    std::atomic<int> FDropped{0};
};
