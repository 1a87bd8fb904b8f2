#pragma once
// A file played by the mixer. The audio layer's feeding threads decode it
// ahead into a ring of three quarters of a second; Read, on the rendering
// thread, only copies what is there. An empty ring is silence that is counted
// (Underruns), never a wait, so a disk that stalls silences this source
// alone. Seeks, loop restarts (with the decoder's reopening and resampler
// rebuild) all happen on the feeding threads: Seek only leaves a request and
// the source is silent until the new place is decoded.
//
//   auto S = TDecoderSource::Open(File, Mixer.Rate(), &Error);
//   int Ch = Mixer.Add(std::move(S));
//   Mixer.Play(Ch, true);

#include "platform/audio/audiodecoder.h"
#include "platform/audio/audiosource.h"
#include "platform/audio/framereader.h"

#include <memory>

class TDecoderSource : public IAudioSource {
public:
    // Frames the ring holds (three quarters of a second at 44.1 kHz).
    static constexpr int KRingFrames = 32768;

    // How the exact length of a file whose container does not state it (most
    // MP3s) is found: counted in the background from the open (a player that
    // shows it), or known once the file has been played to its end (pads,
    // whose press must be quick; EstimatedLength serves until then; or handed
    // in by SetKnownLength when measured elsewhere).
    enum class TLength { Counted, WhenPlayed };

    // nullptr with Error set when the file cannot be opened. The first frames
    // are decoded before it returns, so the first render already sounds.
    static std::unique_ptr<TDecoderSource> Open(const QString &FileName, int MixRate = 44100,
                                                QString *Error = nullptr, TLength Length = TLength::Counted);
    // The same over any reader (tests: one that stalls).
    static std::unique_ptr<TDecoderSource> FromReader(std::unique_ptr<IFrameReader> Reader, int MixRate = 44100);
    // Never waits for the feeding threads: one held up by this source's disk
    // finishes that read, and the source is let go at the next round.
    ~TDecoderSource() override;
    TDecoderSource(const TDecoderSource &) = delete;
    TDecoderSource &operator=(const TDecoderSource &) = delete;

    int Read(float *Out, int Frames) override;
    bool Seek(int64_t Pos) override;
    int64_t Position() const override;
    // The exact length once known (see TLength); -1 until then. Never waits.
    int64_t Length() const override;
    int Rate() const override;
    bool SetLoop(bool On) override;
    int64_t Underruns() const override;
    bool Ready(int Frames) const override;

    // As found at the open; Frames is Length().
    TAudioFileInfo Info() const;
    // A length measured elsewhere (a worker counting the file while it
    // plays); taken only while Length() is still unknown.
    void SetKnownLength(int64_t Frames);
    // Length(), or while that is unknown the container's statement (rough
    // for some MP3s); -1 when neither is known.
    int64_t EstimatedLength() const;

private:
    struct TFeed;
    explicit TDecoderSource(std::shared_ptr<TFeed> Feed);
    static std::unique_ptr<TDecoderSource> Start(std::shared_ptr<TFeed> Feed);

    std::shared_ptr<TFeed> FFeed;
    // The reading side's own (rendering thread only).
    uint32_t FGen = 0;       // generation of the data being read
    int64_t FSegPos = 0;     // file frame at which that data begins ...
    uint64_t FSegAt = 0;     // ... and where it begins in the ring
    bool FAtEnd = false;     // the read has reached the end of the file
};
