#include "status.h"

#include <QMutex>
#include <QMutexLocker>

namespace {
QMutex gLock;
QString gPanel;
}

void StatusMsg(const QString &Text, bool Append, bool) {
    QMutexLocker l(&gLock);
    gPanel = (Append && !gPanel.isEmpty()) ? gPanel + QStringLiteral(" | ") + Text : Text;
}
void StatusNew(const QString &Text) { StatusMsg(Text, false, false); }
void StatusAdd(const QString &Text, bool Append) { StatusMsg(Text, Append, false); }
void StatusSpeakAlways(const QString &Text, bool Append, bool ShowBox) { StatusMsg(Text, Append, ShowBox); }
QString OALKey(const QString &Key) { return Key; }
QString StatusPanelText() {
    QMutexLocker l(&gLock);
    return gPanel;
}
