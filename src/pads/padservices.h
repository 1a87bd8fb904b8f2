#pragma once
// What the main window calls in the pad subsystem (Launchpad host, JSON API).
// The Launchpad host is not built yet: until it is, its entry points start
// nothing and handle no key. The JSON API lives in pads/api.

#include "pads/api/apitypes.h"
#include "pads/api/remoteapi.h"

void LaunchpadStart();
void LaunchpadStop();
void LaunchpadServerChanged();
void LaunchpadInstanceChanged();
bool LaunchpadShortCut(int Key, bool AltDown);
