// Planted breach (the doors check must find it): a sleep outside
// core/threadwait.h, written with a blank.
#include <QThread>

void PlantedSleep() { QThread::msleep (5); }
