#pragma once
// What the now-playing listener needs, copied when it starts: its connection
// threads never read settings of the running program.

#include "backend/curltransport.h"

#include <QHostAddress>
#include <QString>

class TIniFile;

struct TNPSettings {
    bool Enabled = false;      // "NP-ON" and a playout instance configured
    int Port = 8000;           // "NP-Port"
    bool Local = false;        // send to the local instance
    QHostAddress Bind = QHostAddress(QHostAddress::Any);
    // The playout instance the titles go to.
    QString Site, User, Pass;
    // Source credentials every request must present (HTTP Basic).
    QString SourceUser, SourcePass;
    // Caps on what one client may send or hold.
    int MaxConnections = 16;
    int MaxRequestLine = 8192;
    int MaxHeaderLine = 8192;
    int MaxHeaderCount = 64;
    int MaxHeaderBytes = 32768;
    int HeaderTimeMs = 10000;
    // Longest a stop waits for a connection busy with a playout request: the
    // request's own time-out and a little more.
    int StopWaitMs = int(TCurlTransport::DefaultTotalTimeoutMs) + 1000;
};

// Profile keys of the source credentials (section of the active profile in "Servers.ini").
inline const QString NPUserKey = QStringLiteral("NP-User");
inline const QString NPPassKey = QStringLiteral("NP-Pass");
inline const QString NPDefaultUser = QStringLiteral("source");

// Reads the source credentials of Section (the password protected) into S.
void ReadNPSourceCredentials(TIniFile &Ini, const QString &Section, TNPSettings &S);
// Writes them; the password is stored protected. False when that failed.
bool WriteNPSourceCredentials(TIniFile &Ini, const QString &Section, const QString &User, const QString &Pass);
