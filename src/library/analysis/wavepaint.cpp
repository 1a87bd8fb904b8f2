/*
 * Paints a waveform view in one of two ways: everything anew, or just the strip under the old
 * cursor repaired. Both ways then draw the cue markers and the new cursor on top. The caller
 * passes the returned x back in as OldWavePos, which is how the next call knows what to erase.
 */
#include "wavepaint.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

bool WaveStyleIsDark(const QString &StyleName) { return StyleName == QLatin1String("Windows10 Dark"); }

TWaveColours WaveColours(bool Dark)
{
    TWaveColours C;
    C.Background = Dark ? QColor(0x0A, 0x0A, 0x0A) : QColor(0xF0, 0xF0, 0xF0);
    C.Wave = Dark ? QColor(0x00, 0xFF, 0xFF) : QColor(0x00, 0x80, 0x80);
    C.Centre = QColor(0x00, 0x80, 0x00);
    C.Cue = QColor(0x00, 0x00, 0xFF);
    C.Cursor = Dark ? QColor(0xFF, 0xFF, 0x00) : QColor(0x00, 0x00, 0x00);
    return C;
}

namespace {
void Column(QPainter &P, const TWaveView &V, int X)
{
    const TWaveForm &C = V.Columns.at(X);
    P.drawLine(X, C.Top, X, C.Bot);
}
} // namespace

int PaintWave(QPainter &P, const TWaveView &V, bool Full, int OldWavePos)
{
    const int W = V.Area.W, H = V.Area.H;
    if (V.Area.Empty())
        return -1;
    const TWaveColours Col = WaveColours(V.Dark);
    const int Centre = V.Area.Centre();
    const int Drawn = std::min<int>(W, int(V.Columns.size()));
    P.save();
    P.setRenderHint(QPainter::Antialiasing, false);
    const bool CursorOnly = !Full && OldWavePos >= 0 && OldWavePos <= W && OldWavePos < V.Columns.size();
    if (CursorOnly) {
        P.setPen(Col.Background);
        P.drawLine(OldWavePos, 0, OldWavePos, H);
        P.setPen(Col.Wave);
        Column(P, V, OldWavePos);
        P.setPen(Col.Centre);
        P.drawLine(std::max(OldWavePos - 1, 0), Centre, OldWavePos + 1, Centre);
    } else {
        // One pixel wider than the area, because a cue at the very end stands at x = W: with W 800
        // its marker is at 800.
        P.fillRect(0, 0, W + 1, H, Col.Background);
        P.setPen(Col.Wave);
        for (int x = 0; x < Drawn; ++x)
            Column(P, V, x);
        P.setPen(Col.Centre);
        P.drawLine(0, Centre, W - 1, Centre);
    }
    // Drawn in both ways, since erasing the old cursor may have cut through a marker or its
    // number.
    P.setPen(Col.Cue);
    const QFontMetrics Fm(P.font());
    for (int i = 0; i < V.Cues.size(); ++i) {
        const int64_t Pos = V.Cues.at(i);
        if (Pos < 0 || V.Length < 1)
            continue;
        const int x = WaveMarkX(Pos, V.Length, W);
        P.drawLine(x, 0, x, H);
        // The number is the place in the list, so an unset cue leaves a gap: -1, 500 shows only
        // "2".
        P.drawText(WaveMarkLabelX(x, W), Fm.ascent(), QString::number(i + 1));
    }
    const int x = WaveCursorX(V.PlayPos, V.Length, W);
    P.setPen(Col.Cursor);
    P.drawLine(x, 0, x, H);
    P.restore();
    return x;
}
