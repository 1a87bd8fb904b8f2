/*
 * Turns the byte stream of a client into complete requests, with a state machine whose loop is in
 * Feed. Bytes collect in FBuf; ParseHead builds FCur from a head and picks the state that reads
 * the body, Emit moves the finished request to FReady, and Next hands it out. The stream may be
 * split at any byte, because a state that lacks input returns and goes on at the next Feed.
 * Finished and Failed are end states: later bytes are ignored, but requests already in FReady can
 * still be taken.
 */
#include "apirequestfilter.h"

#include <cctype>

namespace {
// The characters HTTP allows in a method or header name. The ranges are written out so that the
// result does not depend on the locale.
bool IsTokenChar(char C) {
    if ((C >= '0' && C <= '9') || (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z'))
        return true;
    switch (C) {
    case '!': case '#': case '$': case '%': case '&': case '\'': case '*': case '+':
    case '-': case '.': case '^': case '_': case '`': case '|': case '~':
        return true;
    default:
        return false;
    }
}

bool IsToken(const QByteArray &S) {
    if (S.isEmpty())
        return false;
    for (const char c : S)
        if (!IsTokenChar(c))
            return false;
    return true;
}

// Takes off spaces and tabs only. Other control characters stay in the value, where ParseHead
// finds and refuses them.
QByteArray TrimBlanks(const QByteArray &S) {
    qsizetype b = 0, e = S.size();
    while (b < e && (S[b] == ' ' || S[b] == '\t'))
        ++b;
    while (e > b && (S[e - 1] == ' ' || S[e - 1] == '\t'))
        --e;
    return S.mid(b, e - b);
}

bool SameAscii(const QByteArray &A, const char *B) { return A.compare(B, Qt::CaseInsensitive) == 0; }

// The line ends at '\n'; a '\r' before it is part of the line end.
QByteArray StripCr(const QByteArray &Line) { return Line.endsWith('\r') ? Line.left(Line.size() - 1) : Line; }
} // namespace

QByteArray TApiRequest::Serialize() const {
    QByteArray out;
    out.reserve(Target.size() + Body.size() + 256);
    out += Method + ' ' + Target + " HTTP/1.1\r\n";
    for (const auto &h : Headers)
        out += h.first + ": " + h.second + "\r\n";
    // The length is taken from the body actually held. A chunked request thus goes on with plain
    // length framing, and one whose body was dropped says 0.
    out += "Content-Length: " + QByteArray::number(Body.size()) + "\r\n\r\n";
    out += Body;
    return out;
}

// Unread bytes are given up, since the start of the next request can no longer be found. FReady is
// left alone, so earlier requests can still be answered first.
void TApiRequestFilter::Fail(int Status) {
    FState = TState::Failed;
    FFailStatus = Status;
    FBuf.clear();
    FBuf.squeeze();
}

bool TApiRequestFilter::Next(TApiRequest &Request) {
    if (FReady.isEmpty())
        return false;
    Request = FReady.takeFirst();
    // Feed stops reading heads while the queue is full, and no new bytes may ever arrive to start
    // it again. An empty call makes it go on with what FBuf holds, once the last waiting request
    // is taken.
    if (FReady.isEmpty() && !FBuf.isEmpty())
        Feed(nullptr, 0); // the bytes held back
    return true;
}

qsizetype TApiRequestFilter::Buffered() const {
    qsizetype n = FBuf.size() + FCur.Body.size();
    for (const TApiRequest &r : FReady)
        n += r.Target.size() + r.Body.size() + 64;
    return n;
}

// Reads and clears the flag in one step, so that a second call does not report the same request
// again.
bool TApiRequestFilter::TakeContinue() { return std::exchange(FContinue, false); }

bool TApiRequestFilter::Partial() const {
    switch (FState) {
    case TState::Head: return !FBuf.isEmpty();
    case TState::Body:
    case TState::Chunked: return true;
    // Discarding counts as not partial, because that request was already emitted without its body.
    default: return false;
    }
}

void TApiRequestFilter::Emit() {
    // The rest of a dropped body may still be on its way, so the connection cannot go on to
    // another request.
    if (FCur.BodyDropped)
        FCur.Close = true;
    // Read before the move, which leaves FCur without dependable contents. A caller that still has
    // body bytes to discard must set FState again afterwards.
    const bool close = FCur.Close;
    FReady.append(std::move(FCur));
    ++FEmitted;
    FCur = TApiRequest();
    FState = close ? TState::Finished : TState::Head;
}

bool TApiRequestFilter::ParseHead(const QByteArray &Head) {
    const QList<QByteArray> lines = Head.split('\n');
    const QList<QByteArray> first = StripCr(lines.first()).split(' ');
    // Exactly one space may stand between the three parts: a doubled space gives an empty fourth
    // part and is refused.
    if (first.size() != 3 || first[1].isEmpty() || !IsToken(first[0])) {
        Fail(400);
        return false;
    }
    TApiRequest r;
    const QByteArray method = first[0].toUpper();
    static const char *const known[] = {"GET", "HEAD", "POST", "PUT", "DELETE", "OPTIONS", "PATCH"};
    r.Method = "OPTIONS"; // answered as any other method the API does not serve
    for (const char *k : known)
        if (method == k)
            r.Method = method;
    r.Head = method == "HEAD";

    QByteArray target = first[1];
    for (const char *scheme : {"http://", "https://"}) {
        if (target.size() >= qsizetype(qstrlen(scheme)) && SameAscii(target.left(qstrlen(scheme)), scheme)) {
            const qsizetype slash = target.indexOf('/', qstrlen(scheme));
            target = slash < 0 ? QByteArray("/") : target.mid(slash);
        }
    }
    // Targets in other forms, such as "*" or "host:443", are refused with 400.
    if (!target.startsWith('/')) {
        Fail(400);
        return false;
    }
    for (const char c : target) {
        const uchar u = uchar(c);
        if (u <= 0x20 || u == 0x7F) {
            Fail(400);
            return false;
        }
    }
    r.Target = target;

    const QByteArray version = first[2].endsWith('\r') ? first[2].chopped(1) : first[2];
    if (version != "HTTP/1.1" && version != "HTTP/1.0") {
        Fail(400);
        return false;
    }

    // -1 means that no length was given. A stated 0 is thus told apart from none, which matters
    // for the check against chunked below.
    qint64 length = -1;
    bool chunked = false, expect = false, close = false, keepAlive = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = StripCr(lines[i]);
        if (line.startsWith(' ') || line.startsWith('\t')) { // folded lines are not taken
            Fail(400);
            return false;
        }
        const qsizetype colon = line.indexOf(':');
        const QByteArray name = colon > 0 ? line.left(colon) : QByteArray();
        // A line without a colon, or with the colon first, leaves the name empty and fails here. A
        // space before the colon, as in "Host : a", fails too, as it is no token character.
        if (!IsToken(name)) {
            Fail(400);
            return false;
        }
        const QByteArray value = TrimBlanks(line.mid(colon + 1));
        for (const char c : value) {
            const uchar u = uchar(c);
            if ((u < 0x20 && u != '\t') || u == 0x7F) {
                Fail(400);
                return false;
            }
        }
        if (i > MaxHeaders) {
            Fail(431);
            return false;
        }
        if (SameAscii(name, "content-length")) {
            // Fifteen digits always fit into qint64. The digit check keeps out signs and blanks,
            // which toLongLong would accept.
            bool ok = !value.isEmpty() && value.size() <= 15;
            for (const char c : value)
                ok = ok && c >= '0' && c <= '9';
            const qint64 n = ok ? value.toLongLong() : -1;
            // A repeated length is accepted if it has the same value; two different ones leave the
            // end of the body unclear.
            if (!ok || (length >= 0 && length != n)) {
                Fail(400);
                return false;
            }
            length = n;
        } else if (SameAscii(name, "transfer-encoding")) {
            // Only a single "chunked" is taken. Another coding, a list of codings or a second such
            // header is refused, since StepChunked can undo nothing else.
            if (chunked || !SameAscii(value, "chunked")) {
                Fail(400);
                return false;
            }
            chunked = true;
        } else if (SameAscii(name, "expect")) {
            expect = SameAscii(value, "100-continue");
        } else if (SameAscii(name, "connection")) {
            for (const QByteArray &t : value.split(',')) {
                close = close || SameAscii(TrimBlanks(t), "close");
                keepAlive = keepAlive || SameAscii(TrimBlanks(t), "keep-alive");
            }
        } else if (SameAscii(name, "upgrade") || SameAscii(name, "keep-alive") || SameAscii(name, "te") ||
                   SameAscii(name, "trailer") || SameAscii(name, "proxy-connection")) {
            // Hop-by-hop: they concern this connection only.
        } else {
            // Names keep their spelling, and repeated headers stay separate and in order. The
            // framing and connection headers handled above are left out, because Serialize writes
            // a length of its own.
            r.Headers.append({name, value});
        }
    }
    // HTTP/1.0 knows no chunks: a proxy in front would read the body otherwise.
    if (chunked && (length >= 0 || version == "HTTP/1.0")) {
        // With a length and chunks together, two readers could disagree on where the body ends, so
        // neither is preferred.
        Fail(400);
        return false;
    }
    // HTTP/1.1 stays open unless told to close, HTTP/1.0 closes unless asked to stay. If both
    // words are given, close wins.
    r.Close = close || (version == "HTTP/1.0" && !keepAlive);
    FCur = std::move(r);

    if (chunked) {
        FState = TState::Chunked;
        FChunk = TChunkStep::Size;
        FContinue = expect;
    } else if (length > MaxBody) {
        // Never kept: the request goes on without it, the rest is thrown away.
        FCur.BodyDropped = true;
        FLeft = length;
        Emit();
        // Must come after Emit, which has just set Finished; otherwise the rest of the body would
        // not be read off. No "100 Continue" is asked for here, as the body is not wanted.
        FState = TState::DiscardLength;
    } else if (length > 0) {
        FLeft = length;
        FState = TState::Body;
        FContinue = expect;
    } else {
        // No body is to come, either because no length was given or because it is 0, so the
        // request is complete with its head.
        Emit();
    }
    return true;
}

// Does one step of the framing. True means that Feed should go on with the state now set; false
// means that more bytes are needed or that the framing failed, and FState tells which.
bool TApiRequestFilter::StepChunked(bool Keep) {
    switch (FChunk) {
    case TChunkStep::Size: {
        const qsizetype nl = FBuf.indexOf('\n');
        if (nl < 0) {
            // A size line that does not end must not let the buffer grow without limit.
            if (FBuf.size() > 1024)
                Fail(400);
            return false;
        }
        QByteArray line = StripCr(FBuf.left(nl));
        FBuf.remove(0, nl + 1);
        // Chunk extensions are cut off and ignored: "1A;x=y" is read as 1A, a chunk of 26 bytes.
        if (const qsizetype semi = line.indexOf(';'); semi >= 0)
            line.truncate(semi);
        // Hexadecimal digits only: no "0x", sign or blank (around them
        // either) that toLongLong or a proxy in front would take.
        bool ok = !line.isEmpty() && line.size() <= 15;
        // The cast matters: isxdigit is undefined for negative values, which a plain char above
        // 127 can have.
        for (const char c : line)
            ok = ok && std::isxdigit(uchar(c));
        const qint64 size = ok ? line.toLongLong(&ok, 16) : 0;
        if (!ok || size < 0) {
            Fail(400);
            return false;
        }
        if (size == 0) {
            FChunk = TChunkStep::Trailer;
            FTrailer = 0;
            return true;
        }
        FLeft = size;
        FChunk = TChunkStep::Data;
        // Tested on the announced size, before the data is read, so the kept body never passes
        // MaxBody: 65,000 bytes held and a chunk of 400 hex (1,024) make 66,024 and drop it. The
        // sum cannot overflow, as 15 hex digits stay below 2^60.
        if (Keep && FCur.Body.size() + size > MaxBody) {
            // Too large after all: on without the body, the rest is thrown away.
            FCur.Body.clear();
            FCur.Body.squeeze();
            FCur.BodyDropped = true;
            Emit();
            // Replaces the Finished set by Emit. FChunk and FLeft stay as they are, so discarding
            // goes on with the data of this very chunk.
            FState = TState::DiscardChunked;
        }
        return true;
    }
    case TChunkStep::Data: {
        if (FBuf.isEmpty())
            return false;
        const qsizetype n = qsizetype(qMin<qint64>(FLeft, FBuf.size()));
        if (Keep && FState == TState::Chunked)
            FCur.Body.append(FBuf.constData(), n);
        else
            FDiscarded += n;
        FBuf.remove(0, n);
        FLeft -= n;
        if (FLeft == 0)
            FChunk = TChunkStep::DataEnd;
        return true;
    }
    case TChunkStep::DataEnd:
        if (FBuf.startsWith('\n')) {
            FBuf.remove(0, 1);
        } else if (FBuf.startsWith("\r\n")) {
            FBuf.remove(0, 2);
        } else if (FBuf.isEmpty() || FBuf == "\r") {
            // The line end may itself be split between two reads, so a lone '\r' waits for its
            // '\n'.
            return false;
        } else {
            Fail(400);
            return false;
        }
        FChunk = TChunkStep::Size;
        return true;
    case TChunkStep::Trailer: {
        const qsizetype nl = FBuf.indexOf('\n');
        if (nl < 0) {
            // FTrailer sums the lines already removed and FBuf holds the unfinished one, so many
            // short lines run into the same limit as a single long one.
            if (FTrailer + FBuf.size() > MaxHead)
                Fail(431);
            return false;
        }
        const QByteArray line = StripCr(FBuf.left(nl));
        FBuf.remove(0, nl + 1);
        FTrailer += nl + 1;
        if (!line.isEmpty()) {
            if (FTrailer > MaxHead) {
                Fail(431);
                return false;
            }
            return true;
        }
        // An empty line ends the body. When discarding, the request was emitted long before, so
        // here only the connection is finished.
        if (FState == TState::Chunked)
            Emit();
        else
            FState = TState::Finished;
        return true;
    }
    }
    return false;
}

void TApiRequestFilter::Feed(const char *Data, qsizetype Size) {
    // Bytes after the end are not even stored, so a client that keeps sending cannot fill the
    // buffer.
    if (FState == TState::Finished || FState == TState::Failed)
        return;
    if (Size > 0)
        FBuf.append(Data, Size);
    for (;;) {
        switch (FState) {
        case TState::Head: {
            // Held back only between requests; one that has been started is read to its end.
            if (FReady.size() >= FMaxReady)
                return; // read on once they are taken
            // Empty lines between requests are allowed.
            qsizetype skip = 0;
            // A '\r' that is the last byte is left in place, since its '\n' may still come.
            while (skip < FBuf.size() && (FBuf[skip] == '\n' || (FBuf[skip] == '\r' && skip + 1 < FBuf.size() &&
                                                                 FBuf[skip + 1] == '\n')))
                skip += FBuf[skip] == '\r' ? 2 : 1;
            FBuf.remove(0, skip);
            // The head ends at the first empty line.
            qsizetype end = -1, endLen = 0;
            // Looks for a '\n' followed by another line end, in either style. For "GET /
            // HTTP/1.1\r\nHost: a\r\n\r\n" end is 24 and endLen 3: the head is the first 24 bytes,
            // and all 27 are removed.
            for (qsizetype nl = FBuf.indexOf('\n'); nl >= 0 && nl < MaxHead + 4; nl = FBuf.indexOf('\n', nl + 1)) {
                if (nl + 1 < FBuf.size() && FBuf[nl + 1] == '\n') {
                    end = nl, endLen = 2;
                    break;
                }
                if (nl + 2 < FBuf.size() && FBuf[nl + 1] == '\r' && FBuf[nl + 2] == '\n') {
                    end = nl, endLen = 3;
                    break;
                }
            }
            if (end < 0) {
                // Without an end in sight, a head already over the limit is refused at once
                // instead of waiting for more.
                if (FBuf.size() > MaxHead)
                    Fail(431);
                return;
            }
            if (end > MaxHead) {
                Fail(431);
                return;
            }
            const QByteArray head = StripCr(FBuf.left(end));
            FBuf.remove(0, end + endLen);
            if (!ParseHead(head))
                return;
            break;
        }
        case TState::Body:
            // The body is taken in one piece. With FLeft 10 and 7 bytes here nothing is consumed
            // yet; with 15, the last 5 stay as the start of the next request.
            if (FBuf.size() < FLeft)
                return;
            FCur.Body = FBuf.left(qsizetype(FLeft));
            FBuf.remove(0, qsizetype(FLeft));
            FLeft = 0;
            Emit();
            break;
        case TState::Chunked:
            if (!StepChunked(true))
                return;
            break;
        case TState::DiscardLength: {
            // Bytes are thrown away as they come in, so a very long body takes up no more room
            // than the part just received.
            const qsizetype n = qsizetype(qMin<qint64>(FLeft, FBuf.size()));
            FBuf.remove(0, n);
            FLeft -= n;
            FDiscarded += n;
            if (FLeft > 0)
                return;
            FState = TState::Finished;
            break;
        }
        case TState::DiscardChunked:
            if (!StepChunked(false)) {
                // The request was already handed on and gets its own answer; staying in Failed
                // would call for a second one.
                if (FState == TState::Failed) // bad framing in a body we throw away: just stop
                    FState = TState::Finished;
                return;
            }
            break;
        case TState::Finished:
        case TState::Failed:
            // Bytes behind the last request are dropped and their memory is given back.
            FBuf.clear();
            FBuf.squeeze();
            return;
        }
    }
}
