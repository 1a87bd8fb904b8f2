#pragma once
// The command line: "UPDATED" (any case) after a self-update; nothing else
// is read here (the trace switches belong to the playout client).

#include <QStringList>

// True when one of the parameters (not the program name) is "UPDATED" in any case.
bool IsUpdatedStart(const QStringList &Arguments);
