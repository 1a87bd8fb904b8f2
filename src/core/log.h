#pragma once
// The program's one text log next to the executable ("<exe>.log").

#include <QString>
#include <atomic>

// Whether INFO lines are written; set once at start from [Init] "LogVerbose".
extern std::atomic<bool> LogVerbose;

// Appends one line: time, level, Unit.Routine: Message[ | Detail]. Never throws.
void WriteLog(bool IsInfo, const QString &Unit, const QString &Routine, const QString &Message,
              const QString &Detail = QString());

QString LogFileName();
// Tests (and the program at start) may point the log elsewhere.
void SetLogFileName(const QString &FileName);
// The text of one line without time stamp and line end (for tests).
QString FormatLogLine(bool IsInfo, const QString &Unit, const QString &Routine, const QString &Message,
                      const QString &Detail);
