#pragma once
// Draws the cue editor's waveform into a canvas (the paint box's image):
// background, one line per column, the centre line, the numbered cue
// markers and the play cursor. During playback only the cursor moves: the
// old cursor is erased, its column and centre-line piece restored.

#include "wavemath.h"

#include <QColor>
#include <QList>
#include <QString>

class QPainter;

struct TWaveColours {
    QColor Background, Wave, Centre, Cue, Cursor;
};
// The style "Windows10 Dark" selects the dark set, every other the light set.
bool WaveStyleIsDark(const QString &StyleName);
TWaveColours WaveColours(bool Dark);

struct TWaveView {
    TWaveArea Area;
    TWaveColumns Columns;
    int64_t Length = 0;   // the stream's length
    int64_t PlayPos = 0;  // the player's position
    QList<int64_t> Cues;  // position of cue 1, 2, ... (-1: not set)
    bool Dark = false;
};

// Full: everything. Otherwise only the cursor, when OldWavePos is a column
// that was drawn; else everything as well. Returns the cursor's x, the
// caller's new OldWavePos (-1 when nothing could be drawn).
int PaintWave(QPainter &P, const TWaveView &V, bool Full, int OldWavePos);
