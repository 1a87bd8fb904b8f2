#pragma once
// HTTP clients for the API tests: libcurl for well-formed requests, a plain
// socket for what curl would not send. Both block; Aside() runs them on a
// thread of their own while the test's (main) thread keeps the window's
// event loop going, so that the API's main-thread calls are served.

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QList>
#include <QString>
#include <chrono>
#include <functional>
#include <future>

struct TApiCall {
    QByteArray Method = "GET";
    QByteArray Target; // path and query
    QList<QByteArray> Headers; // "Name: value" lines; "Expect:" is always sent empty unless given
    QByteArray Body;
    bool SendBody = false;
    qint64 StreamBytes = -1; // a body of this many zero bytes made on the fly
    bool Chunked = false;    // the streamed body in chunks
    int TimeoutMs = 20000;
};

struct TApiReply {
    long Status = 0;
    QByteArray Head; // status line and headers as received
    QByteArray Body;
    QString Error;   // curl's error text when no answer came
    bool Continued = false; // a "100 Continue" came before the answer
    // The value of a header of the answer ("" when missing).
    QByteArray Header(const QByteArray &Name) const;
};

// One request with curl to http://127.0.0.1:Port.
TApiReply CurlCall(quint16 Port, const TApiCall &Call);

// Sends Bytes on a fresh connection and reads until the server closes or
// ReadMs passes. Returns everything received.
QByteArray RawExchange(quint16 Port, const QByteArray &Bytes, int ReadMs = 10000);
// The same in two steps: connect and send (the socket, -1 when refused),
// then read until the server closes (the socket is closed after).
int RawSend(quint16 Port, const QByteArray &Bytes);
QByteArray RawReadAll(int Fd, int ReadMs = 10000);
// Reads answers on Fd until Count of them are complete (head and the body its
// Content-Length gives), the server closes or ReadMs passes; each answer
// whole, in the order received; Closed tells whether the server ended the
// connection. The socket is closed after.
QList<QByteArray> RawReadAnswers(int Fd, int Count, int ReadMs = 10000, bool *Closed = nullptr);

// A port on 127.0.0.1 that nothing listens on right now.
quint16 FreePort();

// Runs Fn on another thread; meanwhile this thread handles its events.
template <class F>
auto Aside(F Fn) -> decltype(Fn()) {
    auto f = std::async(std::launch::async, std::move(Fn));
    while (f.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return f.get();
}
