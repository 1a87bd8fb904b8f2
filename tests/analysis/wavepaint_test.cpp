// The waveform drawn into an image: colours of both styles, the columns,
// the centre line, a cue at the very end, the cursor, and the cursor-only
// repaint that restores what the old cursor covered.
#include "library/analysis/wavepaint.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {
TWaveView View(bool Dark)
{
    TWaveView V;
    V.Area = TWaveArea{100, 40};
    V.Columns.resize(100);
    for (int x = 0; x < 100; ++x)
        V.Columns[x] = TWaveForm{10, 30};
    V.Length = 1000;
    V.PlayPos = 500;
    V.Cues = {250, -1, 1000};
    V.Dark = Dark;
    return V;
}

QImage Canvas(int W = 103, int H = 43)
{
    QImage I(W, H, QImage::Format_RGB32);
    I.fill(Qt::magenta);
    return I;
}
} // namespace

TEST(WavePaint, FullPaintInBothStyles) {
    for (bool Dark : {false, true}) {
        const TWaveColours C = WaveColours(Dark);
        QImage I = Canvas();
        int Cursor = -1;
        {
            QPainter P(&I);
            Cursor = PaintWave(P, View(Dark), true, -1);
        }
        EXPECT_EQ(Cursor, 50);
        EXPECT_EQ(I.pixelColor(5, 2), C.Background) << Dark;   // above the column's line
        EXPECT_EQ(I.pixelColor(5, 15), C.Wave) << Dark;
        EXPECT_EQ(I.pixelColor(5, 20), C.Centre) << Dark;      // the centre line crosses the columns
        EXPECT_EQ(I.pixelColor(25, 35), C.Cue) << Dark;        // cue 1 at a quarter
        EXPECT_EQ(I.pixelColor(100, 35), C.Cue) << Dark;       // cue 3 at the very end stands on W
        EXPECT_EQ(I.pixelColor(50, 35), C.Cursor) << Dark;
        EXPECT_EQ(I.pixelColor(102, 20), QColor(Qt::magenta)); // beyond the area nothing is drawn
    }
    EXPECT_TRUE(WaveStyleIsDark(QStringLiteral("Windows10 Dark")));
    EXPECT_FALSE(WaveStyleIsDark(QStringLiteral("Windows10")));
    EXPECT_EQ(WaveColours(false).Background, QColor(0xF0, 0xF0, 0xF0));
    EXPECT_EQ(WaveColours(true).Wave, QColor(Qt::cyan));
}

TEST(WavePaint, CursorOnlyRepaintRestoresTheOldColumn) {
    TWaveView V = View(false);
    const TWaveColours C = WaveColours(false);
    QImage I = Canvas();
    QPainter P(&I);
    int Old = PaintWave(P, V, true, -1);
    ASSERT_EQ(Old, 50);
    V.PlayPos = 700;
    Old = PaintWave(P, V, false, Old);
    P.end();
    EXPECT_EQ(Old, 70);
    EXPECT_EQ(I.pixelColor(50, 2), C.Background);
    EXPECT_EQ(I.pixelColor(50, 15), C.Wave);
    EXPECT_EQ(I.pixelColor(50, 20), C.Centre);
    EXPECT_EQ(I.pixelColor(70, 2), C.Cursor);
}

TEST(WavePaint, NothingToDrawIsNoFault) {
    TWaveView V = View(false);
    // An empty stream: the cursor at 0, no marker.
    V.Length = 0;
    QImage I = Canvas();
    {
        QPainter P(&I);
        EXPECT_EQ(PaintWave(P, V, true, -1), 0);
    }
    EXPECT_EQ(I.pixelColor(25, 35), WaveColours(false).Background);
    // A paint box no wider than its frame.
    V.Area = TWaveArea{0, 40};
    QImage J = Canvas();
    {
        QPainter P(&J);
        EXPECT_EQ(PaintWave(P, V, true, -1), -1);
        EXPECT_EQ(PaintWave(P, V, false, 5), -1);
    }
    EXPECT_EQ(J.pixelColor(0, 0), QColor(Qt::magenta));
    // Fewer columns than the width (a build for an older width), and an old
    // cursor beyond them: everything is drawn again.
    V = View(false);
    V.Columns.resize(10);
    QImage K = Canvas();
    {
        QPainter P(&K);
        EXPECT_EQ(PaintWave(P, V, false, 60), 50);
    }
    EXPECT_EQ(K.pixelColor(60, 15), WaveColours(false).Background);
}

#include "library/analysis/gainmath.h"
#include "library/analysis/wavemodel.h"

// The panel's waveform state: resizes and gain changes make new columns from
// the same peaks; no stream is one centre column without loudness.
TEST(WaveModel, ResizeGainAndNoStream) {
    TWaveAnalysis A;
    A.Ok = true;
    A.Rate = 44100;
    A.Channels = 1;
    A.Frames = 64 * 1000;
    A.PeakL.assign(1000, 0.25f);
    A.Measured = true;
    A.Loudness = -18.5;
    TWaveModel M;
    M.SetArea(503, 103, 3, 3);
    EXPECT_EQ(M.Columns().size(), 1);
    EXPECT_EQ(M.TagsLufs(), LufsNotMeasured);
    M.SetAnalysis(A);
    ASSERT_EQ(M.Columns().size(), 500);
    EXPECT_EQ(M.Columns()[0], (TWaveForm{37, 63}));
    EXPECT_DOUBLE_EQ(M.TagsLufs(), -18.5);
    M.SetGain(6.0);
    EXPECT_EQ(M.Columns()[0], (TWaveForm{25, 75}));
    EXPECT_NEAR(M.TagsLufs(), -12.5, 1e-9);
    M.SetArea(1003, 103, 3, 3);
    ASSERT_EQ(M.Columns().size(), 1000);
    EXPECT_EQ(M.ClickPos(500, 64000), 32000);
    // Narrower than its frame: nothing to draw, clicks land on 0.
    M.SetArea(2, 103, 3, 3);
    EXPECT_TRUE(M.Columns().isEmpty());
    EXPECT_EQ(M.ClickPos(1, 64000), 0);
    QImage I = Canvas();
    {
        QPainter P(&I);
        M.Paint(P, true, 100, 64000, {}, false);
    }
    EXPECT_EQ(M.OldWavePos(), -1);
    M.Clear();
    EXPECT_EQ(M.Columns().size(), 1);
    EXPECT_EQ(M.TagsLufs(), LufsNotMeasured);
    EXPECT_FALSE(M.HasAnalysis());
    // A cursor-only repaint right after new columns draws everything.
    M.SetArea(103, 43, 3, 3);
    M.SetAnalysis(A);
    QImage J = Canvas();
    {
        QPainter P(&J);
        M.Paint(P, false, 32000, 64000, {}, false);
    }
    EXPECT_EQ(M.OldWavePos(), 50);
    EXPECT_EQ(J.pixelColor(10, 2), WaveColours(false).Background);
}
