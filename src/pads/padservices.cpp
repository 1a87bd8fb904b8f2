/*
 * Does nothing for each launchpad call; the two-argument LaunchpadShortCut returns false.
 */
#include "padservices.h"

void LaunchpadStart() {}
void LaunchpadStop() {}
void LaunchpadServerChanged() {}
void LaunchpadInstanceChanged() {}
bool LaunchpadShortCut(int, bool) { return false; }
