/*
 * Keeps the light and dark colour of each listed panel in one constant table and lends it out. The
 * pointer refers to static storage, so callers must not free it.
 */
#include "panelcolors.h"

namespace {
const TPanelColor kColors[] = {
    {"PnlTopClock", "#696969", "#202020"},
    {"PnlTopPrev", "#DEB887", "#8B4513"},
    {"PnlTopCurr", "#98FB98", "#006400"},
    {"LblTopCurr", "#98FB98", "#006400"},
    {"PnlPlay", "#98FB98", "#006400"},
    {"PnlSong", "#98FB98", "#006400"},
    {"PnlTopNext", "#FFF8DC", "#B8860B"},
    {"PnlFTP", "#B0E0E6", "#00008B"},
    {"PnlPreset", "#EEE8AA", "#504020"},
    {"PnlOnAir", "#F08080", "clMaroon"},
    {"PnlVT", "#40E0D0", "#2F4F4F"},
    {"PnlJingle", "#DDA0DD", "#9932CC"},
    {"PnlDrop", "#FFA500", "#504020"},
    {"PnlOpener", "#3CB371", "#556B2F"},
    {"PnlPromo", "#87CEFA", "clNavy"},
    {"PnlCont", "#FFC0CB", "#C71585"},
    {"PnlRec", "clBtnFace", "#502020"},
};
} // namespace

const TPanelColor *PanelColors(int *Count) {
    // Count may be null; the size comes from the array, so an added row is counted by itself.
    if (Count)
        *Count = int(sizeof kColors / sizeof kColors[0]);
    return kColors;
}
