#pragma once
// The main window's services for the Launchpad host (its header, on-air
// list, cue mark and settings files), handed over before the host starts.

class TMainForm;

void InstallLaunchpadHost(TMainForm &Form);
