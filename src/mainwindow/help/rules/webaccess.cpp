/*
 * Fetches from the maker's server and opens pages through two replaceable functions, which stay
 * empty until the program installs them. Addresses are built from a checked host, and a fetch runs
 * on a detached thread that posts its reply back to the receiver's thread.
 */
#include "webaccess.h"

#include "platform/web/httpsget.h"

#include <QDesktopServices>
#include <QMetaObject>
#include <QObject>
#include <QRegularExpression>
#include <QUrl>
#include <memory>
#include <mutex>
#include <thread>

const char *const WebServerKey = "WebServer";
const char *const WebServerDefault = "www.kalvora.de";

namespace {
TWebGetFn gGet;
TUrlOpenFn gOpen;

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
    THttpsLimits limits;
    limits.ConnectMs = WebConnectTimeoutMs;
    limits.ReadMs = WebReadTimeoutMs;
    limits.MaxBytes = MaxBytes;
    const THttpsReply got = HttpsGet(Url, limits);
    TWebReply r;
    // A failed transfer is reported before the status is looked at; a status below 400 counts as
    // success and passes its body on.
    if (!got.Replied)
        r.Error = got.TooLarge ? QStringLiteral("answer too large") : got.Error;
    else if (got.Status >= 400)
        r.Error = QStringLiteral("HTTP status %1").arg(got.Status);
    else {
        r.Ok = true;
        r.Body = got.Body;
    }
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
    // Shared by the destroyed handler and the thread, so it lasts until the later of the two lets
    // go.
    auto guard = std::make_shared<TReceiverGuard>();
    guard->Target = Receiver;
    QObject::connect(Receiver, &QObject::destroyed, [guard] {
        std::lock_guard<std::mutex> l(guard->Lock);
        guard->Target = nullptr;
    });
    // Nothing waits for the thread: the program may close while it runs.
    std::thread([get = gGet, Url, MaxBytes, guard, Done = std::move(Done)] {
        const TWebReply reply = get(Url, MaxBytes);
        // Held while posting as well: the destroyed handler must wait for it, so the receiver
        // cannot vanish between the test and the call. A call still queued when the receiver dies
        // is discarded by Qt.
        std::lock_guard<std::mutex> l(guard->Lock);
        if (guard->Target)
            QMetaObject::invokeMethod(guard->Target, [Done, reply] { Done(reply); }, Qt::QueuedConnection);
    }).detach();
    return true;
}
