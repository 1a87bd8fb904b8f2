#pragma once
// Where the main window goes: its stored place checked against the screens,
// and a window fitted to a screen, as plain geometry.

#include <QList>
#include <QMargins>
#include <QRect>
#include <QSize>

// Client (the window's own area) made to fit Avail together with its Frame:
// never wider or higher than Avail (nor below MinSize), and moved onto Avail
// in a direction where it had to shrink.
QRect FitWindowToScreen(const QRect &Client, const QMargins &Frame, const QRect &Avail, const QSize &MinSize);

// [Start] "Left", "Top", "Width", "Height", "Maximized" as read.
struct TStoredPlace {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    bool Maximized = false;
};

// Where the window goes. Keep: the stored place is on no screen (a monitor
// was removed), so the window stays where it was designed to be.
struct TPlacePlan {
    bool Keep = false;
    QRect Place;           // frame position and own size
    bool Maximize = false; // maximise at Place's position, size not applied
};

// The stored place checked against the whole virtual desktop (every screen,
// so monitors left of or above the primary give negative coordinates).
// Current: the window's frame position and own size now. A left edge that
// puts the window past the desktop, or a place that shows no grip of the
// window on any screen, keeps the current place; a top or size that does
// not fit is left as it is. The checks use the size the window will have
// there (the stored one where it fits), so a place that fits is never
// refused for the designed size.
TPlacePlan PlanWindowPlace(const TStoredPlace &Stored, const QRect &Current, const QList<QRect> &Screens);

// The geometry of every screen of the desktop.
QList<QRect> DesktopScreens();
