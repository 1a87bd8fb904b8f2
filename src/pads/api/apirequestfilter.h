#pragma once
// The guard in front of the HTTP server: it reads the byte stream of one
// client connection, keeps every request within fixed bounds and hands on
// each one complete, in a canonical form the HTTP server reads without
// surprises. A body of 65,536 bytes or more is never kept: the request goes
// on without it, the rest of it is read and thrown away, and the connection
// ends after the answer. No sockets here; TApiConnection does the I/O.

#include <QByteArray>
#include <QList>
#include <QPair>

struct TApiRequest {
    QByteArray Method; // upper case; a method the API does not know becomes OPTIONS
    QByteArray Target; // origin form ("/path?query"), as sent
    QList<QPair<QByteArray, QByteArray>> Headers; // without the framing headers
    QByteArray Body;
    bool BodyDropped = false; // the body was too large and is not in Body
    bool Close = false;       // the connection ends after this answer
    bool Head = false;        // HEAD: the answer carries no body
    // The request as the HTTP server is to read it.
    QByteArray Serialize() const;
};

class TApiRequestFilter {
public:
    static constexpr qsizetype MaxHead = 16 * 1024;  // request line and headers
    static constexpr qsizetype MaxBody = 65535;      // larger bodies are dropped
    static constexpr int MaxHeaders = 100;

    // Takes bytes from the client. Complete requests wait in Next(); no
    // more than MaxReady of them are read ahead (the rest of the bytes wait).
    void Feed(const char *Data, qsizetype Size);
    void Feed(const QByteArray &Data) { Feed(Data.constData(), Data.size()); }
    void SetMaxReady(int N) { FMaxReady = N; }
    // The next complete request, in order.
    bool Next(TApiRequest &Request);
    bool HasReady() const { return !FReady.isEmpty(); }
    int ReadyCount() const { return int(FReady.size()); }
    // Bytes held: not parsed yet, or in requests not taken yet.
    qsizetype Buffered() const;
    // Requests completed so far.
    int Emitted() const { return FEmitted; }
    // Bytes of dropped bodies thrown away so far.
    qint64 Discarded() const { return FDiscarded; }
    // Part of a request head has arrived.
    bool HeadStarted() const { return FState == TState::Head && !FBuf.isEmpty(); }
    // The client waits for "100 Continue" before it sends the body of the
    // request being read now; true once per request.
    bool TakeContinue();

    // The stream cannot be read on: Status (400 or 431) is to be answered
    // after the earlier requests, then the connection ends.
    bool Failed() const { return FState == TState::Failed; }
    int FailStatus() const { return FFailStatus; }
    // Nothing more will be taken from this connection (after a request that
    // ends it, once a dropped body has been read to its end).
    bool Finished() const { return FState == TState::Finished; }
    // A dropped body is still being read and thrown away.
    bool Discarding() const { return FState == TState::DiscardLength || FState == TState::DiscardChunked; }
    // Part of a request has arrived and is not complete yet.
    bool Partial() const;

private:
    enum class TState { Head, Body, Chunked, DiscardLength, DiscardChunked, Finished, Failed };
    enum class TChunkStep { Size, Data, DataEnd, Trailer };

    void Fail(int Status);
    bool ParseHead(const QByteArray &Head);
    void Emit();
    // Chunk framing shared by reading and discarding; false on bad framing.
    bool StepChunked(bool Keep);

    TState FState = TState::Head;
    int FFailStatus = 0;
    QByteArray FBuf;        // bytes not consumed yet
    TApiRequest FCur;       // the request being read
    qint64 FLeft = 0;       // body bytes still to come (length framing, chunk data)
    TChunkStep FChunk = TChunkStep::Size;
    qsizetype FTrailer = 0; // trailer bytes seen
    bool FContinue = false;
    QList<TApiRequest> FReady;
    int FMaxReady = 1 << 30;
    int FEmitted = 0;
    qint64 FDiscarded = 0;
};
