#pragma once
// The program's JSON API: started by the main window as the last step of its
// creation, stopped early when it is destroyed. Settings: [Launchpad]
// "ApiPort" (0 or below: no server), "ApiSchluessel" (the access key; a new
// one is made and stored when it is empty), "ApiAdresse" (default
// "0.0.0.0"). Everything here runs on the main thread.

#include "apitypes.h"

class TIniFile;

// What the API needs of the main window: its main INI file (the key is
// written through it, so that the window's own writes keep it) and its cue
// mark. Set before RemoteApiStart; RemoteApiStop clears it. Without a file
// the main INI file is opened on its own.
void SetRemoteApiHost(TIniFile *MainIni, TApiReadMark ReadMark);

void RemoteApiStart();
void RemoteApiStop();

// The Launchpad host's show handlers (nullptr clears them).
void SetApiShowHandlers(TApiReadShows Read, TApiWriteShow Write);

// The three callables the API runs on the main thread; False while the
// program stops, without waiting.
bool ReadShows(QString &Current, QStringList &Shows);
bool WriteShow(const QString &Show, QString &Canonical);
bool ReadMark(TApiMark &Mark);

// The server listens (for tests and the status of the program).
bool RemoteApiActive();
quint16 RemoteApiPort();
