#include "sharedlock.h"

QMutex &SharedLock() {
    // Function-static: usable from any thread, also during start and shutdown.
    static QMutex lock;
    return lock;
}
