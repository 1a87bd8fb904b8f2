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

// Tags panel
bool TagsIsVTOrMessage();
bool TagsSave();
void WaveFullLeave();

// Admin tools
extern bool AdminRunning;
extern bool AdminContinue;
