#pragma once
// The program's one now-playing listener, started and stopped on the main thread.

#include "npsettings.h"

class TNPListener;

// The running listener or none.
extern TNPListener *NPListener;

// Starts the listener with a copy of Settings unless one runs or it is not
// enabled; with no source password it does not start and logs why.
void StartNowPlaying(const TNPSettings &Settings);
void StopNowPlaying();
void RestartNowPlaying(const TNPSettings &Settings);
