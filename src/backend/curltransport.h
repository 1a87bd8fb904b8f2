#pragma once
// HTTP through libcurl: a fresh easy handle per request, bounded connect and
// total time so a dead playout host cannot block its caller for long.

#include "httptransport.h"

class TCurlTransport : public IHttpTransport {
public:
    static constexpr long DefaultConnectTimeoutMs = 5000;
    static constexpr long DefaultTotalTimeoutMs = 20000;

    explicit TCurlTransport(long ConnectTimeoutMs = DefaultConnectTimeoutMs,
                            long TotalTimeoutMs = DefaultTotalTimeoutMs);
    THttpResult Get(const QByteArray &Url) override;
    THttpResult Post(const QByteArray &Url, const QByteArray &Body, const QByteArray &ContentType) override;

    long ConnectTimeoutMs() const { return FConnectMs; }
    long TotalTimeoutMs() const { return FTotalMs; }

private:
    THttpResult Perform(const QByteArray &Url, const QByteArray *Body, const QByteArray &ContentType);
    long FConnectMs, FTotalMs;
};
