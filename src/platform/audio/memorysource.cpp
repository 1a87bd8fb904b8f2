/*
 * Converts PCM once into stereo floats at the mixer rate and plays it back by copying from that
 * buffer. FromPcm16 scales its samples and passes them to FromFloats, which fills the buffer
 * before anyone gets the object; after that only the atomic position changes. That position counts
 * mixer frames, while Seek and Position speak in frames of the source's own rate and convert
 * between the two.
 */
#include "platform/audio/memorysource.h"

#include "platform/audio/resampler.h"

#include <algorithm>
#include <cstring>

std::unique_ptr<TMemorySource> TMemorySource::FromPcm16(const QByteArray &Pcm, int Rate, int Channels, int MixRate)
{
    if (Channels <= 0 || Rate <= 0)
        return nullptr;
    // Whole frames only: 7 bytes of stereo give 7 / 4 = 1 frame, and the 3 bytes left over are
    // dropped.
    const int64_t Frames = Pcm.size() / (2 * Channels);
    std::vector<float> F(size_t(Frames) * Channels);
    const auto *S = reinterpret_cast<const qint16 *>(Pcm.constData());
    for (size_t i = 0; i < F.size(); ++i)
        F[i] = float(S[i]) / 32768.0f;
    return FromFloats(F.data(), Frames, Rate, Channels, MixRate);
}

std::unique_ptr<TMemorySource> TMemorySource::FromFloats(const float *Samples, int64_t Frames, int Rate, int Channels,
                                                         int MixRate)
{
    if (Channels <= 0 || Rate <= 0 || Frames < 0)
        return nullptr;
    std::unique_ptr<TMemorySource> S(new TMemorySource);
    S->FNativeFrames = Frames;
    S->FNativeRate = Rate;
    S->FMixRate = MixRate;
    S->FMix = ConvertInterleaved(Samples, Frames, Rate, Channels, MixRate, 2);
    return S;
}

int TMemorySource::Read(float *Out, int Frames)
{
    const int64_t Total = int64_t(FMix.size() / 2);
    int64_t Pos = FPos.load(std::memory_order_acquire);
    const int N = int(std::clamp<int64_t>(Total - Pos, 0, Frames));
    if (N > 0)
        std::memcpy(Out, FMix.data() + Pos * 2, size_t(N) * 2 * sizeof(float));
    // A seek that came meanwhile wins: the next read starts where it points.
    FPos.compare_exchange_strong(Pos, Pos + N, std::memory_order_acq_rel);
    return N;
}

bool TMemorySource::Seek(int64_t Pos)
{
    if (Pos < 0 || Pos > FNativeFrames)
        return false;
    const int64_t At = FNativeRate == FMixRate ? Pos : Pos * FMixRate / FNativeRate;
    // At 22050 Hz into a 44100 Hz mix, frame 100 lands on 200. The cap is needed because the
    // buffer's length comes from the converter, not from this sum.
    FPos.store(std::min<int64_t>(At, int64_t(FMix.size() / 2)), std::memory_order_release);
    return true;
}

int64_t TMemorySource::Position() const
{
    const int64_t Pos = FPos.load(std::memory_order_acquire);
    if (FNativeRate == FMixRate)
        return Pos;
    return std::min(FNativeFrames, Pos * FNativeRate / FMixRate);
}
