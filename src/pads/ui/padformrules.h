#pragma once
// What the pad window shows and decides without any widget: state and time
// texts, the two name lines of a cell, colours, the list's order, the drag
// threshold and the window's placement text. A test calls them directly.

#include "pads/padtypes.h"

#include <QColor>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <optional>

class TPadPage;

// psPlaying, psPaused, psPreviewPlaying and psPausedLocked.
bool IsRunningState(TLpPadState AState);
// "ready", "playing", ... through LpText; "free" for psEmpty and anything unknown.
QString PadStateText(TLpPadState AState);
// The symbol in a cell's corner (">", "||", "x", "!", "V>", "|| x"), else empty.
QString PadStateSymbol(TLpPadState AState);

// The time a cell shows. AHasTime false (the player knows no time) or
// psDefect: empty; AInfinite: the infinity sign. Running pads round their
// remaining time up (after taking off a millisecond), idle pads round their
// length to the nearest second (ties to even).
QString PadTimeText(TLpPadState AState, bool AHasTime, double ASeconds, bool AInfinite);

// A pad's name as at most two lines of ANameMax characters, joined by CR LF.
QString WrapName(const QString &AName, int ANameMax);

// A 7-bit lamp colour on the screen: each channel doubled (255 from 128 up),
// a quarter of it when dimmed (a locked pad).
QColor LpColorToColor(const TLpColor &AColor, bool ADimmed);
// Black on light fills, white on dark ones.
QColor CellTextColor(const QColor &AFill);

// The cells of the list view as row * 10 + column, in the order they are
// listed: in edit mode free cells too; with AOccupiedFirst the pads before
// the free cells.
QList<int> ListCells(const TPadPage *APage, bool AEditMode, bool AOccupiedFirst);

// A pad drag starts once the pointer is more than 6 px away from where the
// button went down, horizontally or vertically.
bool PadDragStarts(const QPoint &ADown, const QPoint &ANow);

// The window's place: left, top, width, height of the normal rectangle and
// whether it is maximised, as "%d,%d,%d,%d,%d". Empty when the rectangle is
// smaller than 300 in either direction.
QString FormatPlacement(const QRect &ANormal, bool AMaximized);
struct TPlacement {
    QRect Bounds;
    bool Maximized = false;
};
// The place a placement text asks for: at least five parts, the first five
// integers, width and height at least 300; nothing otherwise.
std::optional<TPlacement> ReadPlacement(const QString &AText);
// The place fitted into AWorkArea (the work area of the monitor nearest to
// it): shrunk to it and moved inside it; nothing when it overlaps the work
// area by less than 120 x 40.
std::optional<TPlacement> FitPlacement(const TPlacement &APlace, const QRect &AWorkArea);

// What MovePad does with two cells.
enum class TPadMoveKind { None, Move, Swap };
// ASourceUsed / ATargetUsed: whether the cells hold pads; ASameCell: source
// and target are one cell of one page.
TPadMoveKind PadMoveKind(bool ASourceUsed, bool ATargetUsed, bool ASameCell);
