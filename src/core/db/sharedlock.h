#pragma once
// The one lock of the shared module: guards the host failure memory and the
// process-wide switch of the database client library.

#include <QMutex>

QMutex &SharedLock();
