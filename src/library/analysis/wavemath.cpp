#include "wavemath.h"

#include <algorithm>
#include <cmath>

TWaveArea WaveArea(int BoxWidth, int BoxHeight, int FrameX, int FrameY)
{
    TWaveArea A;
    A.W = std::max(0, BoxWidth - FrameX);
    A.H = std::max(0, BoxHeight - FrameY);
    return A;
}

int64_t WaveFramesPerColumn(int64_t Frames, int W)
{
    if (Frames < 1 || W < 1)
        return WaveMinFramesPerColumn;
    return std::clamp<int64_t>(Frames / W, WaveMinFramesPerColumn, WaveMaxFramesPerColumn);
}

namespace {
// trunc((1 - Peak x Factor) x H / 2) without leaving int: a huge or infinite
// peak (a damaged file) ends above the top, NaN counts as silence.
int PeakY(float Peak, double Factor, int H)
{
    double a = double(Peak) * Factor;
    if (!(a >= 0))
        a = 0;
    const double y = (1.0 - a) * H / 2.0;
    return int(std::trunc(std::max(y, -1.0)));
}
} // namespace

TWaveForm WaveColumn(float PeakLeft, float PeakRight, bool Mono, double Factor, int H)
{
    TWaveForm C;
    if (H < 1)
        return C;
    const int Centre = H / 2;
    const int Top = std::min(Centre, PeakY(PeakLeft, Factor, H));
    const int Bot = Mono ? Top : std::min(Centre, PeakY(PeakRight, Factor, H));
    C.Top = std::clamp(Top, 0, H);
    C.Bot = std::clamp(H - Bot, 0, H);
    return C;
}

namespace {
// trunc(Pos / Length x W) for Pos within 0..Length, exact in integers.
int Scaled(int64_t Pos, int64_t Length, int W)
{
    if (Length < 1 || W < 1)
        return 0;
    Pos = std::clamp<int64_t>(Pos, 0, Length);
    // Pos x W stays far inside 64 bits for any audio length and screen width.
    return int((__int128(Pos) * W) / Length);
}
} // namespace

int WaveMarkX(int64_t Pos, int64_t Length, int W)
{
    return std::min(Scaled(Pos, Length, W), std::max(W, 0));
}

int WaveCursorX(int64_t Pos, int64_t Length, int W)
{
    return std::clamp(Scaled(Pos, Length, W), 0, std::max(W - 1, 0));
}

int WaveMarkLabelX(int X, int W)
{
    if (W < 1)
        return X;
    return X - int(std::trunc(double(X) / W * 10.0));
}

int64_t WaveClickPos(int X, int64_t Length, int W)
{
    if (Length < 1 || W < 1 || X <= 0)
        return 0;
    return std::min<int64_t>(int64_t((__int128(Length) * X) / W), Length);
}
