#pragma once
// The two window styles: "Windows10 Dark" and "Windows10", both Fusion with
// a palette of their own.

#include <QColor>
#include <QString>

bool IsDarkStyle(const QString &StyleName);
// Applies the style to the whole application. False for an unknown name.
bool ApplyAppStyle(const QString &StyleName);
// VCL colour names (clWindow, clBlack, ...) or #RRGGBB; invalid otherwise.
QColor ColorFromName(const QString &Name);
