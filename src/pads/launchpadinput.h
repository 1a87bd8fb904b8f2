#pragma once
// Turns the device's pad and key events into the gestures the host acts on:
// pad presses with the output they belong to, taps and holds of the right
// keys, level and message keys, and the moment the device is known to be in
// the expected layout. Time comes from the messages' ticks and from Poll, so
// the hold gestures follow whatever clock the caller uses.

#include "pads/launchpadprofile.h"

#include <functional>

class TLaunchpadInput {
public:
    using TPadEvent = std::function<void(TLaunchpadInput *ASender, int ARow, int ACol, bool APressed, bool APreview)>;
    using TNumberEvent = std::function<void(TLaunchpadInput *ASender, int ANumber)>;
    using TPreviewEvent = std::function<void(TLaunchpadInput *ASender, bool AActive)>;
    using TNotifyEvent = std::function<void(TLaunchpadInput *ASender)>;

    // Gap below which a second layout signal of top key 8 is the same press.
    static constexpr quint64 LayoutDebounceMs = 400;

    explicit TLaunchpadInput(TLaunchpadProfile *AProfile);

    void Reset();
    void AssumeLayout();
    void HandleMessage(const TMidiMsg &AMsg);
    void Poll(quint64 ANow);

    quint32 TapMs() const { return FTapMs; }
    void SetTapMs(quint32 AMs) { FTapMs = AMs; }
    bool PreviewMode() const { return FPreviewMode; }
    void SetPreviewMode(bool AValue) { FPreviewMode = AValue; }
    bool LayoutSeen() const { return FLayoutSeen; }

    TPadEvent OnPad;
    TNumberEvent OnFunction, OnLevel, OnLongPress, OnTopKey;
    TPreviewEvent OnPreview;
    TNotifyEvent OnLayoutReady;

private:
    void SetPreview(bool AActive);
    void LayoutReady();
    void RightKey(const TLpEvent &AEvent, quint64 ATick);
    void TopKey(const TLpEvent &AEvent, quint64 ATick, bool AWasSeen);

    TLaunchpadProfile *FProfile;
    quint32 FTapMs = 400;
    bool FKey1Down = false, FKey1Used = false;
    quint64 FKey1Start = 0;
    bool FPreviewMode = false;
    bool FLayoutSeen = false;
    bool FPadPreview[8][8] = {};
    bool FKey8Down = false, FKey8Fired = false;
    quint64 FKey8Start = 0;
    bool FUserFired = false;
    quint64 FUserTick = 0;
};

// Second control port's stop key: the first press arms, a second press within
// the window confirms, a third arms again.
struct TLpDoublePress {
    bool FArmed = false;
    quint64 FTick = 0;
    bool Check(quint64 ANow, quint64 AWindowMs);
};
