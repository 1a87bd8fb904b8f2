#pragma once
// Columns of a report list laid out for the room its viewport has: fixed
// columns as wide as their widest text (header or row, at least their
// minimum), the shared columns split what is left by their weights, the
// first shared column taking what the rounding leaves. Laid out again when
// the viewport has its new size (after the list was resized, a scroll bar
// came or went) and when rows change, so that the columns fill the
// viewport exactly and none lies behind a scroll bar while there is room.

#include <QList>

class QTreeWidget;

struct TColumnFit {
    int MinWidth = 0;
    int Weight = 0; // 0: a fixed column that fits its texts
};

// One entry per column; a new plan replaces the list's old one.
void FitColumnsToView(QTreeWidget *List, const QList<TColumnFit> &Plan);
// Lays the columns out now (the list's plan; nothing without one).
void RefitColumns(QTreeWidget *List);
// The width a fixed column needs for its header and row texts.
int FittedColumnWidth(const QTreeWidget *List, int Column);
