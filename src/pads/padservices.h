#pragma once
// What the main window calls in the pad subsystem (Launchpad host, JSON API).
// The Launchpad host lives in pads/host (kv_padshost), which defines these;
// the JSON API lives in pads/api.

#include "pads/api/apitypes.h"
#include "pads/api/remoteapi.h"

class ILaunchpadHostEnv;
class TLaunchpadHost;

// The main window's services for the host; set before LaunchpadStart (and
// cleared, with nullptr, after LaunchpadStop).
void SetLaunchpadHostEnv(ILaunchpadHostEnv *Env);
// The pad folder (default: "Launchpad" in the program folder).
void SetLaunchpadRoot(const QString &Root);

void LaunchpadStart();
void LaunchpadStop();
void LaunchpadServerChanged();
void LaunchpadInstanceChanged();
// Ctrl+Alt+L (or AltGr+L) toggles the pad window while a host exists.
bool LaunchpadShortCut(int Key, bool AltDown);
bool LaunchpadShortCut(int Key, bool AltDown, bool CtrlDown);

// The host while one exists (nullptr otherwise).
TLaunchpadHost *LaunchpadHost();
