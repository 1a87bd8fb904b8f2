#include "webaccess.h"

#include <QDesktopServices>
#include <QMetaObject>
#include <QObject>
#include <QRegularExpression>
#include <QUrl>
#include <curl/curl.h>
#include <memory>
#include <mutex>
#include <thread>

const char *const WebServerKey = "WebServer";
const char *const WebServerDefault = "www.kalvora.de";

namespace {
TWebGetFn gGet;
TUrlOpenFn gOpen;

struct TSink {
    QByteArray Data;
    qsizetype Max = 0;
    bool TooLarge = false;
};

size_t WriteBody(char *Ptr, size_t Size, size_t N, void *User) {
    auto *sink = static_cast<TSink *>(User);
    const size_t len = Size * N;
    if (sink->Data.size() + qsizetype(len) > sink->Max) {
        sink->TooLarge = true;
        return 0;
    }
    sink->Data.append(Ptr, qsizetype(len));
    return len;
}

// The receiver of a hand-back, cleared on the main thread when it is destroyed.
struct TReceiverGuard {
    std::mutex Lock;
    QObject *Target = nullptr;
};
} // namespace

void SetWebGet(TWebGetFn Get) { gGet = std::move(Get); }
void SetUrlOpener(TUrlOpenFn Open) { gOpen = std::move(Open); }
bool WebGetInstalled() { return bool(gGet); }

bool OpenInBrowser(const QString &Url) { return gOpen && !Url.isEmpty() && gOpen(Url); }

bool DesktopOpenUrl(const QString &Url) { return QDesktopServices::openUrl(QUrl(Url, QUrl::StrictMode)); }

TWebReply CurlWebGet(const QString &Url, qsizetype MaxBytes) {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    TWebReply r;
    CURL *h = curl_easy_init();
    if (!h) {
        r.Error = QStringLiteral("HTTP client could not be created");
        return r;
    }
    const QByteArray url = Url.toUtf8();
    TSink sink;
    sink.Max = MaxBytes;
    char errbuf[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 3L);
    curl_easy_setopt(h, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, WebConnectTimeoutMs);
    // The read time-out: a transfer that gets no byte for that long ends.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, WebReadTimeoutMs / 1000);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &WriteBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);
    const CURLcode rc = curl_easy_perform(h);
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    if (rc != CURLE_OK)
        r.Error = sink.TooLarge ? QStringLiteral("answer too large")
                                : QString::fromUtf8(errbuf[0] ? errbuf : curl_easy_strerror(rc));
    else if (status >= 400)
        r.Error = QStringLiteral("HTTP status %1").arg(status);
    else {
        r.Ok = true;
        r.Body = sink.Data;
    }
    curl_easy_cleanup(h);
    return r;
}

QString MakerUrl(const QString &Host, const QString &Path) {
    static const QRegularExpression plainHost(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?(:[0-9]{1,5})?$"));
    const QString h = Host.trimmed();
    if (!plainHost.match(h).hasMatch() || !Path.startsWith(QLatin1Char('/')))
        return QString();
    return QStringLiteral("https://") + h + Path;
}

QString UrlSegment(const QString &Text) { return QString::fromLatin1(QUrl::toPercentEncoding(Text)); }

bool WebGetAsync(QObject *Receiver, const QString &Url, qsizetype MaxBytes,
                 std::function<void(const TWebReply &)> Done) {
    if (!gGet || !Receiver)
        return false;
    auto guard = std::make_shared<TReceiverGuard>();
    guard->Target = Receiver;
    QObject::connect(Receiver, &QObject::destroyed, [guard] {
        std::lock_guard<std::mutex> l(guard->Lock);
        guard->Target = nullptr;
    });
    // Nothing waits for the thread: the program may close while it runs.
    std::thread([get = gGet, Url, MaxBytes, guard, Done = std::move(Done)] {
        const TWebReply reply = get(Url, MaxBytes);
        std::lock_guard<std::mutex> l(guard->Lock);
        if (guard->Target)
            QMetaObject::invokeMethod(guard->Target, [Done, reply] { Done(reply); }, Qt::QueuedConnection);
    }).detach();
    return true;
}
