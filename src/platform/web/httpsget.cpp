/*
 * Fetches one address with libcurl's easy interface and turns the outcome into a THttpsReply.
 * While curl_easy_perform blocks, libcurl calls WriteBody to collect the body in a TSink and
 * Progress to look at the abort flag, and either can end the transfer early. The result code then
 * decides whether the reply carries status and body or an error.
 */
#include "httpsget.h"

#include <curl/curl.h>
#include <algorithm>
#include <mutex>

namespace {
struct TSink {
    QByteArray Data;
    qsizetype Max = 0;
    bool TooLarge = false;
};

size_t WriteBody(char *Ptr, size_t Size, size_t N, void *User) {
    auto *sink = static_cast<TSink *>(User);
    const size_t len = Size * N;
    // Checked before the append, so Data never grows past Max: with Max 10 and 8 bytes held, a
    // chunk of 2 is taken and one of 3 is refused.
    if (sink->Data.size() + qsizetype(len) > sink->Max) {
        sink->TooLarge = true;
        // A count other than len makes libcurl end the transfer with a write error; TooLarge keeps
        // the real reason.
        return 0;
    }
    sink->Data.append(Ptr, qsizetype(len));
    return len;
}

int Progress(void *User, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto *abort = static_cast<const std::atomic<bool> *>(User);
    // Non-zero makes libcurl stop with CURLE_ABORTED_BY_CALLBACK; without a flag the transfer just
    // goes on.
    return abort && abort->load() ? 1 : 0;
}
} // namespace

THttpsReply HttpsGet(const QString &Url, const THttpsLimits &Limits, const std::atomic<bool> *Abort) {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    THttpsReply r;
    CURL *h = curl_easy_init();
    if (!h) {
        r.Error = QStringLiteral("HTTP client could not be created");
        return r;
    }
    const QByteArray url = Url.toUtf8();
    TSink sink;
    sink.Max = Limits.MaxBytes;
    char errbuf[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 3L);
    curl_easy_setopt(h, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!Limits.UserAgent.isEmpty())
        curl_easy_setopt(h, CURLOPT_USERAGENT, Limits.UserAgent.constData());
    // Keeps libcurl from using signals for its timeouts, which would not suit a worker thread.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, Limits.ConnectMs);
    if (Limits.TotalMs > 0)
        curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, Limits.TotalMs);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // The option takes whole seconds: 2500 ms gives 2, and anything under 1000 ms is raised to 1,
    // because 0 would switch the check off.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, std::max(1L, Limits.ReadMs / 1000));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &WriteBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);
    // libcurl calls the progress function only while this is 0, so the abort flag depends on it.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &Progress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, Abort);
    const CURLcode rc = curl_easy_perform(h);
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    // A body cut off halfway is dropped: Replied and Status keep their defaults even if a status
    // line had arrived.
    if (rc != CURLE_OK) {
        r.TooLarge = sink.TooLarge;
        r.Aborted = rc == CURLE_ABORTED_BY_CALLBACK;
        if (r.TooLarge)
            r.Error = QStringLiteral("answer larger than %1 bytes").arg(Limits.MaxBytes);
        else if (r.Aborted)
            r.Error = QStringLiteral("aborted");
        else
            r.Error = QString::fromUtf8(errbuf[0] ? errbuf : curl_easy_strerror(rc));
    } else {
        r.Replied = true;
        r.Status = status;
        r.Body = std::move(sink.Data);
    }
    curl_easy_cleanup(h);
    return r;
}
