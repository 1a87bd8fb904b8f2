#pragma once
// The scheduler's date texts ("yyyy-mm-dd hh:nn:ss", local wall-clock time).

#include <QDateTime>
#include <QString>

// False (DT invalid) for a text that is too short, out of range or names no
// real date or time; the last case is logged.
bool SchedStrToDateTime(const QString &S, QDateTime &DT);
// The same as a date and a wall-clock time, without a time zone lookup.
bool SchedStrToDateAndTime(const QString &S, QDate &D, QTime &T);
// 1 = Sunday ... 7 = Saturday.
int SchedDayOfWeek(const QDate &D);
inline int SchedDayOfWeek(const QDateTime &DT) { return SchedDayOfWeek(DT.date()); }
