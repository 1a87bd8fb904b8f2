/*
 * Turns the controller's MIDI messages into callbacks for pads, levels, top keys and functions.
 * HandleMessage has the profile classify a message and passes it on; Poll has to be called
 * regularly, on the same clock as the message ticks, because a key held down sends nothing that
 * would show its duration. Right key 1 has two roles: a short tap is function 1, while holding it
 * or pressing a pad with it turns on preview, which stays on until key 1 is pressed again.
 */
#include "pads/launchpadinput.h"

TLaunchpadInput::TLaunchpadInput(TLaunchpadProfile *AProfile) : FProfile(AProfile) {}

// FPreviewMode is left as it is, and no callback runs.
void TLaunchpadInput::Reset() {
    FKey1Down = FKey1Used = false;
    FKey1Start = 0;
    FKey8Down = FKey8Fired = false;
    FKey8Start = 0;
    FLayoutSeen = false;
    FUserFired = false;
    FUserTick = 0;
    for (auto &row : FPadPreview)
        for (bool &b : row)
            b = false;
}

void TLaunchpadInput::LayoutReady() {
    if (OnLayoutReady)
        OnLayoutReady(this);
}

// For when no message has arrived: the layout counts as seen, so the first message does not signal
// it again.
void TLaunchpadInput::AssumeLayout() {
    if (FLayoutSeen)
        return;
    FLayoutSeen = true;
    LayoutReady();
}

void TLaunchpadInput::SetPreview(bool AActive) {
    if (FPreviewMode == AActive)
        return;
    FPreviewMode = AActive;
    if (OnPreview)
        OnPreview(this, AActive);
}

void TLaunchpadInput::HandleMessage(const TMidiMsg &AMsg) {
    TLpEvent ev;
    if (!FProfile || !FProfile->Classify(AMsg, ev))
        return;
    // Taken before the flag is set: TopKey has to know whether this very message was the first.
    const bool wasSeen = FLayoutSeen;
    if (!FLayoutSeen) {
        FLayoutSeen = true;
        LayoutReady();
    }
    switch (ev.Kind) {
    case ekPadDown: {
        // Preview goes on before the pad is recorded, so the pad that triggers it already plays
        // there.
        if (FKey1Down && !FKey1Used) {
            FKey1Used = true;
            SetPreview(true);
        }
        // Rows and columns count from 1, the array from 0.
        FPadPreview[ev.Row - 1][ev.Col - 1] = FPreviewMode;
        if (OnPad)
            OnPad(this, ev.Row, ev.Col, true, FPreviewMode);
        break;
    }
    case ekPadUp: {
        // A release goes to the output of its press.
        const bool preview = FPadPreview[ev.Row - 1][ev.Col - 1];
        FPadPreview[ev.Row - 1][ev.Col - 1] = false;
        if (OnPad)
            OnPad(this, ev.Row, ev.Col, false, preview);
        break;
    }
    default:
        if (ev.Group == kgRight)
            RightKey(ev, AMsg.Tick);
        else
            TopKey(ev, AMsg.Tick, wasSeen);
        break;
    }
}

void TLaunchpadInput::RightKey(const TLpEvent &AEvent, quint64 ATick) {
    const bool press = AEvent.Kind == ekKeyDown;
    const bool release = AEvent.Kind == ekKeyUp;
    if (AEvent.Index == 1) {
        if (press) {
            FKey1Down = true;
            // This press ends preview and counts as used, so neither its release becomes a tap nor
            // Poll turns preview on again.
            if (FPreviewMode) {
                FKey1Used = true;
                SetPreview(false);
            } else {
                FKey1Used = false;
                FKey1Start = ATick;
            }
        } else if (release && FKey1Down) {
            // With FTapMs at 500 and a press at 1000, a release at 1499 is a tap and one at 1500
            // is not. The order check keeps the unsigned difference from wrapping.
            if (!FKey1Used && ATick >= FKey1Start && ATick - FKey1Start < FTapMs && OnFunction)
                OnFunction(this, 1);
            FKey1Down = false;
            FKey1Used = false;
        }
        return;
    }
    if (AEvent.Index == 8) {
        if (press) {
            FKey8Down = true;
            FKey8Fired = false;
            FKey8Start = ATick;
        } else if (release)
            FKey8Down = false;
    }
    // Key 8 reports its press at once as well, so a long hold gives OnFunction first and
    // OnLongPress later.
    if (press && OnFunction)
        OnFunction(this, AEvent.Index);
}

void TLaunchpadInput::TopKey(const TLpEvent &AEvent, quint64 ATick, bool AWasSeen) {
    const bool pressOrTap = AEvent.Kind == ekKeyDown || AEvent.Kind == ekKeyTap;
    if (AEvent.Index >= 1 && AEvent.Index <= 5) {
        if (pressOrTap && OnLevel)
            OnLevel(this, AEvent.Index);
    } else if (AEvent.Index == 6 || AEvent.Index == 7) {
        if (pressOrTap && OnTopKey)
            OnTopKey(this, AEvent.Index);
    } else if (AEvent.Index == 8) {
        // Press and release of one push are one signal; when the push is the
        // first message it has given its signal already as such.
        if (AWasSeen && !(FUserFired && ATick >= FUserTick && ATick - FUserTick < LayoutDebounceMs)) {
            // With a window of 100 ms, a push at 1000 signals and its release at 1040 does not.
            // Ignored messages leave FUserTick alone, so they do not extend the window.
            FUserFired = true;
            FUserTick = ATick;
            LayoutReady();
        } else if (!AWasSeen) {
            // HandleMessage has already signalled for this message; only the time is noted, so
            // that the release stays silent.
            FUserFired = true;
            FUserTick = ATick;
        }
    }
}

// Each hold fires once: the Fired and Used flags block further polls until the next press.
void TLaunchpadInput::Poll(quint64 ANow) {
    if (FKey8Down && !FKey8Fired && ANow >= FKey8Start && ANow - FKey8Start >= FTapMs) {
        FKey8Fired = true;
        if (OnLongPress)
            OnLongPress(this, 8);
    }
    if (FKey1Down && !FKey1Used && ANow >= FKey1Start && ANow - FKey1Start >= FTapMs) {
        FKey1Used = true;
        SetPreview(true);
    }
}

bool TLpDoublePress::Check(quint64 ANow, quint64 AWindowMs) {
    const bool hit = FArmed && ANow >= FTick && ANow - FTick <= AWindowMs;
    // A hit disarms, so a third press starts a new pair; a miss arms with its own time. With a
    // window of 400 ms, presses at 1000, 1300, 1500 and 1700 give a hit at 1300 and at 1700.
    FArmed = !hit;
    FTick = ANow;
    return hit;
}
