#pragma once
// One HTTPS GET: https only (also after a redirect), TLS 1.2 or later with
// the system's certificate checks, bounded connect time, a transfer that
// gets no byte for a while ends, an optional limit on the whole request, a
// cap on the reply's size, and a flag that breaks the request off at once.
// Blocks: run it on a worker.

#include <QByteArray>
#include <QString>
#include <atomic>

struct THttpsLimits {
    long ConnectMs = 5000;
    long ReadMs = 8000;        // no byte for that long ends it (whole seconds count)
    long TotalMs = 0;          // 0: no limit on the whole request
    qsizetype MaxBytes = 8 * 1024 * 1024;
    QByteArray UserAgent;      // empty: none sent
};

struct THttpsReply {
    bool Replied = false;      // an HTTP answer came (of any status)
    long Status = 0;
    QByteArray Body;           // what came, of any status
    bool TooLarge = false;
    bool Aborted = false;
    QString Error;             // the transfer's failure; empty when it replied
};

THttpsReply HttpsGet(const QString &Url, const THttpsLimits &Limits, const std::atomic<bool> *Abort = nullptr);
