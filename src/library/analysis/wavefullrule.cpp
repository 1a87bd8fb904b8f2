/*
 * Pure decisions about full screen: each answer depends on its argument or arguments alone, and
 * the caller does the switching.
 */
#include "wavefullrule.h"

#include "core/texts/texts.h"

bool WaveFullMayToggle(bool PanelShown) { return PanelShown; }

QString WaveFullText(bool NowFullScreen)
{
    return NowFullScreen ? Tr(QStringLiteral("FS-On")) : Tr(QStringLiteral("FS-Off"));
}

bool WaveFullRebuild(bool PlayerHasFile) { return PlayerHasFile; }

bool WaveFullLeaveAfterKey(bool FullScreen, bool PanelShownAfterKey) { return FullScreen && !PanelShownAfterKey; }
