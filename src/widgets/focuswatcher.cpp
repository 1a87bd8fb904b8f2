/*
 * Remembers one control until its destroyed signal or Unwatch; Watch drops the previous connection
 * first.
 */
#include "focuswatcher.h"

void TFocusWatcher::Watch(QWidget *Control) {
    Unwatch();
    FControl = Control;
    if (Control)
        FConn = connect(Control, &QObject::destroyed, this, &TFocusWatcher::ControlDestroyed, Qt::DirectConnection);
}

void TFocusWatcher::Unwatch() {
    if (FConn)
        disconnect(FConn);
    FConn = {};
    FControl.clear();
}

void TFocusWatcher::ControlDestroyed(QObject *) {
    FConn = {};
    FControl.clear();
}

TFocusWatcher &FocusWatcherInstance() {
    // Allocated and not deleted, so no static destructor ends it at exit.
    static TFocusWatcher *w = new TFocusWatcher();
    return *w;
}
