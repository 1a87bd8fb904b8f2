/*
 * Works out when events run inside a time window. Each day of the window is checked against the
 * event's day rules, its times of day are laid on that day, and repeats are stepped from there.
 * The arithmetic is done on wall-clock milliseconds; the real UTC offset is added only when an
 * occurrence is stored. The entry points differ in how long they keep the offset cache and in
 * whether they sort the result.
 */
#include "schedoccurrences.h"

#include "scheddate.h"
#include "schedevent.h"
#include "schedevents.h"

#include "core/log.h"

#include <QHash>

#include <algorithm>
#include <vector>

namespace {
constexpr qint64 MsPerMinute = 60 * 1000;

// Only "True" in any case counts; a "1" does not, unlike in TSchedEvent::Enabled.
bool IsTrue(const TSchedEvent *Ev, const char *Name) {
    return Ev->Get(QLatin1String(Name)).compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
}

// Wall-clock milliseconds: the local date and time read as if they were UTC,
// so that day and minute steps ignore clock changes.
qint64 WallMs(const QDate &D, const QTime &T) {
    return QDateTime(D, T, Qt::UTC).toMSecsSinceEpoch();
}
qint64 WallMs(const QDateTime &DT) { return WallMs(DT.date(), DT.time()); }

// "nRepeat" and friends: a whole number, Fallback when it is none.
qint64 Number(const QString &S, qint64 Fallback) {
    bool ok = false;
    const qint64 v = S.trimmed().toLongLong(&ok);
    return ok ? v : Fallback;
}
} // namespace

// The local time of a wall-clock value, with the UTC offset in force then.
// Asking the zone database for every occurrence costs more than the whole
// expansion, so the offsets are kept per wall-clock hour.
class TSchedLocalTimes {
public:
    QDateTime At(qint64 WallMs) {
        // Rounds down before 1970 as well: -1 ms belongs to hour -1, where plain division would
        // give 0.
        const qint64 hour = WallMs >= 0 ? WallMs / MsPerHour : (WallMs - MsPerHour + 1) / MsPerHour;
        auto it = FOffsets.constFind(hour);
        if (it == FOffsets.constEnd()) {
            // The offset is asked for at the start of the hour and then serves every time within
            // it.
            const QDateTime h = QDateTime::fromMSecsSinceEpoch(hour * MsPerHour, Qt::UTC);
            it = FOffsets.insert(hour, QDateTime(h.date(), h.time()).offsetFromUtc());
        }
        const QDateTime w = QDateTime::fromMSecsSinceEpoch(WallMs, Qt::UTC);
        return QDateTime(w.date(), w.time(), Qt::OffsetFromUTC, *it);
    }

private:
    static constexpr qint64 MsPerHour = 60 * MsPerMinute;
    QHash<qint64, int> FOffsets;
};

quint8 OccurrenceKind(const TSchedEvent *Ev) {
    if (!Ev)
        return 0;
    // Tested before the path, so an event with both is of kind 1.
    if (IsTrue(Ev, "Above"))
        return 1;
    const QString fn = Ev->Get(QStringLiteral("FileName")).trimmed();
    // Without a carriage return indexOf gives -1, and left() then returns the whole text.
    const QString first = fn.left(fn.indexOf(u'\r'));
    if (first.contains(u'\\') || first.contains(u'/'))
        return 2;
    return 0;
}

bool EventRunsOnDay(const TSchedEvent *Ev, const QDate &Day) {
    if (!Ev || !Day.isValid())
        return false;
    // A dated event is decided here alone; its weekday and week flags are not looked at.
    if (IsTrue(Ev, "UseDate")) {
        QDate d;
        QTime t;
        if (!SchedStrToDateAndTime(Ev->Get(QStringLiteral("Time")), d, t))
            return false;
        // The year is ignored, so an event dated 29 February runs in leap years only.
        if (IsTrue(Ev, "EveryYear"))
            return d.month() == Day.month() && d.day() == Day.day();
        return d == Day;
    }
    if (IsTrue(Ev, "UseDaysOfWeek")) {
        const QString days = Ev->Get(QStringLiteral("Days"));
        // Seven flags starting with Sunday: "1000001" runs on Sundays and Saturdays. A match is
        // not yet a yes, since the week flags below must agree too.
        if (days.size() < 7 || days.at(SchedDayOfWeek(Day) - 1) != u'1')
            return false;
    }
    if (!IsTrue(Ev, "UseWeeks"))
        return true;
    // Weeks are counted from the 1st, not from a weekday: days 1 to 7 are week 1, the 15th is 14 /
    // 7 + 1 = 3, and the 29th to 31st are week 5, which needs a fifth flag.
    const int n = (Day.day() - 1) / 7 + 1;
    const QString weeks = Ev->Get(QStringLiteral("Weeks"));
    return weeks.size() >= n && weeks.at(n - 1) == u'1';
}

void EventTimesOfDay(const TSchedEvent *Ev, QList<QTime> *Times) {
    if (!Times)
        return;
    Times->clear();
    if (!Ev)
        return;
    // Any type but "1" has exactly one time of day, midnight when its text cannot be read.
    if (Ev->Get(QStringLiteral("TimeType")) != QLatin1String("1")) {
        QDate d;
        QTime t;
        Times->append(SchedStrToDateAndTime(Ev->Get(QStringLiteral("Time")), d, t) ? t : QTime(0, 0));
        return;
    }
    const QString hours = Ev->Get(QStringLiteral("Hours"));
    if (hours.size() < 24)
        return;
    const qint64 seconds = Number(Ev->Get(QStringLiteral("Seconds")), 0);
    // A second outside the minute names no time of day: such an event never runs.
    if (seconds < 0 || seconds > 59)
        return;
    QList<int> minutes;
    QString m = Ev->Get(QStringLiteral("Minutes")).trimmed();
    // Both separators are accepted. Pieces that are no minute are dropped, so "0;15,75" leaves 0
    // and 15; order and duplicates are kept.
    m.replace(u';', u',');
    for (const QString &piece : m.split(u',')) {
        const QString p = piece.trimmed();
        if (p.isEmpty())
            continue;
        bool ok = false;
        const int v = p.toInt(&ok);
        if (ok && v >= 0 && v <= 59)
            minutes.append(v);
    }
    // With no usable minute the event runs in minute 0 of each flagged hour.
    if (minutes.isEmpty())
        minutes.append(0);
    for (int h = 0; h < 24; ++h) {
        if (hours.at(h) != u'1')
            continue;
        for (const int mm : std::as_const(minutes))
            Times->append(QTime(h, mm, int(seconds)));
    }
}

namespace {
// Both window ends are inclusive wall-clock milliseconds. Appends to List without clearing it and
// returns only the number added. Each time of day is followed by its own repeats, so overlapping
// repeats come out of order: 10:00 and 11:00 with three runs 45 minutes apart give 10:00, 10:45,
// 11:30, 11:00 and so on. Callers that need order must sort.
int ExpandWall(TSchedEvent *Ev, qint64 from, qint64 to, TSchedOccurrences *List, int MaxCount, TSchedLocalTimes &local) {
    if (!Ev || !List || MaxCount <= 0 || from > to)
        return 0;
    const QDate fromDay = QDateTime::fromMSecsSinceEpoch(from, Qt::UTC).date();
    const QDate toDay = QDateTime::fromMSecsSinceEpoch(to, Qt::UTC).date();
    qint64 repeats = 1, interval = 0;
    if (IsTrue(Ev, "bRepeat")) {
        repeats = Number(Ev->Get(QStringLiteral("nRepeat")), 1);
        interval = Number(Ev->Get(QStringLiteral("nRepeatPer")), 0);
        // A repeat needs at least two runs and a positive interval; anything else is a single run
        // with step 0.
        if (repeats <= 1 || interval <= 0) {
            repeats = 1;
            interval = 0;
        }
    }
    // The repeat values come from the playout system and may be anything: a
    // step that does not fit in 64 bits names no time; such an event is skipped.
    qint64 step = 0;
    if (__builtin_mul_overflow(interval, MsPerMinute, &step)) {
        WriteLog(false, QStringLiteral("BOSSSched"), QStringLiteral("ExpandEvents"),
                 QStringLiteral("repeat interval out of range, event skipped"),
                 QStringLiteral("Task: %1, nRepeatPer=%2").arg(Ev->TaskName()).arg(interval));
        return 0;
    }
    const quint8 kind = OccurrenceKind(Ev);
    QList<QTime> times;
    EventTimesOfDay(Ev, &times);
    if (times.isEmpty())
        return 0;
    int count = 0;
    for (QDate d = fromDay; d <= toDay; d = d.addDays(1)) {
        if (!EventRunsOnDay(Ev, d))
            continue;
        const qint64 dayMs = WallMs(d, QTime(0, 0));
        for (const QTime &t : std::as_const(times)) {
            qint64 start = dayMs + t.msecsSinceStartOfDay();
            // The run count may be huge too: only the runs that can fall into
            // the window are visited, and a step past the end of the 64-bit
            // range is past the window.
            for (qint64 k = 0; k < repeats; ++k) {
                if (start > to)
                    break;
                if (start < from) {
                    // A single run before the window has no later one that could fall into it.
                    if (step <= 0)
                        break;
                    // Runs to skip: ceil((from - start) / step), from > start here.
                    const qint64 gap = from - start;
                    // Jumps straight to the first run not before the window. With start 10:00,
                    // step 15 minutes and window from 10:40, the gap is 40 minutes, need is 2 + 1
                    // = 3 and start becomes 10:45.
                    const qint64 need = gap / step + (gap % step != 0 ? 1 : 0);
                    // Too few runs are left to reach the window: in the example, three runs end at
                    // 10:30.
                    if (need >= repeats - k)
                        break;
                    qint64 skip = 0;
                    if (__builtin_mul_overflow(need, step, &skip) || __builtin_add_overflow(start, skip, &start))
                        break;
                    // Keeps k the true run number, on which IsRepeat depends.
                    k += need;
                    // A step longer than the window can jump right over it.
                    if (start > to)
                        break;
                }
                TSchedOccurrence o;
                o.Start = local.At(start);
                o.Ev = Ev;
                o.IsRepeat = k > 0;
                o.Kind = kind;
                o.WallKey = start;
                List->append(o);
                // The cap covers the whole call, across days and times, not each day.
                if (++count >= MaxCount)
                    return count;
                if (__builtin_add_overflow(start, step, &start))
                    break;
            }
        }
    }
    return count;
}

} // namespace

// The offset cache lives for this call only, and List is left unsorted.
int ExpandEvent(TSchedEvent *Ev, const QDateTime &From, const QDateTime &To, TSchedOccurrences *List,
                int MaxCount) {
    if (!From.isValid() || !To.isValid())
        return 0;
    TSchedLocalTimes local;
    return ExpandWall(Ev, WallMs(From), WallMs(To), List, MaxCount, local);
}

void SortOccurrences(TSchedOccurrences *List) {
    if (!List || List->size() < 2)
        return;
    // Task names are looked up once per event, not per comparison.
    QHash<const TSchedEvent *, QString> names;
    for (const TSchedOccurrence &o : std::as_const(*List))
        if (!names.contains(o.Ev))
            names.insert(o.Ev, o.Ev ? o.Ev->TaskName().toCaseFolded() : QString());
    struct TKey {
        qint64 Wall;
        quint8 Kind;
        // Points into names, which must not change while the keys are in use.
        const QString *Name;
        qsizetype Index;
    };
    std::vector<TKey> keys;
    keys.reserve(size_t(List->size()));
    for (qsizetype i = 0; i < List->size(); ++i) {
        const TSchedOccurrence &o = List->at(i);
        keys.push_back({o.WallKey, o.Kind, &*names.constFind(o.Ev), i});
    }
    // Small keys are sorted instead of the occurrences. Being stable, the sort leaves entries
    // equal in time, kind and name in the order they had.
    std::stable_sort(keys.begin(), keys.end(), [](const TKey &a, const TKey &b) {
        if (a.Wall != b.Wall)
            return a.Wall < b.Wall;
        if (a.Kind != b.Kind)
            return a.Kind < b.Kind;
        return *a.Name < *b.Name;
    });
    TSchedOccurrences sorted;
    sorted.reserve(List->size());
    for (const TKey &k : keys)
        sorted.append(List->at(k.Index));
    *List = std::move(sorted);
}

int ExpandEvents(const QList<TSchedEvent *> *Events, const QDateTime &From, const QDateTime &To,
                 TSchedOccurrences *List) {
    if (!Events || !List)
        return 0;
    if (!From.isValid() || !To.isValid())
        return 0;
    const qint64 from = WallMs(From), to = WallMs(To);
    TSchedLocalTimes local;
    int total = 0;
    // The cap applies to each event separately, so one with many repeats cannot crowd out the
    // others. The total leaves out what List already held, though the sort below moves those
    // entries too.
    for (TSchedEvent *ev : *Events)
        total += ExpandWall(ev, from, to, List, 500, local);
    SortOccurrences(List);
    return total;
}

int ExpandEvents(const TSchedEvents *Events, const QDateTime &From, const QDateTime &To, TSchedOccurrences *List) {
    if (!Events || !List)
        return 0;
    // Only pointers are gathered: the occurrences refer to events still owned by Events, which
    // must outlive them.
    QList<TSchedEvent *> evs;
    for (int i = 0; i < Events->Count(); ++i)
        evs.append(Events->Items(i));
    return ExpandEvents(&evs, From, To, List);
}

TSchedExpander::TSchedExpander() : FLocal(std::make_unique<TSchedLocalTimes>()) {}
// Defined here because unique_ptr needs the complete TSchedLocalTimes to destroy it, and the
// header only declares that class.
TSchedExpander::~TSchedExpander() = default;

// Offsets found in one call serve the later ones, as FLocal lives as long as the expander. Nothing
// is sorted.
int TSchedExpander::Expand(TSchedEvent *Ev, const QDateTime &From, const QDateTime &To, TSchedOccurrences *List,
                           int MaxCount) {
    if (!From.isValid() || !To.isValid())
        return 0;
    return ExpandWall(Ev, WallMs(From), WallMs(To), List, MaxCount, *FLocal);
}
