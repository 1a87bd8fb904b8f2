#pragma once
// The JSON API itself: one request (method, path, Authorization header,
// body) in, an HTTP status and a JSON answer out. It reads only its own
// fields and calls its three callables; the HTTP server and the program's
// start and stop live elsewhere.

#include "apitypes.h"

#include <QByteArray>
#include <QString>

// A new access key: 24 bytes from the system's random source as 48
// lower-case hex digits. Empty when the system gives no random bytes.
QString NewApiKey();

// Compares the whole of both texts, whatever differs where, so that the time
// taken tells nothing about how much of a key was right.
bool ConstantTimeEquals(const QString &A, const QString &B);

class TLaunchpadApi {
public:
    TLaunchpadApi(const QString &AKey, TApiReadShows ARead, TApiWriteShow AWrite);

    // The mark reader; set before the server starts.
    void SetReadMark(TApiReadMark AReadMark) { FReadMark = std::move(AReadMark); }
    const TApiReadMark &ReadMark() const { return FReadMark; }

    // The status of the answer; AJson its body (ASCII).
    int Handle(const QString &AMethod, const QString &APath, const QString &AAuthHeader, const QString &ABody,
               QByteArray &AJson) const;

    // The header carries the access key (read by the server to know whom to
    // keep when places run out).
    bool IsAuthorized(const QString &AAuthHeader) const;

    // {"fehler": AText}
    static QByteArray ErrorJson(const QString &AText);
    // The mark object with "stand", "backend", "instanz", "vormerkung", "laufend".
    static QByteArray MarkToJson(const TApiMark &M);
    // null for a track that is not there; "eigene_wahl" only WithChoice.
    static QByteArray TrackToJson(const TApiTrack &T, bool WithChoice, bool OwnChoice = false);

private:
    int GetShows(QByteArray &AJson) const;
    int GetMark(QByteArray &AJson) const;

    QString FKey;
    TApiReadShows FRead;
    TApiWriteShow FWrite;
    TApiReadMark FReadMark;
};
