#include "servicefetch.h"

#include <QUrl>
#include <curl/curl.h>
#include <algorithm>
#include <mutex>

const char *const ServiceUserAgent = "Kalvora/1.0 (radio-automation)";

namespace {
struct TSink {
    QByteArray Data;
    qsizetype Max = 0;
    bool TooLarge = false;
};

size_t WriteBody(char *Ptr, size_t Size, size_t N, void *User)
{
    auto *S = static_cast<TSink *>(User);
    const size_t Len = Size * N;
    if (S->Data.size() + qsizetype(Len) > S->Max) {
        S->TooLarge = true;
        return 0;
    }
    S->Data.append(Ptr, qsizetype(Len));
    return Len;
}

int Progress(void *User, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto *Abort = static_cast<const std::atomic<bool> *>(User);
    return Abort && Abort->load() ? 1 : 0;
}
} // namespace

TServiceReply CurlServiceGet(const QString &Url, const std::atomic<bool> *Abort)
{
    return CurlServiceGetWithin(Url, Abort, TServiceLimits());
}

TServiceReply CurlServiceGetWithin(const QString &Url, const std::atomic<bool> *Abort, const TServiceLimits &Limits)
{
    static std::once_flag Once;
    std::call_once(Once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    TServiceReply R;
    CURL *H = curl_easy_init();
    if (!H) {
        R.Error = QStringLiteral("HTTP client could not be created");
        return R;
    }
    const QByteArray U = Url.toUtf8();
    TSink Sink;
    Sink.Max = Limits.MaxBytes;
    char ErrBuf[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(H, CURLOPT_URL, U.constData());
    curl_easy_setopt(H, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(H, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(H, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(H, CURLOPT_MAXREDIRS, 3L);
    curl_easy_setopt(H, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(H, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(H, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(H, CURLOPT_USERAGENT, ServiceUserAgent);
    curl_easy_setopt(H, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(H, CURLOPT_CONNECTTIMEOUT_MS, Limits.ConnectMs);
    curl_easy_setopt(H, CURLOPT_TIMEOUT_MS, Limits.TotalMs);
    curl_easy_setopt(H, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(H, CURLOPT_LOW_SPEED_TIME, std::max(1L, Limits.ReadMs / 1000));
    curl_easy_setopt(H, CURLOPT_WRITEFUNCTION, &WriteBody);
    curl_easy_setopt(H, CURLOPT_WRITEDATA, &Sink);
    curl_easy_setopt(H, CURLOPT_ERRORBUFFER, ErrBuf);
    curl_easy_setopt(H, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(H, CURLOPT_XFERINFOFUNCTION, &Progress);
    curl_easy_setopt(H, CURLOPT_XFERINFODATA, Abort);
    const CURLcode Rc = curl_easy_perform(H);
    long Status = 0;
    curl_easy_getinfo(H, CURLINFO_RESPONSE_CODE, &Status);
    if (Rc != CURLE_OK) {
        if (Sink.TooLarge)
            R.Error = QStringLiteral("answer larger than %1 bytes").arg(Limits.MaxBytes);
        else if (Rc == CURLE_ABORTED_BY_CALLBACK)
            R.Error = QStringLiteral("aborted");
        else
            R.Error = QString::fromUtf8(ErrBuf[0] ? ErrBuf : curl_easy_strerror(Rc));
    } else {
        R.Replied = true;
        R.Status = Status;
        if (Status == 200)
            R.Body = Sink.Data;
        else
            R.Error = QStringLiteral("HTTP status %1").arg(Status);
    }
    curl_easy_cleanup(H);
    return R;
}

QString ServiceBase(const QString &Setting, const QString &Default)
{
    const QString S = Setting.trimmed();
    if (S.isEmpty())
        return Default;
    const QUrl U(S, QUrl::StrictMode);
    if (!U.isValid() || U.scheme() != QLatin1String("https") || U.host().isEmpty() || !U.userInfo().isEmpty() ||
        U.hasQuery() || U.hasFragment())
        return Default;
    QString Out = U.toString(QUrl::FullyEncoded);
    while (Out.endsWith(QLatin1Char('/')))
        Out.chop(1);
    return Out;
}
