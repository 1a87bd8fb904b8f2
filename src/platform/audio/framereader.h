#pragma once
// Where a decoding source gets its frames: the decoder of a file, or in
// tests a reader that stalls like a disk that stops answering. Called only
// on the audio layer's feeding threads, so it may take its time.

#include <cstdint>

class IFrameReader {
public:
    virtual ~IFrameReader() = default;
    // Up to Frames interleaved stereo frames at the mixer rate; fewer only at
    // the end, 0 there.
    virtual int Read(float *Out, int Frames) = 0;
    // Goes to frame Pos of the reader's own rate; false when it cannot.
    virtual bool Seek(int64_t Pos) = 0;
    // The exact length in frames of the reader's own rate once known (never
    // waits for it); -1 before.
    virtual int64_t KnownLength() = 0;
    // The reader's own rate (the file's): positions count in it.
    virtual int Rate() const = 0;
};
