#pragma once
// The waveform as the tags panel keeps it: the last analysis of the
// player's file, the paint box's drawing area, the gain, and what follows
// from them (the columns, the loudness with the gain, the cursor drawn
// last). The panel feeds it events and paints through it; the analysis
// itself comes from TTagToolJobs::StartWave.

#include "waveanalysis.h"
#include "wavemath.h"

#include <QList>

class QPainter;

class TWaveModel {
public:
    TWaveModel();

    // The analysis of the file now in the player: columns made anew, the
    // loudness taken (not measured when the file could not be read).
    void SetAnalysis(const TWaveAnalysis &A);
    // No player stream: one centre column, no loudness.
    void Clear();
    // The paint box's size (a resize, full screen on or off): columns anew
    // from the peaks, without decoding.
    void SetArea(int BoxWidth, int BoxHeight, int FrameX, int FrameY);
    // The gain bar moved: columns and loudness with the new gain.
    void SetGain(double GainDb);

    const TWaveColumns &Columns() const { return FColumns; } // "WaveForm"
    const TWaveArea &Area() const { return FArea; }
    double TagsLufs() const { return FLufs; }                // LufsNotMeasured until measured
    double Gain() const { return FGain; }
    bool HasAnalysis() const { return FAnalysis.Ok; }
    int64_t Frames() const { return FAnalysis.Frames; }
    int OldWavePos() const { return FOldWavePos; }

    // Draws into the paint box's canvas: Full for the paint event or a full
    // repaint, else only the cursor (falls back to everything when the old
    // cursor is not on a drawn column). Positions in the player's frames.
    void Paint(QPainter &P, bool Full, int64_t PlayPos, int64_t Length, const QList<int64_t> &Cues, bool Dark);
    // The player position a left click at X stands for.
    int64_t ClickPos(int X, int64_t Length) const { return WaveClickPos(X, Length, FArea.W); }

private:
    void Rebuild();

    TWaveAnalysis FAnalysis;
    TWaveArea FArea;
    TWaveColumns FColumns;
    double FGain = 0;
    double FLufs;
    int FOldWavePos = -1;
};
