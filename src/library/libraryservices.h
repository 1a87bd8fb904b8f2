#pragma once
// What the main window calls in the music-library tools (listener messages,
// tags panel, admin tools, pre-listening). The library tools are not built
// yet: until they are, these entry points are inert (nothing is loaded,
// nothing changes, no message is new) and report that nothing was done.

#include <QString>

// Listener messages
bool MsgWatchEnabled();
void MsgWatchTick();
int MsgNewCount();
bool MsgBlink();
void MsgWatchSetup(const QString &Section);
void MsgWatchDone();

// Pre-listening: a server file (IsStream false) or a stream URL into the
// player; false when it could not be started.
bool PlayTrk(const QString &FileName, bool IsStream);

// Tags panel
bool TagsIsVTOrMessage();
bool TagsSave();
void WaveFullLeave();

// Admin tools
extern bool AdminRunning;
extern bool AdminContinue;
