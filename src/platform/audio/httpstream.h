#pragma once
// The bytes of an internet audio stream, fetched with libcurl on a thread of
// its own: HTTP/1.x and SHOUTcast ("ICY 200 OK") answers, the ICY metadata
// taken out of the audio (titles, "icy-metaint"), and HLS playlists, whose
// segments are fetched one after the other into the same byte stream with
// the "#EXTINF" title of each. A title becomes current when the reader has
// read up to the place in the audio where it arrived.
//
// Everything a peer sends is bounded: the answer's header (lines, bytes,
// time), a metadata block (at most 255 x 16 bytes by its one length byte),
// the playlist size; a server that sends nothing for StallMs is cut off,
// and one that trickles (a playlist, the start of the audio) is given up
// when the audio does not play StartMs after the request.
// Read blocks the calling thread (a decoder's worker), never for longer
// than the limits allow or than it takes Abort to be noticed.

#include <QByteArray>
#include <QString>
#include <memory>

struct THttpStreamLimits {
    int ConnectMs = 10000;        // until the connection stands
    int HeaderMs = 15000;         // until the answer's header is complete
    int StallMs = 15000;          // no byte from the server while bytes are wanted
    int StartMs = 30000;          // from the request until the audio plays (MarkPlaying)
    int MaxHeaderBytes = 64 * 1024;
    int MaxHeaderLines = 200;
    int MaxPlaylistBytes = 1024 * 1024;
    int RingBytes = 256 * 1024;   // read ahead of the decoder
};

// The smallest "icy-metaint" taken (real servers send 8192 or 16000).
constexpr int MinIcyMetaInt = 256;

// What waits for the reader: titles not yet current and audio bytes.
struct THttpStreamBacklog {
    int Titles = 0;
    qint64 TitleBytes = 0;
    qint64 AudioBytes = 0;
};

// Why a stream failed; the number is what the player reports with it.
enum class TStreamFailure : int {
    None = 0,
    BadAddress = 1,  // not an http or https address
    Connect = 2,     // no connection (refused, unknown host, time-out)
    Refused = 3,     // the server answered with an error status
    Stalled = 4,     // no answer, or no data, in time
    HeaderFlood = 5, // an answer header beyond the limits
    BadData = 6,     // unusable metadata interval or playlist, encrypted HLS
    NotAudio = 7,    // nothing the decoder can play
    Network = 8,     // the connection broke off
};

class THttpStream {
public:
    explicit THttpStream(const QString &Url, const THttpStreamLimits &Limits = {});
    // Aborts without waiting: the fetching thread ends by itself (within
    // about a second even while the network is silent) and is joined later.
    ~THttpStream();
    THttpStream(const THttpStream &) = delete;
    THttpStream &operator=(const THttpStream &) = delete;

    // Blocks until the answer's header is in (for HLS: the playlist was
    // read); false when the stream failed or was aborted first, or when
    // TimeoutMs (>= 0) passed (TimedOut then says so).
    bool WaitForHeader(int TimeoutMs = -1, bool *TimedOut = nullptr);
    // Up to Size bytes of audio; blocks while none are there. 0 at the end
    // of the stream, -1 when it failed or was aborted.
    int Read(uint8_t *Buf, int Size);
    // Breaks off the fetch and every waiting call (any thread).
    void Abort();
    // The audio plays (any thread): the limit on the way there (StartMs)
    // is over; until then the fetch fails (Stalled) once it has passed.
    void MarkPlaying();

    // The server's status line ("ICY 200 OK", "HTTP/1.1 200 OK") and the
    // other header lines, as sent, one per line.
    QByteArray StatusLine() const;
    QByteArray Headers() const;
    bool IsHls() const;
    // The current title and a counter that moves on with each new one.
    // Raw: the ICY metadata block it came from (empty for HLS).
    quint64 TitleSerial() const;
    QString Title(QByteArray *Raw = nullptr) const;
    TStreamFailure Failure() const;
    QString FailureText() const;
    THttpStreamBacklog Backlog() const;

    struct TShared;

private:
    std::shared_ptr<TShared> F;
};

// The reason as the player shows it, from a failure number.
QString StreamFailureName(TStreamFailure Failure);
