#pragma once
// The test tone and the cue beep: a mono sine as a complete 16-bit PCM WAV
// image at 44100 Hz, and a playable source of it.

#include "platform/audio/audiosource.h"

#include <QByteArray>
#include <memory>

// The WAV image (44-byte header, then the samples); empty when Frequency is
// below 20 Hz or LengthMs below 50.
QByteArray MakeTestToneWav(int Frequency, int LengthMs);

// The same tone as a source for the mixer; nullptr when refused.
std::unique_ptr<IAudioSource> MakeToneSource(int Frequency, int LengthMs, int MixRate = 44100);

// A source from a canonical PCM WAV image (16-bit); nullptr when it is not one.
std::unique_ptr<IAudioSource> WavImageSource(const QByteArray &Wav, int MixRate = 44100);
