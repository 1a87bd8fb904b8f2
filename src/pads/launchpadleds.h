#pragma once
// The wanted look of every lamp of the controller and the colour rules of the
// program (pad states, playout keys, level keys, logo, mode keys). Each Tick
// works out what every lamp shows at that moment and hands only the lamps
// whose colour changed since they were last sent to the send function, in
// small batches, so a steady picture costs no MIDI traffic.

#include "pads/launchpadprofile.h"
#include "pads/padtypes.h"

#include <array>
#include <functional>

enum TLpStyle { lsOff, lsSteady, lsPulse, lsFlash, lsFlashFast };
enum TLpLogoKind { lkOff, lkConnected, lkDisconnected, lkPreview, lkOutsideSet };

struct TLpPlayerState {
    bool Playing = false, Paused = false, StopAfterTitle = false, SingleKnown = false, SingleOn = false,
         AnyPadPlaying = false, PreviewMode = false, NoBackend = false;
};

using TLpSendRgb = std::function<bool(const TLamps &ALamps)>;

// Colour helpers of the lamp rules (channels 0-127, ties round to even).
TLpColor LpScaled(const TLpColor &AColor, int APercent);
TLpColor LpAtBrightness(const TLpColor &AColor, int AValue);

class TLaunchpadLeds {
public:
    static constexpr int LampCount = 100;

    TLaunchpadLeds(const TLaunchpadProfile *AProfile, TLpSendRgb ASend);

    void SetPad(int ARow, int ACol, TLpStyle AStyle, const TLpColor &AC1, const TLpColor &AC2 = {});
    void SetKey(TLpKeyGroup AGroup, int AIndex, TLpStyle AStyle, const TLpColor &AC1, const TLpColor &AC2 = {});
    void SetQuadrantKey(int AIndex, TLpStyle AStyle, const TLpColor &AColor);
    void SetPadState(int ARow, int ACol, TLpPadState AState, const TLpColor &ABase);
    void ShowPlayerState(const TLpPlayerState &AState);
    void ShowLevels(int ASelected, int AUsed, quint32 APlayingMask);
    void ShowLevelsMask(int ASelected, quint32 AUsedMask, quint32 APlayingMask);
    void SetLogo(TLpLogoKind AKind);
    void ShowMessageKeys(bool AActive, int APlayingKey, bool AHas6, bool AHas7);
    void Repaint();
    void ForceModes();
    void ForgetSent();
    void Tick(quint64 ANow);
    void Shutdown(quint64 ANow);

    // What a lamp shows at tick ANow, before the profile's channel factors.
    TLpColor LampColor(int ALamp, quint64 ANow) const;
    TLpStyle LampStyle(int ALamp) const { return ALamp >= 0 && ALamp < LampCount ? FLamps[ALamp].Style : lsOff; }

    quint32 FlashMs() const { return FFlashMs; }
    void SetFlashMs(quint32 AMs) { FFlashMs = AMs; }
    quint32 FastFlashMs() const { return FFastFlashMs; }
    void SetFastFlashMs(quint32 AMs) { FFastFlashMs = AMs; }
    quint32 RefreshMs() const { return FRefreshMs; }
    void SetRefreshMs(quint32 AMs) { FRefreshMs = AMs; }
    int BatchSize() const { return FBatch; }
    void SetBatchSize(int AValue) { FBatch = qMax(1, AValue); }
    quint64 Messages() const { return FMessages; }
    quint64 Frames() const { return FFrames; }

private:
    struct TEntry {
        TLpStyle Style = lsOff;
        TLpColor C1, C2;
    };

    void Store(int ALamp, TLpStyle AStyle, const TLpColor &AC1, const TLpColor &AC2);
    void SetModeKeys();
    void Flush(quint64 ANow);
    qint64 PulseStep(quint64 ANow) const;
    TLpColor Named(const char *AName) const;
    int Dim() const;
    int DimEmpty() const;

    const TLaunchpadProfile *FProfile;
    TLpSendRgb FSend;
    std::array<TEntry, LampCount> FLamps{};
    std::array<TLpColor, LampCount> FSent{};
    bool FForceAll = false;
    bool FChanged = false;
    qint64 FLastStep = -1;
    quint32 FFlashMs = 1000, FFastFlashMs = 300, FRefreshMs = 3000;
    int FBatch = 24;
    quint64 FLastRefresh = 0;
    bool FRefreshSet = false;
    quint64 FFrames = 0, FMessages = 0;
    bool FMsgKeys = false, FMsgHas6 = false, FMsgHas7 = false;
    int FMsgPlaying = 0;
};
