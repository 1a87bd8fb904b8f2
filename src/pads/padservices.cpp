#include "padservices.h"

void RemoteApiStart() {}
void RemoteApiStop() {}
void LaunchpadStart() {}
void LaunchpadStop() {}
void LaunchpadServerChanged() {}
void LaunchpadInstanceChanged() {}
bool LaunchpadShortCut(int, bool) { return false; }
