/*
 * Holds one calendar week of scheduler starts and the texts said about it. LoadWeek empties the
 * old week and has a worker list the events; TakeListing receives the answer on the window's
 * thread, and Expand turns the events into sorted starts in FOcc with conflict marks beside them
 * in FConflict. The text methods then address a start by its index K in FOcc or a day by its
 * offset from FMonday. Changing the Monday alone loads nothing: LoadWeek or Expand has to follow.
 */
#include "schedweekstate.h"

#include "schedworker.h"

#include "schedtexts.h"

#include "backend/bossadapter.h"
#include "backend/scheduler/scheddate.h"
#include "backend/scheduler/schedevent.h"
#include "backend/scheduler/schedstation.h"
#include "core/clock.h"
#include "core/texts/texts.h"

#include <array>

namespace {
constexpr qint64 ClusterMs = 30 * 1000;
}

TSchedWeekState::TSchedWeekState(const TSchedContext &Ctx, bool Local) : FCtx(Ctx), FLocal(Local) { ThisWeek(); }

void TSchedWeekState::SetMonday(const QDate &Day) { FMonday = WeekStart(Day); }

void TSchedWeekState::ThisWeek() { SetMonday(Clock().Now().date()); }

// What the worker brought back.
struct TSchedWeekState::TAnswer {
    bool Ok = false, NoAnswer = false;
    TSchedEvents Events;
};

void TSchedWeekState::LoadWeek() {
    if (Busy()) {
        // The listing on its way is shown for the week chosen now.
        FCtx.SayNew(FAsk.Waiting());
        return;
    }
    // Raised here when the old starts go and again in TakeListing, so a value read while waiting
    // differs from the one after the answer.
    ++FGeneration;
    FOcc.clear();
    FConflict.clear();
    FCapped.clear();
    FLoaded = false;
    FFail.clear();
    const ISchedulerControlPtr sched = FCtx.Sched();
    // Without a scheduler a default answer, whose Ok is false, takes the same path as a failed
    // listing, and no worker is started.
    if (!sched) {
        TAnswer none;
        TakeListing(none);
        Changed();
        return;
    }
    FAsk.Ask<TAnswer>(
        Tr(QStringLiteral("Sched-Wait-List-Msg")),
        [reads = TSchedReads(sched, TSchedStation::Now(TargetOf(FLocal)))](TAnswer &A) {
            // Runs on the worker: it uses the captured reads and the answer, and no member of this
            // state.
            A.Ok = reads.List(&A.Events);
            A.NoAnswer = !A.Ok && BOSS_LastNoAnswer();
        },
        [this](TAnswer &A) {
            TakeListing(A);
            Changed();
        });
    FCtx.Announce(FAsk.Waiting());
    Changed();
}

void TSchedWeekState::TakeListing(TAnswer &A) {
    ++FGeneration;
    if (!A.Ok) {
        FEvents.Clear();
        FFail = Tr(A.NoAnswer ? QStringLiteral("Boss-NoAnswer-Msg") : QStringLiteral("Sched-Load-Err-Msg"));
        FCtx.Report(FFail);
        return;
    }
    // Expand has to follow at once: it rebuilds FOcc, whose entries carry an event pointer, from
    // the list moved in here.
    FEvents = std::move(A.Events);
    FLoaded = true;
    Expand();
    // Which week this is, then what it holds.
    FCtx.Announce(TransLang(QStringLiteral("Sched-Week-Shown-Msg"),
                            {FMonday.weekNumber(), FMonday.toString(QStringLiteral("dd.MM.yyyy")),
                             FMonday.addDays(6).toString(QStringLiteral("dd.MM.yyyy"))}));
    FCtx.Announce(LoadedMessage());
}

void TSchedWeekState::Expand() {
    FOcc.clear();
    FCapped.clear();
    // Monday 00:00:00 to Sunday 23:59:59 as wall-clock times of these dates.
    const QDateTime from(FMonday, QTime(0, 0)), to(FMonday.addDays(6), QTime(23, 59, 59));
    // Days by the wall-clock key: reading a start's date costs more than the expansion.
    constexpr qint64 msPerDay = 24 * 60 * 60 * 1000;
    // Midnight is taken as UTC to match WallKey, which makes each day exactly 24 hours long. A
    // start on Tuesday at 01:00 is 25 hours after it, and 25 / 24 gives day 1.
    const qint64 mondayWall = QDateTime(FMonday, QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    auto dayOf = [mondayWall](const TSchedOccurrence &O) {
        const qint64 rel = O.WallKey - mondayWall;
        // Division truncates towards zero, so without this test a start one hour before Monday
        // would count as day 0.
        return rel < 0 ? -1 : int(rel / msPerDay);
    };
    std::array<bool, 7> capped{};
    // Sorts the starts and keeps the earliest Keep of each day.
    auto keepEarliest = [&](int Keep) {
        // The counts below run in time order, so what goes over Keep is the latest of a day.
        SortOccurrences(&FOcc);
        std::array<int, 7> count{};
        bool whole = true;
        for (const TSchedOccurrence &o : std::as_const(FOcc)) {
            const int d = dayOf(o);
            // The range test stands before ++count[d], so a start outside the week does not index
            // the array. When nothing has to go, the list is left as it is.
            whole = whole && d >= 0 && d <= 6 && ++count[d] <= Keep;
        }
        if (whole)
            return;
        count.fill(0);
        TSchedOccurrences kept;
        kept.reserve(FOcc.size());
        for (TSchedOccurrence &o : FOcc) {
            const int d = dayOf(o);
            if (d < 0 || d > 6)
                continue;
            if (++count[d] > Keep) {
                capped[d] = true;
                continue;
            }
            kept.append(std::move(o));
        }
        FOcc = std::move(kept);
    };
    // 7 * 2000 + 1 = 14001, one more than a full week shows, so an event that reaches it has been
    // cut off.
    constexpr int perEvent = 7 * MaxStartsPerDay + 1;
    TSchedExpander expander;
    for (int i = 0; i < FEvents.Count(); ++i) {
        // Nothing sorts FOcc between this call and the test of its last entry, which therefore
        // belongs to this event.
        const int n = expander.Expand(FEvents[i], from, to, &FOcc, perEvent);
        // An event cut off by its own bound: the days after its last start are incomplete.
        if (n >= perEvent && !FOcc.isEmpty())
            for (int d = qBound(0, dayOf(FOcc.last()), 6); d < 7; ++d)
                capped[d] = true;
        // A dense listing never holds more than a few weeks' worth at once.
        if (FOcc.size() > 3 * 7 * MaxStartsPerDay)
            keepEarliest(MaxStartsPerDay + 1);
    }
    // The passes in the loop leave 2001 starts in a full day, so such a day is still over the
    // bound here and is marked as capped.
    keepEarliest(MaxStartsPerDay);
    for (int d = 0; d < 7; ++d)
        if (capped[d])
            FCapped << d;
    // Needs the order the last keepEarliest left; the marks go by the same index as FOcc.
    FConflict = MarkConflicts(FOcc);
}

QVector<bool> TSchedWeekState::MarkConflicts(const TSchedOccurrences &Occ) {
    QVector<bool> marks(Occ.size(), false);
    // A command or an overlay between two files neither joins nor splits their cluster.
    QVector<qsizetype> files;
    for (qsizetype i = 0; i < Occ.size(); ++i)
        if (Occ.at(i).Kind == 2)
            files << i;
    qsizetype first = 0;
    while (first < files.size()) {
        const qint64 start = Occ.at(files.at(first)).WallKey;
        qsizetype end = first + 1;
        // Measured from the cluster's first start, not from the one before. Files at 0, 20 and 40
        // seconds give a marked pair, 0 and 20, while 40 begins the next cluster.
        while (end < files.size() && Occ.at(files.at(end)).WallKey - start < ClusterMs)
            ++end;
        if (end - first >= 2)
            for (qsizetype i = first; i < end; ++i)
                marks[files.at(i)] = true;
        first = end;
    }
    return marks;
}

int TSchedWeekState::MarkedCount() const {
    int n = 0;
    for (const bool m : FConflict)
        n += m ? 1 : 0;
    return n;
}

int TSchedWeekState::DayOf(int K) const {
    if (K < 0 || K >= FOcc.size())
        return -1;
    return int(FMonday.daysTo(FOcc.at(K).Start.date()));
}

QString TSchedWeekState::DayName(const QDate &Day, bool Long) {
    const QStringList names =
        Tr(Long ? QStringLiteral("Sched-Days-Long") : QStringLiteral("Sched-Days-Short")).split(u',');
    // SchedDayOfWeek runs from 1 for Sunday and the names begin with Sunday, so one less is the
    // index.
    const int i = SchedDayOfWeek(Day) - 1;
    return i >= 0 && i < names.size() ? names.at(i).trimmed() : QString();
}

QString TSchedWeekState::OccurrenceNote(int K) const {
    if (K < 0 || K >= FOcc.size())
        return QString();
    QStringList parts;
    if (Marked(K))
        parts << Tr(QStringLiteral("Sched-Week-Conflict"));
    if (FOcc.at(K).IsRepeat)
        parts << Tr(QStringLiteral("Sched-Week-Repeat"));
    if (FOcc.at(K).Ev && !FOcc.at(K).Ev->Enabled())
        parts << Tr(QStringLiteral("Sched-State-0"));
    return parts.join(QStringLiteral(", "));
}

QString TSchedWeekState::ListDay(int K) const {
    if (K < 0 || K >= FOcc.size())
        return QString();
    const QDate d = FOcc.at(K).Start.date();
    return DayName(d, true) + u' ' + d.toString(QStringLiteral("dd.MM."));
}

QString TSchedWeekState::TimeOf(int K) const {
    return K >= 0 && K < FOcc.size() ? FOcc.at(K).Start.time().toString(QStringLiteral("HH:mm:ss")) : QString();
}

QString TSchedWeekState::DayRowTask(int K) const {
    // EventOf gives null for a K out of range as well, so one test covers both.
    const TSchedEvent *ev = EventOf(K);
    if (!ev)
        return QString();
    const QString note = OccurrenceNote(K);
    return note.isEmpty() ? ev->TaskName() : ev->TaskName() + QStringLiteral("  (") + note + u')';
}

QString TSchedWeekState::DayHeading(int Day) const {
    const QDate d = FMonday.addDays(Day);
    return DayName(d, false) + u' ' + d.toString(QStringLiteral("dd.MM."));
}

QString TSchedWeekState::DayHint(int Day) const {
    return TransLang(QStringLiteral("Sched-Week-Day-Hnt"), {DayName(FMonday.addDays(Day), true)});
}

QString TSchedWeekState::RangeText() const {
    if (!FLoaded)
        return QString();
    return TransLang(QStringLiteral("Sched-Week-Range"), {FMonday.toString(QStringLiteral("dd.MM.yyyy")),
                                                          FMonday.addDays(6).toString(QStringLiteral("dd.MM.yyyy"))});
}

QString TSchedWeekState::Caption() const {
    // While a listing is on its way the caption names the wait in place of the dates.
    const QString range = Busy() ? FAsk.Waiting() : RangeText();
    const QString cap = Tr(QStringLiteral("Sched-Week-Caption"));
    return range.isEmpty() ? cap : cap + QStringLiteral(" - ") + range;
}

QString TSchedWeekState::LoadedMessage() const {
    // Count() is taken after the cut per day, so on a capped day it counts the starts shown, not
    // those planned.
    QString s = TransLang(QStringLiteral("Sched-Week-Loaded-Msg"), {Count(), MarkedCount()});
    for (const int d : FCapped)
        s += QStringLiteral(". ") +
             TransLang(QStringLiteral("Sched-Week-Capped-Msg"), {DayName(FMonday.addDays(d), true), MaxStartsPerDay});
    return s;
}

QString TSchedWeekState::SpeakOccurrence(int K) const {
    const TSchedEvent *ev = EventOf(K);
    if (!ev)
        return QString();
    const QString note = OccurrenceNote(K);
    return TransLang(QStringLiteral("Sched-Week-Sel-Msg"),
                     {DayName(FOcc.at(K).Start.date(), true), TimeOf(K), ev->TaskName(), GroupSpeech(ev),
                      note.isEmpty() ? Tr(QStringLiteral("Sched-Week-NoNote")) : note});
}
