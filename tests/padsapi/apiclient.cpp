#include "apiclient.h"

#include <QTcpServer>
#include <arpa/inet.h>
#include <cstring>
#include <curl/curl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
struct TStream {
    qint64 Left = 0;
};

// Serves both head and body. Returning fewer bytes than were offered would make curl abort the
// transfer.
size_t Collect(char *Data, size_t Size, size_t N, void *Out) {
    static_cast<QByteArray *>(Out)->append(Data, qsizetype(Size * N));
    return Size * N;
}

// Hands out at most what is left, then 0, which tells curl the body is over. With Left = 100000
// and a 65536-byte buffer the calls return 65536, 34464 and 0.
size_t Zeros(char *Buf, size_t Size, size_t N, void *State) {
    auto *s = static_cast<TStream *>(State);
    const size_t n = size_t(qMin<qint64>(s->Left, qint64(Size * N)));
    memset(Buf, 0, n);
    s->Left -= qint64(n);
    return n;
}
} // namespace

QByteArray TApiReply::Header(const QByteArray &Name) const {
    // Splitting at the line feed leaves a carriage return, which trimming removes. The first match
    // wins, and a value may itself contain colons.
    for (const QByteArray &line : Head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(Name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return QByteArray();
}

TApiReply CurlCall(quint16 Port, const TApiCall &Call) {
    TApiReply r;
    CURL *c = curl_easy_init();
    const QByteArray url = "http://127.0.0.1:" + QByteArray::number(Port) + Call.Target;
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    // Calls may run off the main thread, where curl must not use signals for its timeouts.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(Call.TimeoutMs));
    curl_easy_setopt(c, CURLOPT_PATH_AS_IS, 1L); // "//" and "/./" as written
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &r.Body);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, Collect);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &r.Head);
    curl_slist *headers = nullptr;
    bool expect = false;
    for (const QByteArray &h : Call.Headers) {
        headers = curl_slist_append(headers, h.constData());
        expect = expect || h.toLower().startsWith("expect:");
    }
    // A name with nothing after the colon makes curl drop the header it would otherwise add to
    // larger bodies, along with the wait for a 100 answer.
    if (!expect)
        headers = curl_slist_append(headers, "Expect:");
    if (Call.Chunked)
        headers = curl_slist_append(headers, "Transfer-Encoding: chunked");
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
    TStream stream{Call.StreamBytes};
    // NOBODY also tells curl to expect no body; changing just the method word would leave it
    // waiting for one.
    if (Call.Method == "HEAD") {
        curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    } else {
        if (Call.Method != "GET")
            curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, Call.Method.constData());
        if (Call.StreamBytes >= 0) {
            curl_easy_setopt(c, CURLOPT_POST, 1L);
            curl_easy_setopt(c, CURLOPT_READFUNCTION, Zeros);
            curl_easy_setopt(c, CURLOPT_READDATA, &stream);
            if (!Call.Chunked)
                curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(Call.StreamBytes));
        } else if (Call.SendBody) {
            // The size must be set before the copy, or curl measures the body with strlen and
            // stops at a zero byte.
            curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, long(Call.Body.size()));
            curl_easy_setopt(c, CURLOPT_COPYPOSTFIELDS, Call.Body.constData());
        }
    }
    const CURLcode rc = curl_easy_perform(c);
    // Error can stand beside a Status and a partial Body, as when time runs out in mid-answer.
    if (rc != CURLE_OK)
        r.Error = QString::fromUtf8(curl_easy_strerror(rc));
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &r.Status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(c);
    // Only the last answer's head (a "100 Continue" may come first).
    r.Continued = r.Head.contains(" 100 Continue");
    // Continued is read before this cut, which removes its line: after "HTTP/1.1 100 Continue" and
    // a blank line, last is 25.
    const qsizetype last = r.Head.lastIndexOf("HTTP/1.");
    if (last > 0)
        r.Head = r.Head.mid(last);
    return r;
}

int RawSend(quint16 Port, const QByteArray &Bytes) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(Port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    qsizetype sent = 0;
    while (sent < Bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE
        // that would end the process. The socket is still returned then, so an early answer can be
        // read.
        const ssize_t n = ::send(fd, Bytes.constData() + sent, size_t(Bytes.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += n;
    }
    return fd;
}

QByteArray RawReadAll(int Fd, int ReadMs) {
    QByteArray out;
    if (Fd < 0)
        return out;
    QDeadlineTimer dl(ReadMs);
    char buf[4096];
    while (!dl.hasExpired()) {
        pollfd p{Fd, POLLIN, 0};
        // The wait is cut to the time left overall, so ReadMs bounds the whole read and not each
        // piece.
        if (::poll(&p, 1, int(qMax<qint64>(1, dl.remainingTime()))) <= 0)
            continue;
        const ssize_t n = ::recv(Fd, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        out.append(buf, n);
    }
    ::close(Fd);
    return out;
}

QList<QByteArray> RawReadAnswers(int Fd, int Count, int ReadMs, bool *Closed) {
    QList<QByteArray> answers;
    if (Closed)
        *Closed = false;
    if (Fd < 0)
        return answers;
    QByteArray in;
    QDeadlineTimer dl(ReadMs);
    char buf[4096];
    for (;;) {
        // Every complete answer in what has come.
        for (;;) {
            const qsizetype end = in.indexOf("\r\n\r\n");
            if (end < 0)
                break;
            qint64 length = 0;
            for (const QByteArray &line : in.left(end).split('\n'))
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            // With the blank line at 34 and a length of 2, an answer needs 40 bytes; until then it
            // stays in the buffer. A missing length counts as 0.
            if (in.size() < end + 4 + length)
                break;
            answers << in.left(end + 4 + length);
            in.remove(0, end + 4 + length);
        }
        // Checked after framing, so answers that arrive together may exceed Count. Closed is set
        // only if reading gets as far as the end; asking for one answer more than expected ensures
        // that it tries.
        if (answers.size() >= Count || dl.hasExpired())
            break;
        pollfd p{Fd, POLLIN, 0};
        if (::poll(&p, 1, int(qMax<qint64>(1, dl.remainingTime()))) <= 0)
            continue;
        const ssize_t n = ::recv(Fd, buf, sizeof buf, 0);
        if (n <= 0) {
            if (Closed)
                *Closed = true;
            break;
        }
        in.append(buf, n);
    }
    ::close(Fd);
    return answers;
}

QByteArray RawExchange(quint16 Port, const QByteArray &Bytes, int ReadMs) {
    return RawReadAll(RawSend(Port, Bytes), ReadMs);
}

quint16 FreePort() {
    QTcpServer s;
    // Port 0 lets the system choose; the listener closes on return, freeing the port for the
    // server under test.
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}
