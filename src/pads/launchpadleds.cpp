/*
 * Holds a wanted style and two colours per lamp and turns them into the colours to send. The pad,
 * key and logo setters end in Store, which marks a change. Tick decides whether a pass is due, and
 * Flush then asks LampColor what each lamp shows, applies the profile's channel factors and
 * compares the result with FSent. Effects depend on the tick alone, so setting a lamp again does
 * not restart its pulse. The profile may be null: named colours are then black and built-in
 * timings apply.
 */
#include "pads/launchpadleds.h"

#include <algorithm>
#include <cmath>

namespace {

// Under the default rounding mode a tie goes to the even neighbour: 10.5 gives 10, 11.5 gives 12.
int RoundEven(double V) { return int(std::nearbyint(V)); }

// Lamps that can never be sent: forgetting stores this, so the next flush
// sends the lamp whatever it shows.
const TLpColor Forgotten{255, 255, 255};

// Message key colours while the top keys 6 and 7 work as message keys.
const TLpColor MsgKey6{127, 70, 0};
const TLpColor MsgKey7{0, 127, 40};

// The same lamps as KeyLamp(kgTop, 6) to KeyLamp(kgTop, 8), so a change of the lamp numbering has
// to be made here too.
const int ModeLamps[3] = {96, 97, 98};
const int LogoLamp = 99;

} // namespace

// Scales each channel by a percentage: {127, 70, 0} at 15 percent gives 19.05, 10.5 and 0, which
// round to {19, 10, 0}.
TLpColor LpScaled(const TLpColor &AColor, int APercent) {
    const auto ch = [&](int c) { return qBound(0, RoundEven(double(c) * APercent / 100.0), 127); };
    return LpColor(ch(AColor.R), ch(AColor.G), ch(AColor.B));
}

// Keeps the ratio of the channels and makes the strongest one AValue: {40, 70, 127} at 12 becomes
// {4, 7, 12}.
TLpColor LpAtBrightness(const TLpColor &AColor, int AValue) {
    const int mx = std::max({AColor.R, AColor.G, AColor.B});
    // Black has no ratio to keep and would divide by zero, so it becomes a grey of the wanted
    // brightness.
    if (mx == 0)
        return LpColor(AValue, AValue, AValue);
    const auto ch = [&](int c) { return qBound(0, RoundEven(double(AValue) * c / mx), 127); };
    return LpColor(ch(AColor.R), ch(AColor.G), ch(AColor.B));
}

// Only the pointer to the profile is kept, so the profile must outlive this object. The mode keys
// get their look here, before any setter is called.
TLaunchpadLeds::TLaunchpadLeds(const TLaunchpadProfile *AProfile, TLpSendRgb ASend)
    : FProfile(AProfile), FSend(std::move(ASend)) {
    SetModeKeys();
    FChanged = true;
}

TLpColor TLaunchpadLeds::Named(const char *AName) const {
    return FProfile ? FProfile->NamedColor(QLatin1String(AName)) : TLpColor();
}

// The fallbacks equal the values a profile has after its Reset.
int TLaunchpadLeds::Dim() const { return FProfile ? FProfile->Dim() : 12; }
int TLaunchpadLeds::DimEmpty() const { return FProfile ? FProfile->DimEmpty() : 3; }

void TLaunchpadLeds::Store(int ALamp, TLpStyle AStyle, const TLpColor &AC1, const TLpColor &AC2) {
    if (ALamp < 0 || ALamp >= LampCount)
        return;
    TEntry &E = FLamps[ALamp];
    // An unchanged entry leaves FChanged alone, so callers may set the same look over and over
    // without causing a flush.
    if (E.Style == AStyle && E.C1 == AC1 && E.C2 == AC2)
        return;
    E.Style = AStyle;
    E.C1 = AC1;
    E.C2 = AC2;
    FChanged = true;
}

void TLaunchpadLeds::SetPad(int ARow, int ACol, TLpStyle AStyle, const TLpColor &AC1, const TLpColor &AC2) {
    if (ARow < 1 || ARow > 8 || ACol < 1 || ACol > 8)
        return;
    Store(TLaunchpadProfile::PadLamp(ARow, ACol), AStyle, AC1, AC2);
}

void TLaunchpadLeds::SetKey(TLpKeyGroup AGroup, int AIndex, TLpStyle AStyle, const TLpColor &AC1, const TLpColor &AC2) {
    if (AIndex < 1 || AIndex > 8)
        return;
    Store(TLaunchpadProfile::KeyLamp(AGroup, AIndex), AStyle, AC1, AC2);
}

// Quadrant keys use their own index, 1 to 4, as lamp number, below the first pad lamp 11. The
// second colour is black, so a flash alternates with dark.
void TLaunchpadLeds::SetQuadrantKey(int AIndex, TLpStyle AStyle, const TLpColor &AColor) {
    if (AIndex < 1 || AIndex > 4)
        return;
    Store(AIndex, AStyle, AColor, TLpColor());
}

// ABase is the pad's own colour. Locked states show it at a low share, while the defect and
// preview states ignore it and use named colours.
void TLaunchpadLeds::SetPadState(int ARow, int ACol, TLpPadState AState, const TLpColor &ABase) {
    switch (AState) {
    case psEmpty: SetPad(ARow, ACol, lsOff, {}, {}); break;
    case psReady: SetPad(ARow, ACol, lsSteady, ABase, {}); break;
    case psPlaying: SetPad(ARow, ACol, lsPulse, ABase, {}); break;
    case psPaused: SetPad(ARow, ACol, lsFlash, ABase, LpScaled(ABase, 20)); break;
    case psLocked: SetPad(ARow, ACol, lsSteady, LpScaled(ABase, 15), {}); break;
    case psDefect: SetPad(ARow, ACol, lsFlash, Named("DefektA"), Named("DefektB")); break;
    case psPreviewPlaying: SetPad(ARow, ACol, lsPulse, Named("Vorhoeren"), {}); break;
    case psPausedLocked: SetPad(ARow, ACol, lsFlash, LpScaled(ABase, 35), LpScaled(ABase, 8)); break;
    }
}

void TLaunchpadLeds::ShowPlayerState(const TLpPlayerState &AState) {
    const TLpColor stop = Named("Stopp");
    // Without a backend keys 1 to 7 share one faint colour and the other flags are ignored, except
    // that key 8 still lights fully while a pad plays.
    if (AState.NoBackend) {
        const TLpColor level = LpAtBrightness(Named("Ebene"), DimEmpty());
        for (int k = 1; k <= 7; ++k)
            SetKey(kgRight, k, lsSteady, level);
        SetKey(kgRight, 8, lsSteady, AState.AnyPadPlaying ? stop : LpAtBrightness(stop, Dim()));
        return;
    }
    const auto dimmed = [&](const TLpColor &C) { return LpAtBrightness(C, Dim()); };
    const TLpColor fn = Named("Funktion");
    const TLpColor fnHalf = LpScaled(fn, 50);
    if (AState.PreviewMode)
        SetKey(kgRight, 1, lsFlashFast, fn, dimmed(fn));
    else
        SetKey(kgRight, 1, lsSteady, fnHalf);
    SetKey(kgRight, 2, lsSteady, fnHalf);
    const TLpColor play = Named("Wiedergabe");
    SetKey(kgRight, 3, lsSteady, AState.Playing ? play : dimmed(play));
    const TLpColor pause = Named("Pause");
    if (AState.Paused)
        SetKey(kgRight, 4, lsFlash, pause, dimmed(pause));
    else
        SetKey(kgRight, 4, lsSteady, dimmed(pause));
    const TLpColor after = Named("StoppNachTitel");
    SetKey(kgRight, 5, lsSteady, AState.StopAfterTitle ? after : dimmed(after));
    const TLpColor single = Named("Einzelwiedergabe");
    // SingleOn counts only once SingleKnown is set; an unknown state looks the same as off.
    SetKey(kgRight, 6, lsSteady, AState.SingleKnown && AState.SingleOn ? single : dimmed(single));
    SetKey(kgRight, 7, lsSteady, fnHalf);
    SetKey(kgRight, 8, lsSteady, AState.Playing || AState.AnyPadPlaying ? stop : dimmed(stop));
}

void TLaunchpadLeds::ShowLevels(int ASelected, int AUsed, quint32 APlayingMask) {
    // The limit keeps the shift below in range. Three used levels give (1 << 3) - 1 = 7, the bits
    // of levels 1 to 3.
    const int used = qBound(0, AUsed, 5);
    ShowLevelsMask(ASelected, (1u << used) - 1, APlayingMask);
}

void TLaunchpadLeds::ShowLevelsMask(int ASelected, quint32 AUsedMask, quint32 APlayingMask) {
    const TLpColor level = Named("Ebene");
    for (int k = 1; k <= 5; ++k) {
        const quint32 bit = 1u << (k - 1);
        // The order of the tests is the priority: an unused level stays faint even if it is
        // selected or marked as playing, and a playing level pulses whether or not it is selected.
        if (!(AUsedMask & bit))
            SetKey(kgTop, k, lsSteady, LpAtBrightness(level, DimEmpty()));
        else if (APlayingMask & bit)
            SetKey(kgTop, k, lsPulse, level);
        else if (k == ASelected)
            SetKey(kgTop, k, lsSteady, level);
        else
            SetKey(kgTop, k, lsSteady, LpAtBrightness(level, qMax(1, 2 * Dim())));
    }
}

void TLaunchpadLeds::SetLogo(TLpLogoKind AKind) {
    switch (AKind) {
    case lkOff: Store(LogoLamp, lsOff, {}, {}); break;
    case lkConnected: Store(LogoLamp, lsSteady, Named("LogoVerbunden"), {}); break;
    case lkDisconnected: Store(LogoLamp, lsSteady, Named("LogoGetrennt"), {}); break;
    case lkPreview: Store(LogoLamp, lsPulse, Named("Vorhoeren"), {}); break;
    case lkOutsideSet: Store(LogoLamp, lsFlash, Named("LogoAusserhalb"), {}); break;
    }
}

// Top keys 6 and 7 have two roles, chosen by FMsgKeys; key 8 takes its colour from the profile in
// both.
void TLaunchpadLeds::SetModeKeys() {
    if (FMsgKeys) {
        const auto msgKey = [&](int AKey, const TLpColor &AColor, bool AHas) {
            if (FMsgPlaying == AKey)
                SetKey(kgTop, AKey, lsPulse, AColor);
            else if (AHas)
                SetKey(kgTop, AKey, lsSteady, AColor);
            else
                SetKey(kgTop, AKey, lsSteady, LpAtBrightness(AColor, qMax(1, DimEmpty())));
        };
        msgKey(6, MsgKey6, FMsgHas6);
        msgKey(7, MsgKey7, FMsgHas7);
    } else {
        SetKey(kgTop, 6, lsSteady, FProfile ? FProfile->ModeColor(0) : TLpColor());
        SetKey(kgTop, 7, lsSteady, FProfile ? FProfile->ModeColor(1) : TLpColor());
    }
    SetKey(kgTop, 8, lsSteady, FProfile ? FProfile->ModeColor(2) : TLpColor());
}

// The fields must be set before SetModeKeys, which reads them. A call that changes nothing returns
// early.
void TLaunchpadLeds::ShowMessageKeys(bool AActive, int APlayingKey, bool AHas6, bool AHas7) {
    if (AActive == FMsgKeys && APlayingKey == FMsgPlaying && AHas6 == FMsgHas6 && AHas7 == FMsgHas7)
        return;
    FMsgKeys = AActive;
    FMsgPlaying = APlayingKey;
    FMsgHas6 = AHas6;
    FMsgHas7 = AHas7;
    SetModeKeys();
}

// Sends the picture again through FForceAll. Unlike ForgetSent, this leaves out lamps that are
// dark and were last sent dark.
void TLaunchpadLeds::Repaint() {
    SetModeKeys();
    FForceAll = true;
    FChanged = true;
}

// Forgets just the three mode lamps, so the next flush sends them even if their colour is
// unchanged or black.
void TLaunchpadLeds::ForceModes() {
    for (int l : ModeLamps)
        FSent[l] = Forgotten;
    FChanged = true;
}

// Skips numbers ending in 0, which neither PadLamp nor KeyLamp yields, and takes lamps 1 to 4 only
// if the profile has quadrant keys. Forgetting an unused number would make Flush send it as black.
void TLaunchpadLeds::ForgetSent() {
    for (int l = 11; l <= 99; ++l)
        if (l % 10 != 0)
            FSent[l] = Forgotten;
    if (FProfile && FProfile->HasQuadrants())
        for (int l = 1; l <= 4; ++l)
            FSent[l] = Forgotten;
    FChanged = true;
}

// Numbers the pulse steps since tick 0. At 30 steps per second tick 33 is still step 0 and tick 34
// is step 1.
qint64 TLaunchpadLeds::PulseStep(quint64 ANow) const {
    const int steps = FProfile ? qMax(1, FProfile->PulseSteps()) : 30;
    return qint64(ANow * quint64(steps) / 1000);
}

TLpColor TLaunchpadLeds::LampColor(int ALamp, quint64 ANow) const {
    if (ALamp < 0 || ALamp >= LampCount)
        return {};
    const TEntry &E = FLamps[ALamp];
    switch (E.Style) {
    case lsSteady: return E.C1;
    case lsPulse: {
        const qint64 period = FProfile ? qMax(1, FProfile->PulsePeriodMs()) : 1800;
        const qint64 steps = FProfile ? qMax(1, FProfile->PulseSteps()) : 30;
        const double minShare = (FProfile ? FProfile->PulseMinPercent() : 10) / 100.0;
        // Time is cut to whole steps first, so the colour holds still between them. With the
        // defaults tick 450 is step 13, or 433 ms; the phase is 0.24, the triangle 0.48 and the
        // share 0.1 + 0.9 * 0.48, so C1 is shown at 53 percent.
        const qint64 s = PulseStep(ANow);
        const double phase = double((s * 1000 / steps) % period) / double(period);
        const double triangle = 1.0 - std::abs(2.0 * phase - 1.0);
        return LpScaled(E.C1, RoundEven((minShare + (1.0 - minShare) * triangle) * 100.0));
    }
    case lsFlash:
    case lsFlashFast: {
        quint64 f = E.Style == lsFlash ? FFlashMs : FFastFlashMs;
        // A length of 0 would divide by zero, and a length of 1 would have no first half.
        if (f <= 1)
            f = 2;
        return ANow % f >= f / 2 ? E.C2 : E.C1;
    }
    default: return {};
    }
}

void TLaunchpadLeds::Flush(quint64 ANow) {
    FLastStep = PulseStep(ANow);
    const TLpColor black;
    TLamps batch;
    batch.reserve(FBatch);
    const auto handOver = [&] {
        ++FMessages;
        if (FSend)
            FSend(batch);
        batch.clear();
    };
    for (int l = 0; l < LampCount; ++l) {
        const TLpColor c0 = LampColor(l, ANow);
        // The correction comes last, so FSent holds what was really handed over, and two wanted
        // colours that correct to the same value cause no message.
        const TLpColor c = FProfile ? FProfile->Correct(c0.R, c0.G, c0.B) : c0;
        // A forced pass repeats unchanged lamps too, except those that are dark and were last sent
        // dark.
        if (FForceAll ? (c == black && FSent[l] == black) : c == FSent[l])
            continue;
        FSent[l] = c;
        batch << TLamp{quint8(l), c.R, c.G, c.B};
        // With 60 changed lamps and a batch size of 24 the batches hold 24, 24 and 12; the last
        // one goes out after the loop.
        if (batch.size() >= FBatch)
            handOver();
    }
    if (!batch.isEmpty())
        handOver();
    ++FFrames;
    FForceAll = false;
    FChanged = false;
}

void TLaunchpadLeds::Tick(quint64 ANow) {
    // A refresh interval of 0 turns the periodic resend off. The first Tick only starts the
    // interval, as FLastRefresh holds no real time before that.
    if (FRefreshMs > 0 && FRefreshSet && ANow - FLastRefresh >= FRefreshMs) {
        FForceAll = true;
        FLastRefresh = ANow;
    }
    if (!FRefreshSet) {
        FRefreshSet = true;
        FLastRefresh = ANow;
    }
    // The step test keeps pulses and flashes moving when nothing was set, so a flash changes sides
    // at the next pulse step.
    if (FChanged || FForceAll || PulseStep(ANow) != FLastStep)
        Flush(ANow);
}

void TLaunchpadLeds::Shutdown(quint64 ANow) {
    for (int l = 0; l < LampCount; ++l)
        if (l != 96 && l != 97 && l != 98)
            Store(l, lsOff, {}, {});
    // The message state must be cleared before SetModeKeys, or keys 6 and 7 would keep their
    // message colours instead of the profile's mode colours.
    FMsgKeys = FMsgHas6 = FMsgHas7 = false;
    FMsgPlaying = 0;
    SetModeKeys();
    FChanged = true;
    // Flushes directly, so the final picture goes out without another Tick.
    Flush(ANow);
}
