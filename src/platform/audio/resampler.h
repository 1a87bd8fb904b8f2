#pragma once
// Sample-rate and channel conversion of interleaved floats (libswresample).

#include <cstdint>
#include <memory>
#include <vector>

struct SwrContext;

// Converts a whole buffer at once; mono is copied to both sides, more than two
// channels are mixed down by the library's standard matrix.
std::vector<float> ConvertInterleaved(const float *In, int64_t Frames, int InRate, int InChannels, int OutRate,
                                      int OutChannels);

// A streaming converter for data that arrives in pieces.
class TResampler {
public:
    TResampler(int InRate, int InChannels, int OutRate, int OutChannels);
    ~TResampler();
    TResampler(const TResampler &) = delete;
    TResampler &operator=(const TResampler &) = delete;
    bool Ok() const { return FPass || FCtx != nullptr; }
    // Appends the converted frames of In to Out; In == nullptr drains the
    // frames the converter still holds.
    void Convert(const float *In, int Frames, std::vector<float> &Out);
    // Forgets everything held (after a seek).
    void Reset();
    bool PassThrough() const { return FPass; }

private:
    void Open();
    SwrContext *FCtx = nullptr;
    int FInRate, FInCh, FOutRate, FOutCh;
    bool FPass;
};
