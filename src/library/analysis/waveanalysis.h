#pragma once
// One pass over a local audio file gives both the waveform's peaks and the
// file's integrated loudness. The peaks are kept per block of 64 frames, so
// a new width or a new gain makes new columns without decoding again. It
// decodes the file itself (never the player's stream): nothing is ever heard,
// and the loudness is that of the whole file or none.

#include "wavemath.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <vector>

constexpr int WaveBlockFrames = 64;

struct TWaveAnalysis {
    bool Ok = false;
    QString Error;
    int Rate = 0, Channels = 0;
    int64_t Frames = 0;          // counted while decoding: exact
    std::vector<float> PeakL;    // largest |sample| of each block, first channel
    std::vector<float> PeakR;    // the same of the second channel; empty for mono
    bool Measured = false;       // false for silence and for a file that could not be read
    double Loudness = 0;         // integrated LUFS of the file as it is (no gain)
    bool Mono() const { return Channels < 2; }
};

// Runs on a worker: decodes File once. Abort (may be null) breaks off; the
// result then has Ok false. Logs under "CueEditor", "TagsWaveLoad".
TWaveAnalysis AnalyseWave(const QString &File, const std::atomic<bool> *Abort = nullptr);

// The columns of the drawing area at a gain: frames per column as
// WaveFramesPerColumn gives them, every column from the blocks that start in
// it; columns past the end are the centre point. Empty for an empty area.
TWaveColumns WaveColumns(const TWaveAnalysis &A, const TWaveArea &Area, double GainDb);

// The loudness with the gain applied, or LufsNotMeasured.
double TagsLufsOf(const TWaveAnalysis &A, double GainDb);
