/*
 * Remembers a window on construction; the destructor activates it again only if it still exists
 * and is visible.
 */
#include "activewindowkeeper.h"

#include <QApplication>

TActiveWindowKeeper::TActiveWindowKeeper()
    : FWas(QApplication::activeWindow() ? QApplication::activeWindow() : QApplication::activeModalWidget()) {}

TActiveWindowKeeper::~TActiveWindowKeeper() {
    if (FWas && FWas->isVisible() && !QApplication::activeWindow())
        FWas->activateWindow();
}
