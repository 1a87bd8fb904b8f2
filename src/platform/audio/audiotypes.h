#pragma once
// Small shared types of the audio layer: device descriptions, the mixer's
// fixed output format and the conversions between milliseconds and frames.

#include <QByteArray>
#include <QString>
#include <cstdint>

// One output or input device as the system lists it.
struct TAudioDeviceInfo {
    QString Name;        // the description shown to the user and stored in settings
    QByteArray Id;       // stable identity used to share one device between callers
    bool IsDefault = false;
};

// The mixer renders interleaved stereo floats at this rate (the program's
// output and test-tone rate).
constexpr int KvMixRate = 44100;
constexpr int KvMixChannels = 2;

// Frames (samples per channel) for a time in milliseconds, rounded to the
// nearest frame; FramesToMs rounds back, so MsToFrames -> FramesToMs gives
// the same milliseconds again at every rate of 1000 Hz and above.
inline int64_t MsToFrames(int64_t Ms, int Rate)
{
    if (Rate <= 0)
        return 0;
    const int64_t Num = Ms * Rate;
    return Num >= 0 ? (Num + 500) / 1000 : -((-Num + 500) / 1000);
}

inline int64_t FramesToMs(int64_t Frames, int Rate)
{
    if (Rate <= 0)
        return 0;
    const int64_t Num = Frames * 1000;
    const int64_t Half = Rate / 2;
    return Num >= 0 ? (Num + Half) / Rate : -((-Num + Half) / Rate);
}
