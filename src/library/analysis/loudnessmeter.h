#pragma once
// Integrated loudness (EBU R 128, libebur128) of interleaved float frames.

#include <cstddef>
#include <memory>

class TLoudnessMeter {
public:
    TLoudnessMeter(int Rate, int Channels);
    ~TLoudnessMeter();
    TLoudnessMeter(const TLoudnessMeter &) = delete;
    TLoudnessMeter &operator=(const TLoudnessMeter &) = delete;

    bool Ok() const;
    void Add(const float *Frames, size_t Count);
    // The integrated loudness in LUFS; false when there is none (silence,
    // too short, or a measurement that failed).
    bool Integrated(double &Lufs) const;

private:
    struct TState;
    std::unique_ptr<TState> FState;
};
