/*
 * Sends the tag tools' GET requests through HttpsGet with the given limits and reduces its reply
 * to a TServiceReply. ServiceBase separately checks the address a request is built on.
 */
#include "servicefetch.h"

#include "platform/web/httpsget.h"

#include <QUrl>

const char *const ServiceUserAgent = "Kalvora/1.0 (radio-automation)";

TServiceReply CurlServiceGet(const QString &Url, const std::atomic<bool> *Abort)
{
    return CurlServiceGetWithin(Url, Abort, TServiceLimits());
}

TServiceReply CurlServiceGetWithin(const QString &Url, const std::atomic<bool> *Abort, const TServiceLimits &Limits)
{
    THttpsLimits L;
    L.ConnectMs = Limits.ConnectMs;
    L.ReadMs = Limits.ReadMs;
    L.TotalMs = Limits.TotalMs;
    L.MaxBytes = Limits.MaxBytes;
    L.UserAgent = ServiceUserAgent;
    const THttpsReply Got = HttpsGet(Url, L, Abort);
    TServiceReply R;
    if (!Got.Replied) {
        R.Error = Got.Error;
        return R;
    }
    R.Replied = true;
    R.Status = Got.Status;
    // Any other status still counts as replied, but carries an error and no body, so callers have
    // to look at Status too.
    if (Got.Status == 200)
        R.Body = Got.Body;
    else
        R.Error = QStringLiteral("HTTP status %1").arg(Got.Status);
    return R;
}

QString ServiceBase(const QString &Setting, const QString &Default)
{
    const QString S = Setting.trimmed();
    if (S.isEmpty())
        return Default;
    const QUrl U(S, QUrl::StrictMode);
    // One failed condition discards the whole setting in favour of Default; nothing is repaired.
    if (!U.isValid() || U.scheme() != QLatin1String("https") || U.host().isEmpty() || !U.userInfo().isEmpty() ||
        U.hasQuery() || U.hasFragment())
        return Default;
    QString Out = U.toString(QUrl::FullyEncoded);
    // All trailing slashes go, so a path can be appended with its own.
    while (Out.endsWith(QLatin1Char('/')))
        Out.chop(1);
    return Out;
}
