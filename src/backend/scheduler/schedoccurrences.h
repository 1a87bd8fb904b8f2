#pragma once
// When scheduler events run within a time window, by their own rules.
// All times are local wall-clock times, as the playout system's scheduler
// counts them: a daily 10:00 event stays at 10:00 across a clock change.

#include <QDateTime>
#include <QList>
#include <QTime>
#include <memory>

class TSchedEvent;
class TSchedEvents;

struct TSchedOccurrence {
    QDateTime Start;            // local time, with the UTC offset in force then
    TSchedEvent *Ev = nullptr;  // not owned: the events outlive the occurrences
    bool IsRepeat = false;      // second and later run of a repeat
    quint8 Kind = 0;            // OccurrenceKind of Ev
    qint64 WallKey = 0;         // the wall-clock start in ms (exact sort key)
};
using TSchedOccurrences = QList<TSchedOccurrence>;

// 1: runs above the playlist; 2: its first action is a file path; 0 otherwise.
quint8 OccurrenceKind(const TSchedEvent *Ev);
bool EventRunsOnDay(const TSchedEvent *Ev, const QDate &Day);
void EventTimesOfDay(const TSchedEvent *Ev, QList<QTime> *Times);
// Appends the occurrences within [From, To], at most MaxCount; returns how many.
int ExpandEvent(TSchedEvent *Ev, const QDateTime &From, const QDateTime &To, TSchedOccurrences *List,
                int MaxCount);
// At most 500 per event; the whole List is sorted afterwards.
int ExpandEvents(const QList<TSchedEvent *> *Events, const QDateTime &From, const QDateTime &To,
                 TSchedOccurrences *List);
int ExpandEvents(const TSchedEvents *Events, const QDateTime &From, const QDateTime &To, TSchedOccurrences *List);
// Expands one event after another with one cache of the local clock's UTC
// offsets (asking the zone database is the costly part), for callers that
// handle each event's starts in turn.
class TSchedLocalTimes;
class TSchedExpander {
public:
    TSchedExpander();
    ~TSchedExpander();
    // As ExpandEvent.
    int Expand(TSchedEvent *Ev, const QDateTime &From, const QDateTime &To, TSchedOccurrences *List, int MaxCount);

private:
    std::unique_ptr<TSchedLocalTimes> FLocal;
};

// Start, then kind, then task name ignoring case.
void SortOccurrences(TSchedOccurrences *List);
