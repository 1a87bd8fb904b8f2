// Planted breach (the doors check must find it): a blocking queued call
// outside core/threadwait.h.
#include <QCoreApplication>

void PlantedBlockingCall() { QMetaObject::invokeMethod(qApp, [] {}, Qt::BlockingQueuedConnection); }
