/*
 * Converts interleaved floats between rates and channel counts with libswresample. TResampler
 * keeps its context from call to call, so pieces must be fed in order, and a last Convert with
 * null input brings out the tail. Equal formats bypass the library. ConvertInterleaved does the
 * whole sequence for one buffer with a temporary TResampler.
 */
#include "platform/audio/resampler.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <cstring>

TResampler::TResampler(int InRate, int InChannels, int OutRate, int OutChannels)
    : FInRate(InRate), FInCh(InChannels), FOutRate(OutRate), FOutCh(OutChannels),
      FPass(InRate == OutRate && InChannels == OutChannels)
{
    if (!FPass)
        Open();
}

TResampler::~TResampler()
{
    swr_free(&FCtx);
}

void TResampler::Open()
{
    // Reset comes here too: dropping the old context is what discards the frames it held.
    swr_free(&FCtx);
    AVChannelLayout InL, OutL;
    av_channel_layout_default(&InL, FInCh);
    av_channel_layout_default(&OutL, FOutCh);
    SwrContext *Ctx = nullptr;
    if (swr_alloc_set_opts2(&Ctx, &OutL, AV_SAMPLE_FMT_FLT, FOutRate, &InL, AV_SAMPLE_FMT_FLT, FInRate, 0, nullptr) <
        0) {
        // Without a context Ok() is false and Convert appends nothing.
        FCtx = nullptr;
        return;
    }
    // A mono source is heard on both sides at its own level.
    if (FInCh == 1 && FOutCh == 2) {
        // One gain for each output side from the single input. The matrix must be set before
        // swr_init, which builds the mixing from it.
        double Matrix[2] = {1.0, 1.0};
        swr_set_matrix(Ctx, Matrix, 1);
    }
    if (swr_init(Ctx) < 0) {
        swr_free(&Ctx);
        Ctx = nullptr;
    }
    FCtx = Ctx;
    av_channel_layout_uninit(&InL);
    av_channel_layout_uninit(&OutL);
}

void TResampler::Reset()
{
    if (!FPass)
        Open();
}

void TResampler::Convert(const float *In, int Frames, std::vector<float> &Out)
{
    if (FPass) {
        if (In && Frames > 0)
            Out.insert(Out.end(), In, In + size_t(Frames) * FInCh);
        return;
    }
    if (!FCtx)
        return;
    // An upper bound that includes frames held back from earlier calls; the real count is known
    // only after the conversion.
    const int Room = swr_get_out_samples(FCtx, In ? Frames : 0) + 16;
    if (Room <= 0)
        return;
    const size_t Old = Out.size();
    Out.resize(Old + size_t(Room) * FOutCh);
    uint8_t *OutPtr = reinterpret_cast<uint8_t *>(Out.data() + Old);
    const uint8_t *InPtr = reinterpret_cast<const uint8_t *>(In);
    const int Got = swr_convert(FCtx, &OutPtr, Room, In ? &InPtr : nullptr, In ? Frames : 0);
    // Cuts the unused room off again; a failed conversion leaves Out as long as it was.
    Out.resize(Old + size_t(Got > 0 ? Got : 0) * FOutCh);
}

std::vector<float> ConvertInterleaved(const float *In, int64_t Frames, int InRate, int InChannels, int OutRate,
                                      int OutChannels)
{
    std::vector<float> Out;
    if (InRate == OutRate && InChannels == OutChannels) {
        Out.assign(In, In + Frames * InChannels);
        return Out;
    }
    if (InRate == OutRate && InChannels == 1 && OutChannels == 2) {
        Out.resize(size_t(Frames) * 2);
        for (int64_t i = 0; i < Frames; ++i)
            Out[2 * i] = Out[2 * i + 1] = In[i];
        return Out;
    }
    TResampler R(InRate, InChannels, OutRate, OutChannels);
    Out.reserve(size_t(Frames * OutRate / std::max(1, InRate) + 64) * OutChannels);
    const int Step = 65536;
    // Convert takes its frame count as an int, so a long buffer goes through in steps.
    for (int64_t Done = 0; Done < Frames; Done += Step) {
        const int N = int(std::min<int64_t>(Step, Frames - Done));
        R.Convert(In + Done * InChannels, N, Out);
    }
    // The rate filter holds back some frames; without this drain the end of the sound would be
    // missing.
    R.Convert(nullptr, 0, Out);
    return Out;
}
