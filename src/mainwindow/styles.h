#pragma once
// The two window styles: "Windows10 Dark" and "Windows10", both Fusion with
// a palette of their own.

#include <QColor>
#include <QString>

bool IsDarkStyle(const QString &StyleName);
// Applies the style to the whole application. False for an unknown name.
bool ApplyAppStyle(const QString &StyleName);

struct TPanelColor {
    const char *Name;
    const char *Light;
    const char *Dark;
};
// The main window's colour table; names are VCL colour names or #RRGGBB.
const TPanelColor *PanelColors(int *Count);
QColor ColorFromName(const QString &Name);
