#pragma once
// Request trace for diagnosis: switched on by "tracebackend" or "tracedump"
// on the command line; "tracedump" also keeps every answer in a file.

#include <QString>

bool TraceEnabled();
bool TraceDumpEnabled();
// Writes one trace line (and a dump file) when tracing is on. MaskedUrl is
// written to the trace; Url (unmasked) only names the dump file. Never fails.
void TraceRequest(const QString &Kind, bool Local, const QString &MaskedUrl, const QString &Answer,
                  const QString &Url = QString());
// The dump file's short name for a request URL ("getplaylist2", "schedule-list", "play", "req").
QString TraceShortName(const QString &Url);
// The trace file: the executable's path with its extension replaced by ".trace.log".
QString TraceFileName();
QString TraceDumpDir();

// Tests set the switches instead of passing command-line arguments, and
// restart the dump numbering.
void SetTraceSwitchesForTests(bool Trace, bool Dump);
void ResetTraceForTests();
