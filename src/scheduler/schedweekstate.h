#pragma once
// The scheduler week view without widgets: one calendar week, Monday to
// Sunday, of one instance (fixed when the view opens): the events' starts,
// their conflict marks, the rows of the full list and of the seven day
// lists, and what is said about them.
//
// Weeks step by calendar days, so a daylight-saving change moves no start
// and no Monday. After a listing that failed nothing of the old week is
// left to be shown under the new week's name.

#include "schedcontext.h"

#include "backend/scheduler/schedevents.h"
#include "backend/scheduler/schedoccurrences.h"
#include "core/windowask.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVector>
#include <array>
#include <functional>
#include <memory>

class TSchedWeekState {
public:
    TSchedWeekState(const TSchedContext &Ctx, bool Local);

    // Monday of the week shown.
    QDate Monday() const { return FMonday; }
    void SetMonday(const QDate &Day);
    void PrevWeek() { SetMonday(FMonday.addDays(-7)); }
    void NextWeek() { SetMonday(FMonday.addDays(7)); }
    void ThisWeek();

    // Lists the events on a worker (the window's thread never waits for the
    // playout system), then expands the week and marks conflicts. Meanwhile
    // Busy() holds and Waiting() says what for; a listing that failed is
    // reported and leaves nothing loaded. Asked while one is on its way,
    // the week moves and that answer is shown for the week then chosen (the
    // listing holds every week). An answer after the state was freed is
    // dropped.
    void LoadWeek();
    bool Busy() const { return FAsk.Busy(); }
    QString Waiting() const { return FAsk.Waiting(); }
    // What the failed listing was said as (empty while none failed).
    QString FailText() const { return FFail; }
    // Called on the window's thread when a listing starts and when its answer was taken.
    std::function<void()> OnChanged;
    bool Loaded() const { return FLoaded; }
    int Generation() const { return FGeneration; }

    // At most this many starts are shown per day (the earliest); a day that
    // has more says so in the loaded message.
    static constexpr int MaxStartsPerDay = 2000;
    // The week's starts from the loaded events, without asking the playout system.
    void Expand();
    // The conflict rule, on the file starts (kind 2) alone: file starts less
    // than 30 s after a cluster's first file start join it; in a cluster of
    // two or more, every one is marked. Other starts are never marked and
    // never begin or end a cluster.
    static QVector<bool> MarkConflicts(const TSchedOccurrences &Occ);
    // Days (0 Monday .. 6 Sunday) that had more starts than are shown.
    QList<int> CappedDays() const { return FCapped; }

    const TSchedOccurrences &Occurrences() const { return FOcc; }
    int Count() const { return int(FOcc.size()); }
    bool Marked(int K) const { return K >= 0 && K < FConflict.size() && FConflict.at(K); }
    int MarkedCount() const;
    // Whole days from Monday to start K (0 to 6 inside the week).
    int DayOf(int K) const;
    const TSchedEvent *EventOf(int K) const { return K >= 0 && K < FOcc.size() ? FOcc.at(K).Ev : nullptr; }

    // The trimmed entry of "Sched-Days-Long" / "Sched-Days-Short" for the
    // date's weekday; empty when the text has too few entries.
    static QString DayName(const QDate &Day, bool Long);
    QString OccurrenceNote(int K) const;
    QString ListDay(int K) const;  // long day name and "dd.MM."
    QString TimeOf(int K) const;   // "hh:mm:ss"
    QString DayRowTask(int K) const;
    QString DayHeading(int Day) const;
    QString DayHint(int Day) const;
    // Empty while no week is loaded.
    QString RangeText() const;
    QString Caption() const;
    QString LoadedMessage() const;
    QString SpeakOccurrence(int K) const;

private:
    struct TAnswer;
    void TakeListing(TAnswer &A);
    void Changed() {
        if (OnChanged)
            OnChanged();
    }

    TSchedContext FCtx;
    bool FLocal;
    QDate FMonday;
    TSchedEvents FEvents;
    TSchedOccurrences FOcc;
    QVector<bool> FConflict;
    QList<int> FCapped;
    bool FLoaded = false;
    int FGeneration = 0;
    QString FFail;
    TWindowAsk FAsk;
};
