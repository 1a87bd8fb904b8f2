#pragma once
// The seam between the playout client and the network: one blocking request
// per call. The real transport is TCurlTransport; tests may install another.

#include <QByteArray>
#include <QString>

struct THttpResult {
    bool Ok = false;      // a complete answer with a status below 400
    long Status = 0;      // HTTP status, 0 when none arrived
    QByteArray Body;
    QString Error;        // why it failed, empty on success
    // The transport gave up (time-out, broken connection): whatever head came,
    // the answer is not whole, so the peer's word on it is unknown.
    bool NoAnswer = false;
};

class IHttpTransport {
public:
    virtual ~IHttpTransport() = default;
    virtual THttpResult Get(const QByteArray &Url) = 0;
    virtual THttpResult Post(const QByteArray &Url, const QByteArray &Body, const QByteArray &ContentType) = 0;
};

// The transport playout requests use; the program-wide TCurlTransport unless
// tests installed another (nullptr restores it).
IHttpTransport &HttpTransport();
void SetHttpTransportForTests(IHttpTransport *T);
