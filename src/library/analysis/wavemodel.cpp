/*
 * Keeps the columns, the loudness and the last cursor position in step with the analysis, the
 * drawing area and the gain. The setters store their input and derive the rest at once, so Paint
 * only copies the state into a view and keeps the cursor position it gets back for the next call.
 */
#include "wavemodel.h"

#include "gainmath.h"
#include "wavepaint.h"

TWaveModel::TWaveModel() : FLufs(LufsNotMeasured) { Clear(); }

void TWaveModel::SetAnalysis(const TWaveAnalysis &A)
{
    FAnalysis = A;
    FLufs = TagsLufsOf(FAnalysis, FGain);
    Rebuild();
}

void TWaveModel::Clear()
{
    FAnalysis = TWaveAnalysis();
    FLufs = LufsNotMeasured;
    FColumns = TWaveColumns(1, TWaveForm{FArea.Centre(), FArea.H - FArea.Centre()});
    FOldWavePos = -1;
}

void TWaveModel::SetArea(int BoxWidth, int BoxHeight, int FrameX, int FrameY)
{
    const TWaveArea A = WaveArea(BoxWidth, BoxHeight, FrameX, FrameY);
    if (A.W == FArea.W && A.H == FArea.H)
        return;
    FArea = A;
    if (FAnalysis.Ok)
        Rebuild();
    else
        FColumns = TWaveColumns(1, TWaveForm{FArea.Centre(), FArea.H - FArea.Centre()});
}

void TWaveModel::SetGain(double GainDb)
{
    FGain = GainDb;
    FLufs = TagsLufsOf(FAnalysis, FGain);
    if (FAnalysis.Ok)
        Rebuild();
}

void TWaveModel::Rebuild()
{
    FColumns = WaveColumns(FAnalysis, FArea, FGain);
    // The old cursor belongs to columns that are gone; -1 makes the next Paint draw everything.
    FOldWavePos = -1;
}

void TWaveModel::Paint(QPainter &P, bool Full, int64_t PlayPos, int64_t Length, const QList<int64_t> &Cues, bool Dark)
{
    TWaveView V;
    V.Area = FArea;
    V.Columns = FColumns;
    V.Length = Length;
    V.PlayPos = PlayPos;
    V.Cues = Cues;
    V.Dark = Dark;
    FOldWavePos = PaintWave(P, V, Full, FOldWavePos);
}
