/*
 * Runs each HTTP request as one blocking call on a libcurl handle that is created and freed within
 * that call. Get and Post both end in Perform, which gathers the reply through WriteBody into a
 * sink on its own stack and turns curl's result and the HTTP status into a THttpResult.
 * HttpTransport hands out an installed override first and otherwise one shared instance.
 */
#include "curltransport.h"

#include "core/netpool.h"

#include <QAtomicPointer>
#include <curl/curl.h>
#include <mutex>

namespace {
// A reply larger than this is no playout answer; stop reading.
constexpr qsizetype MaxBody = 64 * 1024 * 1024;

struct TSink {
    QByteArray Data;
    bool TooLarge = false;
};

// libcurl may deliver a reply in many pieces, so the cap is checked against the running total.
// Returning fewer bytes than were offered makes libcurl end the transfer with an error, and
// TooLarge lets Perform tell this case from a broken connection.
size_t WriteBody(char *Ptr, size_t Size, size_t N, void *User) {
    auto *sink = static_cast<TSink *>(User);
    const size_t len = Size * N;
    if (sink->Data.size() + qsizetype(len) > MaxBody) {
        sink->TooLarge = true;
        return 0;
    }
    sink->Data.append(Ptr, qsizetype(len));
    return len;
}

// Called by libcurl about once a second and on every transfer step: a
// closing program gives up a request that waits on a stalled peer.
int Progress(void *, curl_off_t, curl_off_t, curl_off_t, curl_off_t) { return NetAborting() ? 1 : 0; }

void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Not owned: an installed transport must outlive the requests that use it, since HttpTransport
// hands out a bare reference.
QAtomicPointer<IHttpTransport> gOverride;
} // namespace

IHttpTransport &HttpTransport() {
    if (IHttpTransport *t = gOverride.loadAcquire())
        return *t;
    static TCurlTransport real;
    return real;
}

void SetHttpTransportForTests(IHttpTransport *T) { gOverride.storeRelease(T); }

TCurlTransport::TCurlTransport(long ConnectTimeoutMs, long TotalTimeoutMs)
    : FConnectMs(ConnectTimeoutMs), FTotalMs(TotalTimeoutMs) {}

THttpResult TCurlTransport::Get(const QByteArray &Url) { return Perform(Url, nullptr, QByteArray()); }

THttpResult TCurlTransport::Post(const QByteArray &Url, const QByteArray &Body, const QByteArray &ContentType) {
    return Perform(Url, &Body, ContentType);
}

THttpResult TCurlTransport::Perform(const QByteArray &Url, const QByteArray *Body, const QByteArray &ContentType) {
    GlobalInit();
    THttpResult r;
    CURL *h = curl_easy_init();
    if (!h) {
        r.Error = QStringLiteral("HTTP client could not be created");
        return r;
    }
    TSink sink;
    char errbuf[CURL_ERROR_SIZE] = {0};
    curl_slist *headers = nullptr;
    curl_easy_setopt(h, CURLOPT_URL, Url.constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps libcurl from using signals for time-outs, which would be unsafe with requests on
    // several threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, FConnectMs);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, FTotalMs);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &WriteBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);
    // libcurl leaves progress calls off by default; without this Progress would never run.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &Progress);
    if (Body) {
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        // libcurl keeps only the pointer, so Body must stay unchanged until the transfer ends. The
        // explicit size lets it contain zero bytes.
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, Body->constData());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(Body->size()));
        const QByteArray ct = "Content-Type: " + ContentType;
        headers = curl_slist_append(headers, ct.constData());
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
    }
    const CURLcode rc = curl_easy_perform(h);
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    r.Status = status;
    if (rc != CURLE_OK) {
        // A reply over the cap did come from the host, so it does not count as no answer. Other
        // failures do, even when a status of 200 had already arrived; Status keeps it.
        r.NoAnswer = !sink.TooLarge;
        if (sink.TooLarge)
            r.Error = QStringLiteral("answer too large");
        else
            r.Error = QString::fromUtf8(errbuf[0] ? errbuf : curl_easy_strerror(rc));
    } else if (status >= 400) {
        // curl reports success for a 404 too, so the status is checked here; the body is kept for
        // the caller.
        r.Error = QStringLiteral("HTTP status %1").arg(status);
        r.Body = sink.Data;
    } else {
        r.Ok = true;
        r.Body = sink.Data;
    }
    if (headers)
        curl_slist_free_all(headers);
    curl_easy_cleanup(h);
    return r;
}
