#pragma once
// Requests to the RadioBOSS playout system's HTTP API and the playlist
// commands. Every call runs on its caller's thread and blocks until the
// answer is in (bounded by the transport's time-outs).

#include "backendtypes.h"
#include "bossinstances.h"

#include <QString>
#include <QStringList>

// The outcome of one request with the transport's verdict kept apart from
// the body: an empty body from a working request is not a failed request.
struct TBossAnswer {
    bool Sent = false; // a request went out (settings and command were there)
    bool Ok = false;   // the transport delivered an answer with a good status
    QString Text;      // the body, empty on failure
    QString Error;     // the transport's message on failure
    long Status = 0;   // the HTTP status, 0 when none arrived
    bool NoAnswer = false; // sent, and no whole answer came (no status, a time-out, a broken connection)
    QString ErrorBody; // the start of the body of an error status (a peer's own reason)
    QByteArray Body;   // BOSS_GetRaw only: the body as it came (Text stays empty)
};

bool BOSS_IsConfigured(bool Local);
// Whether the last request made on this thread got no answer (a time-out,
// a broken connection, no status): what a worker tells its window, which
// then says "no answer" rather than "refused" or "nothing there".
bool BOSS_LastNoAnswer();
// Runs the main window's reaction to missing settings on the main thread and
// appends "API-Conf-Err-Msg" to the status bar.
void BOSS_ReactToMissingConfig();

// GET with the whole URL passed through the URL encoder (user and password are
// percent-encoded first, so any character in them survives).
QString BOSS_Get(const QString &ComStr, bool Local);
QString BOSS_Get(const QString &ComStr, const TBossInstance &Instance, bool Local);
TBossAnswer BOSS_GetEx(const QString &ComStr, bool Local);
// LogFailure false: a failed request writes no log line; the caller reports
// it (the on-air reads report once per change of the peer's state).
TBossAnswer BOSS_GetEx(const QString &ComStr, const TBossInstance &Instance, bool Local, bool LogFailure = true);

// The encoded-URL GET for large replies read by the program itself: the body
// stays bytes (no decoded copy) and a failure writes no log line.
TBossAnswer BOSS_GetRaw(const QString &ComStr, bool Local);

// GET with ComStr already encoded by its builder; the URL is not encoded again.
QString BOSS_GetEnc(const QString &ComStr, bool Local);
QString BOSS_GetEnc(const QString &ComStr, const TBossInstance &Instance, bool Local);
TBossAnswer BOSS_GetEncEx(const QString &ComStr, bool Local);
TBossAnswer BOSS_GetEncEx(const QString &ComStr, const TBossInstance &Instance, bool Local);

// Form-encoded POST of "name=value" lines.
QString BOSS_Post(const QStringList *Fields, bool Local);

// The URL as sent and as it appears in traces and logs (credentials as "***").
QString BOSS_RequestUrl(const QString &ComStr, const TBossInstance &Instance, bool Encoded, bool Masked);

QString CastTitleFromExtInf(const QString &S);
bool BOSS_GeneralInfo(TGeneralInfoKind AKind, QStringList *Names, bool Local);
// The name list of one general-info section of an answer (false when the
// section is missing or its end tag comes first).
bool GeneralInfoNames(const QString &Answer, TGeneralInfoKind AKind, QStringList *Names);
