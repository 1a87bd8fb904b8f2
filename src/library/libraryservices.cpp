#include "libraryservices.h"

bool AdminRunning = false;
bool AdminContinue = false;

bool MsgWatchEnabled() { return false; }
void MsgWatchTick() {}
int MsgNewCount() { return 0; }
bool MsgBlink() { return false; }
void MsgWatchSetup(const QString &) {}
void MsgWatchDone() {}
bool PlayTrk(const QString &, bool) { return false; }
bool TagsIsVTOrMessage() { return false; }
bool TagsSave() { return false; }
void WaveFullLeave() {}
