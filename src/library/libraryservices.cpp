#include "libraryservices.h"

bool AdminRunning = false;
bool AdminContinue = false;

bool MsgWatchEnabled() { return false; }
void MsgWatchTick() {}
int MsgNewCount() { return 0; }
bool MsgBlink() { return false; }
void MsgWatchSetup(const QString &) {}
void MsgWatchDone() {}
// The player is not built yet: nothing plays, and nothing is refused either,
// so no list marks a good file as unplayable meanwhile.
bool PlayTrk(const QString &, bool) { return true; }
bool TagsIsVTOrMessage() { return false; }
bool TagsSave() { return false; }
void WaveFullLeave() {}
