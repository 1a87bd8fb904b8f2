#pragma once
// What the scheduler dialogs say about an event, in a list row or in speech:
// its days, hours, time, group and actions. Pure apart from the text lookups.

#include "backend/backendintf.h"

#include <QDate>
#include <QDateTime>
#include <QString>

class TSchedEvent;

// What is said of a change of the event Task that did not come out Done:
// refused; no answer (it may have been made: the list is read again); or the
// list's backup failed, so nothing was sent. IsNew: an add, said as such.
QString SchedFailureText(TSchedOutcome Outcome, const QString &Task, bool ListReadAgain, bool IsNew = false);

// The Monday 00:00 of the week that holds the date.
QDate WeekStart(const QDate &D);
QDateTime WeekStart(const QDateTime &DT);

// The 7-character weekday mask (Sunday first) as short day names, Monday first.
QString DaysText(const QString &Mask);
// The 24-character hour mask (hour 0 first) as hours and ranges: "0-5 8 12-23".
QString HoursMaskText(const QString &Mask);
// The time column: the time of day of a fixed event ("-" when none is stored,
// also for a value that holds only a date), or the hourly grid.
QString TimeText(const TSchedEvent *Ev);

// An action line with the login of every web address ("user:pass@") hidden.
QString HideUrlLogin(const QString &Line);
// An action line as a list shows and speaks it: logins hidden, and the query
// of a web address (from the first "?") replaced by "Sched-Action-Hidden".
QString HideUrlQuery(const QString &Line);

// The group name without its bracketed colour tag, and the tag's colour.
QString GroupDisplayName(const TSchedEvent *Ev);
QString GroupSpeech(const TSchedEvent *Ev);
// The first action (hidden as above), and how many follow.
QString ActionText(const TSchedEvent *Ev);
