#pragma once
// GET requests to the web services of the tag tools (MusicBrainz, iTunes):
// https only with the system's certificate checks, the program's
// User-Agent, bounded connect and read times, a cap on the reply's size,
// and a flag that breaks a request off at once.

#include <QByteArray>
#include <QString>
#include <atomic>
#include <functional>

struct TServiceReply {
    bool Replied = false; // an HTTP answer came (of any status)
    long Status = 0;
    QByteArray Body;      // only of a 200 reply
    QString Error;        // why there is no usable answer
};

using TServiceGet = std::function<TServiceReply(const QString &Url, const std::atomic<bool> *Abort)>;

constexpr long ServiceConnectTimeoutMs = 8000;
constexpr long ServiceReadTimeoutMs = 8000;  // no byte for that long ends the request
constexpr long ServiceTotalTimeoutMs = 30000;
constexpr qsizetype ServiceMaxBytes = 8 * 1024 * 1024;
extern const char *const ServiceUserAgent;

struct TServiceLimits {
    long ConnectMs = ServiceConnectTimeoutMs;
    long ReadMs = ServiceReadTimeoutMs; // whole seconds count
    long TotalMs = ServiceTotalTimeoutMs;
    qsizetype MaxBytes = ServiceMaxBytes;
};

TServiceReply CurlServiceGet(const QString &Url, const std::atomic<bool> *Abort);
// The same within other limits.
TServiceReply CurlServiceGetWithin(const QString &Url, const std::atomic<bool> *Abort, const TServiceLimits &Limits);

// A service's base address from its setting: an https address without user,
// query or fragment, without the trailing "/"; Default when the setting is
// empty or not such an address.
QString ServiceBase(const QString &Setting, const QString &Default);
