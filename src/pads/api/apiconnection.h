#pragma once
// One client connection of the API server. The client's bytes pass through
// TApiRequestFilter; each request it hands on goes to the HTTP server over a
// socket pair of its own, and the answers come back the same way. Memory
// stays bounded whatever the client sends: the client socket reads at most
// 64 KiB ahead, no more than 16 answers are outstanding, and the write
// buffer towards the client is not filled beyond 1 MiB before reading stops.
// Lives in the server's thread.

#include "apirequestfilter.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTimer>

class QTcpSocket;

class TApiConnection : public QObject {
public:
    static constexpr int MaxWaiting = 16;
    static constexpr qint64 MaxUnsent = 1024 * 1024;
    static constexpr int IdleMs = 30000;  // no whole request, or no answer, for this long: closed
    static constexpr int LingerMs = 2000; // a dropped body that stops arriving

    // Takes Client (it becomes a child of this object).
    explicit TApiConnection(QTcpSocket *Client, QObject *Parent = nullptr);
    ~TApiConnection() override;

    // Makes the socket pair; ServerEnd is the HTTP server's end (parentless).
    // False when the system gives no socket pair.
    bool Open(QTcpSocket **ServerEnd);

    // Requests that have come in are not all answered yet.
    bool Busy() const;
    // The server stops: what is answered goes out, then the connection ends.
    void Shutdown();

private:
    struct TWaiting {
        bool Head = false;
        bool Close = false;
    };

    void ReadClient();
    void ReadInner();
    void ScanAnswers(const char *Data, qsizetype Size);
    void AfterAnswers();
    bool Paused() const;
    void CloseClient();
    void Finish();
    void Touch();
    static QByteArray LocalAnswer(int Status);

    QTcpSocket *FClient;
    QTcpSocket *FInner = nullptr; // our end of the pair
    TApiRequestFilter FFilter;
    QList<TWaiting> FWaiting;
    QByteArray FAnswerHead; // head of the answer being passed on
    qint64 FAnswerLeft = -1; // body bytes of that answer still to come; -1: in the head
    bool FCloseAfter = false;
    bool FErrorSent = false;
    bool FClosing = false;
    bool FFinished = false;
    QTimer FTimer;
};
