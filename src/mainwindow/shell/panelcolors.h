#pragma once
// The main window's panel colours in both styles.

struct TPanelColor {
    const char *Name;
    const char *Light;
    const char *Dark;
};
// The main window's colour table; names are VCL colour names or #RRGGBB.
const TPanelColor *PanelColors(int *Count);
