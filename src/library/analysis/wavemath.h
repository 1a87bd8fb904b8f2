#pragma once
// The arithmetic of the cue editor's waveform: the drawing area, frames per
// column, one column from its peaks, positions to x and a click back to a
// position. Positions and lengths are in one unit of the caller's choice
// (the player counts frames of the file's rate). Every routine takes an
// empty stream and a paint box no wider than its frame without dividing by
// zero: there is then nothing to draw and every click lands on 0.

#include <QVector>
#include <cstdint>

// One pixel column: where its line starts and ends (y, 0 at the top).
struct TWaveForm {
    int Top = 0, Bot = 0;
    bool operator==(const TWaveForm &O) const { return Top == O.Top && Bot == O.Bot; }
};
using TWaveColumns = QVector<TWaveForm>;

// The drawing area: the paint box less its frame. W or H below 1 means
// there is nothing to draw.
struct TWaveArea {
    int W = 0, H = 0;
    int Centre() const { return H / 2; }
    bool Empty() const { return W < 1 || H < 1; }
};
TWaveArea WaveArea(int BoxWidth, int BoxHeight, int FrameX, int FrameY);

// Frames per column: Frames / W, at least 64 and at most 4,000,000; 64 for
// an empty stream or no width.
constexpr int64_t WaveMinFramesPerColumn = 64;
constexpr int64_t WaveMaxFramesPerColumn = 4000000;
int64_t WaveFramesPerColumn(int64_t Frames, int W);

// A column from the largest absolute samples of its frames (left, and the
// second channel unless Mono) at the linear gain Factor: the left peak
// upwards from the centre, the right one downwards, both within 0..H. A
// column without frames (peaks 0) is the point at the centre.
TWaveForm WaveColumn(float PeakLeft, float PeakRight, bool Mono, double Factor, int H);

// x of a cue marker at Pos: at most W (a cue at the very end stands on the
// right edge); 0 for an empty stream.
int WaveMarkX(int64_t Pos, int64_t Length, int W);
// x of the play cursor: 0..W-1; 0 for an empty stream or no width.
int WaveCursorX(int64_t Pos, int64_t Length, int W);
// Where a cue's number is written: up to 10 pixels left of its marker,
// more the further right the marker stands.
int WaveMarkLabelX(int X, int W);
// The position a click at X means: Length x X / W within 0..Length; 0
// when there is no width or no stream.
int64_t WaveClickPos(int X, int64_t Length, int W);
