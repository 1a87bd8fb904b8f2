#pragma once
// Running processes by executable path, read from /proc.

#include <QStringList>

namespace Processes {
// Full executable path of every process whose /proc/<pid>/exe can be read.
QStringList List();
// Terminates the process with SIGTERM; false when it could not be signalled.
bool Terminate(qint64 Pid);
// A process of that id exists (ours or another user's).
bool Running(qint64 Pid);
struct Proc { qint64 Pid; QString Exe; };
QList<Proc> ListWithPids();
}
