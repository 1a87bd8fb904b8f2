#pragma once
// When the waveform's full screen may be toggled, what is said, and what
// follows entering or leaving it. The full-screen window itself belongs to
// the tags panel.

#include <QString>

// Alt+Enter in the editor toggles only while the tags panel is shown.
bool WaveFullMayToggle(bool PanelShown);
// Said after the toggle: "FS-On" when full screen is now on, else "FS-Off".
QString WaveFullText(bool NowFullScreen);
// Entering or leaving changes the width: the columns are made anew while
// the player holds a file (then a full repaint).
bool WaveFullRebuild(bool PlayerHasFile);
// A key handled in full screen closed the tags panel: full screen is left,
// after that key's event.
bool WaveFullLeaveAfterKey(bool FullScreen, bool PanelShownAfterKey);
