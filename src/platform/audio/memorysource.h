#pragma once
// A source held in memory: PCM from the speech engine, a test tone, a beep.
// The audio is converted once, when the source is made, to the mixer format.

#include "platform/audio/audiosource.h"

#include <QByteArray>
#include <atomic>
#include <vector>

class TMemorySource : public IAudioSource {
public:
    // Interleaved signed 16-bit samples at Rate with Channels (1 or 2 or more).
    static std::unique_ptr<TMemorySource> FromPcm16(const QByteArray &Pcm, int Rate, int Channels,
                                                    int MixRate = 44100);
    // Interleaved floats at Rate with Channels.
    static std::unique_ptr<TMemorySource> FromFloats(const float *Samples, int64_t Frames, int Rate, int Channels,
                                                     int MixRate = 44100);

    int Read(float *Out, int Frames) override;
    bool Seek(int64_t Pos) override;
    int64_t Position() const override;
    int64_t Length() const override { return FNativeFrames; }
    int Rate() const override { return FNativeRate; }

private:
    TMemorySource() = default;
    std::vector<float> FMix;         // stereo at the mixer rate
    std::atomic<int64_t> FPos{0};    // frames into FMix; a seek from another thread may move it during a read
    int64_t FNativeFrames = 0;
    int FNativeRate = 0;
    int FMixRate = 44100;
};
