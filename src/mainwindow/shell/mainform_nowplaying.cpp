// The now-playing listener and the other playout services the window starts.
#include "mainform.h"

#include "backend/nowplaying/nowplaying.h"
#include "mainstate.h"
#include "platform/inifile.h"

void TMainForm::StartNowPlaying() {
    if (!ServersIni)
        return;
    // The listener works on a copy; it never reads the INI from its threads.
    ::StartNowPlaying(NPSettingsFromProfile(*ServersIni, ProfileSection(), NPEnabled, NPPort, NPLocal));
}

void TMainForm::StopNowPlaying() { ::StopNowPlaying(); }
