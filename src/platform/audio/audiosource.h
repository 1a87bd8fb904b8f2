#pragma once
// Something the mixer can play: a decoded file, a PCM buffer, a tone.
//
// Read runs on the device's rendering thread and must never wait for a file,
// a decoder or a lock that another thread holds for longer than a copy: a
// source that decodes does so ahead, on a thread of the audio layer. Every other call
// may come from any thread while Read runs, and a source makes that safe.

#include <cstdint>

class IAudioSource {
public:
    virtual ~IAudioSource() = default;
    // Fills up to Frames interleaved stereo frames at the mixer rate; fewer
    // only at the end of the source. A source with nothing ready fills
    // silence and counts it (Underruns).
    virtual int Read(float *Out, int Frames) = 0;
    // Moves to frame Pos of the source's own rate; false when it cannot.
    virtual bool Seek(int64_t Pos) = 0;
    // The next frame to be heard, in the source's own rate.
    virtual int64_t Position() const = 0;
    // Length in frames of the source's own rate; -1 when unknown.
    virtual int64_t Length() const = 0;
    // The source's own sample rate (positions and lengths count in it).
    virtual int Rate() const = 0;
    // Whether the source repeats by itself from now on (one that decodes
    // ahead does, so that the rendering thread never seeks it); false: the
    // mixer goes back to the start itself, which only a source in memory may
    // leave to it.
    virtual bool SetLoop(bool On)
    {
        (void)On;
        return false;
    }
    // Frames of silence played because nothing was ready.
    virtual int64_t Underruns() const { return 0; }
    // Whether the next Frames frames can be read without running dry (they
    // are decoded, or the end comes first). Only devices that run faster
    // than real time (tests, benchmarks) wait for it.
    virtual bool Ready(int Frames) const
    {
        (void)Frames;
        return true;
    }
};
