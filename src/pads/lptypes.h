#pragma once
// Lamp colours and pad display states, shared by the pad store, the player,
// the Launchpad lamps and the pad window.

#include <QtGlobal>

// A 7-bit lamp colour, each channel 0 to 127.
struct TLpColor {
    quint8 R = 0, G = 0, B = 0;
    bool operator==(const TLpColor &O) const { return R == O.R && G == O.G && B == O.B; }
    bool operator!=(const TLpColor &O) const { return !(*this == O); }
};

inline TLpColor LpColor(int AR, int AG, int AB) { return TLpColor{quint8(AR), quint8(AG), quint8(AB)}; }

enum TLpPadState { psEmpty, psReady, psPlaying, psPaused, psLocked, psDefect, psPreviewPlaying, psPausedLocked };
