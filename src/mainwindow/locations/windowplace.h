#pragma once
// The main window's place as it is stored in [Start]: "Left" and "Top" are
// where the window (its frame) stands, "Width" and "Height" the size of the
// window's own area. Each is counted once, so storing and restoring give the
// same numbers however wide the frame the desktop draws.

#include "mainwindow/locations/rules/placeplan.h"

#include <QRect>

class QWidget;

// The place to store: frame position and own size; the normal place of a
// maximised window.
QRect WindowPlaceToStore(const QWidget &Window);

// Fits a top-level window to the available area of the screen it is on.
void FitWindowToItsScreen(QWidget &Window);
// The same now and, for a window not shown yet, once more when it is shown
// (only then does the desktop say how wide its frame is).
void KeepWindowOnItsScreen(QWidget &Window);
