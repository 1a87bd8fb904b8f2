#pragma once
// Something the mixer can play: a decoded file, a PCM buffer, a tone.

#include <cstdint>

class IAudioSource {
public:
    virtual ~IAudioSource() = default;
    // Fills up to Frames interleaved stereo frames at the mixer rate; fewer
    // only at the end of the source.
    virtual int Read(float *Out, int Frames) = 0;
    // Moves to frame Pos of the source's own rate; false when it cannot.
    virtual bool Seek(int64_t Pos) = 0;
    // The next frame to be heard, in the source's own rate.
    virtual int64_t Position() const = 0;
    // Length in frames of the source's own rate; -1 when unknown.
    virtual int64_t Length() const = 0;
    // The source's own sample rate (positions and lengths count in it).
    virtual int Rate() const = 0;
};
