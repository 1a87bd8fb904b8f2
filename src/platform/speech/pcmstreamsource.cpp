/*
 * Converts speech to stereo floats at the mixer's rate and queues them until the mixer reads them.
 * Push converts before it takes FLock, so a Read at the same moment waits only for the insertion.
 * Read takes what is there from the front and fills the rest with silence.
 */
#include "pcmstreamsource.h"

#include "platform/audio/memorysource.h"

#include <algorithm>
#include <vector>

TPcmStreamSource::TPcmStreamSource(int NativeRate, int MixRate) : FNativeRate(NativeRate), FMixRate(MixRate) {}

void TPcmStreamSource::Push(const QByteArray &Pcm16Mono) {
    if (Pcm16Mono.size() < 2)
        return;
    // The memory source does the format and rate conversion.
    auto src = TMemorySource::FromPcm16(Pcm16Mono, FNativeRate, 1, FMixRate);
    if (!src)
        return;
    std::vector<float> buf(2 * 4096);
    std::vector<float> all;
    for (;;) {
        const int n = src->Read(buf.data(), 4096);
        if (n <= 0)
            break;
        all.insert(all.end(), buf.begin(), buf.begin() + 2 * n);
        if (n < 4096)
            break;
    }
    std::lock_guard<std::mutex> l(FLock);
    FQueue.insert(FQueue.end(), all.begin(), all.end());
}

void TPcmStreamSource::Clear() {
    std::lock_guard<std::mutex> l(FLock);
    FQueue.clear();
}

bool TPcmStreamSource::Pending() const {
    std::lock_guard<std::mutex> l(FLock);
    return !FQueue.empty();
}

// With 100 frames queued and 512 asked for, 200 floats are copied and 824 zeros follow.
int TPcmStreamSource::Read(float *Out, int Frames) {
    std::lock_guard<std::mutex> l(FLock);
    const int have = int(std::min<size_t>(FQueue.size() / 2, size_t(std::max(Frames, 0))));
    std::copy(FQueue.begin(), FQueue.begin() + 2 * have, Out);
    FQueue.erase(FQueue.begin(), FQueue.begin() + 2 * have);
    std::fill(Out + 2 * have, Out + 2 * Frames, 0.0f);
    FPlayed += have;
    return Frames; // a live source never ends by itself
}

int64_t TPcmStreamSource::Position() const {
    std::lock_guard<std::mutex> l(FLock);
    // Counts in frames of the speech's own rate: 48000 frames played at a mixer rate of 48000 are
    // position 22050 for 22050 Hz speech.
    return FPlayed * FNativeRate / FMixRate;
}
