#pragma once
// The program's one now-playing listener, started and stopped on the main thread.

#include "npsettings.h"

class TNPListener;

class TIniFile;

// The listener's settings for the loaded profile: the target instance's
// current settings and the source credentials of the profile's section.
// Main thread (reads the INI).
TNPSettings NPSettingsFromProfile(TIniFile &Ini, const QString &Section, bool Enabled, int Port, bool Local);

// The running listener or none.
extern TNPListener *NPListener;

// Starts the listener with a copy of Settings unless one runs or it is not
// enabled; with no source password it does not start and logs why.
void StartNowPlaying(const TNPSettings &Settings);
void StopNowPlaying();
void RestartNowPlaying(const TNPSettings &Settings);
