#pragma once
// A live mixer source fed from another thread: 16-bit mono PCM goes in as it
// arrives, stereo floats at the mixer rate come out. While nothing is queued
// it plays silence, so the channel stays open between sentences.

#include "platform/audio/audiosource.h"

#include <QByteArray>
#include <deque>
#include <mutex>

class TPcmStreamSource : public IAudioSource {
public:
    TPcmStreamSource(int NativeRate, int MixRate);
    void Push(const QByteArray &Pcm16Mono);
    void Clear();
    bool Pending() const;

    int Read(float *Out, int Frames) override;
    bool Seek(int64_t) override { return false; }
    int64_t Position() const override;
    int64_t Length() const override { return -1; }
    int Rate() const override { return FNativeRate; }

private:
    const int FNativeRate, FMixRate;
    mutable std::mutex FLock;
    std::deque<float> FQueue; // interleaved stereo at the mixer rate
    int64_t FPlayed = 0;      // mixer frames handed out with sound
};
