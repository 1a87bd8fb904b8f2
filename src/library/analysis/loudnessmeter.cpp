/*
 * Wraps a libebur128 state: frames go in through Add, and Integrated asks for the loudness of
 * everything added so far.
 */
#include "loudnessmeter.h"

#include <cmath>
#include <ebur128.h>

struct TLoudnessMeter::TState {
    ebur128_state *S = nullptr;
    bool Failed = false;
};

TLoudnessMeter::TLoudnessMeter(int Rate, int Channels) : FState(std::make_unique<TState>())
{
    // With an invalid rate or channel count S stays null; Add then does nothing and Integrated
    // returns false.
    if (Rate > 0 && Channels > 0)
        FState->S = ebur128_init(unsigned(Channels), static_cast<unsigned long>(Rate), EBUR128_MODE_I);
}

TLoudnessMeter::~TLoudnessMeter()
{
    if (FState->S)
        ebur128_destroy(&FState->S);
}

bool TLoudnessMeter::Ok() const { return FState->S != nullptr; }

void TLoudnessMeter::Add(const float *Frames, size_t Count)
{
    // Count is in frames, not samples. One failed block spoils the measurement for good.
    if (FState->S && Count > 0 && ebur128_add_frames_float(FState->S, Frames, Count) != EBUR128_SUCCESS)
        FState->Failed = true;
}

bool TLoudnessMeter::Integrated(double &Lufs) const
{
    Lufs = 0;
    if (!FState->S || FState->Failed)
        return false;
    double L = 0;
    // Silence yields minus infinity, which isfinite turns into "no result".
    if (ebur128_loudness_global(FState->S, &L) != EBUR128_SUCCESS || !std::isfinite(L))
        return false;
    Lufs = L;
    return true;
}
