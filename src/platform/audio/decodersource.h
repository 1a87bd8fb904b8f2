#pragma once
// A file played by the mixer: the decoder, resampling to the mixer rate.

#include "platform/audio/audiodecoder.h"
#include "platform/audio/audiosource.h"

class TDecoderSource : public IAudioSource {
public:
    // nullptr with Error set when the file cannot be opened. ScanLength
    // false: a length the container does not state stays unknown (-1) until
    // SetKnownLength, so that nobody ever waits for it to be counted.
    static std::unique_ptr<TDecoderSource> Open(const QString &FileName, int MixRate = 44100,
                                                QString *Error = nullptr, bool ScanLength = true);
    void SetKnownLength(int64_t Frames) { FDecoder.SetKnownLength(Frames); }
    int Read(float *Out, int Frames) override { return FDecoder.Read(Out, Frames); }
    bool Seek(int64_t Pos) override { return FDecoder.Seek(Pos); }
    int64_t Position() const override { return FDecoder.Position(); }
    int64_t Length() const override { return FDecoder.Length(); }
    int Rate() const override { return FDecoder.Rate(); }
    const TAudioFileInfo &Info() const { return FDecoder.Info(); }

private:
    TAudioDecoder FDecoder;
};
