/*
 * Works out what the pad window shows or stores from plain values, without touching a widget or
 * keeping state between calls. Pad states become texts, symbols and times, where the running
 * states decide how a time is rounded. A window placement travels as text from FormatPlacement to
 * ReadPlacement and is then fitted to a work area; an empty result at any of these steps means
 * there is no usable placement.
 */
#include "pads/ui/padformrules.h"

#include "pads/padstore.h"
#include "pads/padtexts.h"

#include <algorithm>
#include <cmath>

// Paused states count as running, so PadTimeText rounds them like playing ones and the shown time
// does not jump on pausing.
bool IsRunningState(TLpPadState AState)
{
    return AState == psPlaying || AState == psPaused || AState == psPreviewPlaying || AState == psPausedLocked;
}

QString PadStateText(TLpPadState AState)
{
    switch (AState) {
    case psReady:
        return LpText(QStringLiteral("ready"));
    case psPlaying:
        return LpText(QStringLiteral("playing"));
    case psPaused:
        return LpText(QStringLiteral("paused"));
    case psLocked:
        return LpText(QStringLiteral("locked"));
    case psDefect:
        return LpText(QStringLiteral("missing"));
    case psPreviewPlaying:
        return LpText(QStringLiteral("previewplaying"));
    case psPausedLocked:
        return LpText(QStringLiteral("paused")) + QStringLiteral(", ") + LpText(QStringLiteral("locked"));
    default:
        return LpText(QStringLiteral("free"));
    }
}

QString PadStateSymbol(TLpPadState AState)
{
    switch (AState) {
    case psPlaying:
        return QStringLiteral(">");
    case psPaused:
        return QStringLiteral("||");
    case psLocked:
        return QStringLiteral("x");
    case psDefect:
        return QStringLiteral("!");
    case psPreviewPlaying:
        return QStringLiteral("V>");
    case psPausedLocked:
        return QStringLiteral("|| x");
    // Ready and free pads have no symbol.
    default:
        return QString();
    }
}

QString PadTimeText(TLpPadState AState, bool AHasTime, double ASeconds, bool AInfinite)
{
    if (AState == psDefect || !AHasTime)
        return QString();
    if (AInfinite)
        return QString(QChar(0x221E));
    // A running pad counts down: it shows 1:00 until less than a minute is
    // left. The millisecond keeps a value that lands just past a whole second
    // from showing the next one up.
    const double Whole = IsRunningState(AState) ? std::ceil(ASeconds - 0.001) : std::nearbyint(ASeconds);
    // With 59.2 seconds a running pad rounds up to 60 and shows 1:00, an idle one shows 0:59. At
    // 60.0004 the running pad still shows 1:00, not 1:01. Negative times are raised to zero.
    const long long S = std::max(0LL, static_cast<long long>(Whole));
    if (S < 3600)
        return QString::asprintf("%lld:%.2lld", S / 60, S % 60);
    // 3725 seconds give 1:02:05.
    return QString::asprintf("%lld:%.2lld:%.2lld", S / 3600, (S / 60) % 60, S % 60);
}

QString WrapName(const QString &AName, int ANameMax)
{
    QString Line1, Line2;
    for (const QString &Word : AName.split(QLatin1Char(' '))) {
        const int Need = Line1.size() + Word.size() + (Line1.isEmpty() ? 0 : 1);
        // Once the second line has begun, all further words go there, even short ones that would
        // fit the first, or the word order would break. With a limit of 8, "Big Red Intro" gives
        // "Big Red" and "Intro".
        if (Line2.isEmpty() && Need <= ANameMax) {
            Line1 = Line1.isEmpty() ? Word : Line1 + QLatin1Char(' ') + Word;
        } else {
            Line2 = Line2.isEmpty() ? Word : Line2 + QLatin1Char(' ') + Word;
        }
    }
    // The first line stays empty when the first word alone is too long; then the name is cut by
    // length, so "Jingles" with a limit of 4 gives "Jing" and "les".
    if (Line1.isEmpty()) {
        Line1 = AName.left(ANameMax);
        Line2 = AName.mid(ANameMax, ANameMax);
    }
    Line2 = Line2.left(ANameMax);
    return Line2.isEmpty() ? Line1 : Line1 + QStringLiteral("\r\n") + Line2;
}

QColor LpColorToColor(const TLpColor &AColor, bool ADimmed)
{
    auto Channel = [ADimmed](uint8_t C) {
        // Values are doubled up to 127, which gives 254; from 128 on they are held at 255. Dimming
        // takes a quarter afterwards: 64 becomes 128, then 32.
        const int V = C >= 128 ? 255 : 2 * C;
        return ADimmed ? V / 4 : V;
    };
    return QColor(Channel(AColor.R), Channel(AColor.G), Channel(AColor.B));
}

QColor CellTextColor(const QColor &AFill)
{
    // Green weighs most and blue least, roughly as the eye sees brightness: pure green gives 153
    // and black text, pure red gives 76 and white text.
    const int Light = (3 * AFill.red() + 6 * AFill.green() + AFill.blue()) / 10;
    return Light > 110 ? QColor(Qt::black) : QColor(Qt::white);
}

QList<int> ListCells(const TPadPage *APage, bool AEditMode, bool AOccupiedFirst)
{
    QList<int> Cells;
    if (!APage)
        return Cells;
    for (int Pass = 1; Pass <= 2; ++Pass)
        for (int Row = 1; Row <= 8; ++Row)
            for (int Col = 1; Col <= 8; ++Col) {
                TPadDef Def;
                const bool Used = APage->Find(Row, Col, Def);
                if (!Used && !AEditMode)
                    continue;
                // With occupied cells first, pass 1 takes the used cells and pass 2 the free ones;
                // otherwise pass 1 takes both and pass 2 adds nothing. Row 3, column 5 is listed
                // as 35.
                const bool Add = AOccupiedFirst ? (Pass == 1) == Used : Pass == 1;
                if (Add)
                    Cells.append(Row * 10 + Col);
            }
    return Cells;
}

bool PadDragStarts(const QPoint &ADown, const QPoint &ANow)
{
    // A move of 6 pixels on either axis is still a click, 7 starts a drag.
    return std::abs(ANow.x() - ADown.x()) > 6 || std::abs(ANow.y() - ADown.y()) > 6;
}

QString FormatPlacement(const QRect &ANormal, bool AMaximized)
{
    // ReadPlacement refuses the empty text too, as it has fewer than five parts.
    if (ANormal.width() < 300 || ANormal.height() < 300)
        return QString();
    return QString::asprintf("%d,%d,%d,%d,%d", ANormal.x(), ANormal.y(), ANormal.width(), ANormal.height(),
                             AMaximized ? 1 : 0);
}

std::optional<TPlacement> ReadPlacement(const QString &AText)
{
    const QStringList Parts = AText.split(QLatin1Char(','));
    if (Parts.size() < 5)
        return std::nullopt;
    int V[5];
    for (int I = 0; I < 5; ++I) {
        bool Ok = false;
        // Spaces around a number are accepted, but one part that is no number rejects the whole
        // text; parts after the fifth are ignored.
        V[I] = Parts[I].trimmed().toInt(&Ok);
        if (!Ok)
            return std::nullopt;
    }
    if (V[2] < 300 || V[3] < 300)
        return std::nullopt;
    return TPlacement{QRect(V[0], V[1], V[2], V[3]), V[4] != 0};
}

std::optional<TPlacement> FitPlacement(const TPlacement &APlace, const QRect &AWorkArea)
{
    const QRect Overlap = APlace.Bounds.intersected(AWorkArea);
    // At least 120 by 40 pixels must lie within the work area, otherwise the placement is dropped
    // rather than moved.
    if (Overlap.width() < 120 || Overlap.height() < 40)
        return std::nullopt;
    const int W = std::min(APlace.Bounds.width(), AWorkArea.width());
    const int H = std::min(APlace.Bounds.height(), AWorkArea.height());
    // QRect::right() is x + width - 1, so the edges are added up here. In an area 1920 wide, a
    // window 800 wide at x 1700 overlaps by 220 and moves to 1120.
    const int AreaRight = AWorkArea.x() + AWorkArea.width(), AreaBottom = AWorkArea.y() + AWorkArea.height();
    const int L = std::max(AWorkArea.x(), std::min(APlace.Bounds.x(), AreaRight - W));
    const int T = std::max(AWorkArea.y(), std::min(APlace.Bounds.y(), AreaBottom - H));
    return TPlacement{QRect(L, T, W, H), APlace.Maximized};
}

TPadMoveKind PadMoveKind(bool ASourceUsed, bool ATargetUsed, bool ASameCell)
{
    // An empty source has nothing to move, whatever the target holds.
    if (ASameCell || !ASourceUsed)
        return TPadMoveKind::None;
    return ATargetUsed ? TPadMoveKind::Swap : TPadMoveKind::Move;
}
