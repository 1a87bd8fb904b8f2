// When scheduler events run within a window.

#include "backend/scheduler/schedevent.h"
#include "backend/scheduler/schedevents.h"
#include "backend/scheduler/schedoccurrences.h"
#include "support/testsupport.h"
#include "zoneguard.h"

#include <QFile>
#include <ctime>
#include "support/qtprint.h"

namespace {
// Builds its value in the machine's local time, so every window and expected start below depends
// on the current time zone. The daylight saving test sets the zone before its first call for that
// reason.
QDateTime At(int Y, int M, int D, int h = 0, int m = 0, int s = 0) { return QDateTime(QDate(Y, M, D), QTime(h, m, s)); }

// An event at a fixed time of day, every day.
TSchedEvent *Daily(TSchedEvents &Evs, const QString &Time, const QString &Name = QString()) {
    auto *ev = Evs.Add(new TSchedEvent);
    ev->Put(QStringLiteral("TaskName"), Name);
    ev->Put(QStringLiteral("TimeType"), QStringLiteral("0"));
    // The date part is only filler: without UseDate the expected runs take just the time of day
    // from this field, which is why events dated 2020 still run in windows of 2025.
    ev->Put(QStringLiteral("Time"), QStringLiteral("2020-01-01 ") + Time);
    return ev;
}

// An event on an hour mask.
TSchedEvent *Hourly(TSchedEvents &Evs, const QString &Hours, const QString &Minutes, const QString &Seconds = {}) {
    auto *ev = Evs.Add(new TSchedEvent);
    ev->Put(QStringLiteral("TimeType"), QStringLiteral("1"));
    // The mask has one character per hour, position 0 being midnight. Callers pass 24 characters
    // unless they test a mask of the wrong length.
    ev->Put(QStringLiteral("Hours"), Hours);
    ev->Put(QStringLiteral("Minutes"), Minutes);
    ev->Put(QStringLiteral("Seconds"), Seconds);
    return ev;
}

// Starts from an empty list on each call, so an expectation sees the times of one event only, even
// when a test keeps adding events to the same set.
QList<QTime> Times(const TSchedEvent *Ev) {
    QList<QTime> t;
    EventTimesOfDay(Ev, &t);
    return t;
}
} // namespace

TEST(Occurrences, TimesOfDay) {
    TSchedEvents evs;
    const QString firstHour = QStringLiteral("1") + QString(23, u'0');
    // A mask of 23 characters is not padded to a full day; the event gets no times at all.
    EXPECT_TRUE(Times(Hourly(evs, QString(23, u'1'), QStringLiteral("0"))).isEmpty());
    EXPECT_EQ(Times(Hourly(evs, firstHour, QStringLiteral("0;30"))), (QList<QTime>{QTime(0, 0), QTime(0, 30)}));
    // Bad entries are dropped one by one: 61 and x go, 15 stays. Commas, semicolons and
    // surrounding spaces are all accepted in the list.
    EXPECT_EQ(Times(Hourly(evs, firstHour, QStringLiteral("61, x, 15"))), (QList<QTime>{QTime(0, 15)}));
    // With no usable minute left, the hour still runs, at minute 0. An unusable second behaves
    // differently, as the 75 further down shows.
    EXPECT_EQ(Times(Hourly(evs, firstHour, QStringLiteral("61"))), (QList<QTime>{QTime(0, 0)}));
    // Duplicates are kept, so a minute listed twice gives two runs.
    EXPECT_EQ(Times(Hourly(evs, firstHour, QStringLiteral("5,5"))), (QList<QTime>{QTime(0, 5), QTime(0, 5)}));
    EXPECT_EQ(Times(Hourly(evs, firstHour, QString(), QStringLiteral(" 30 "))), (QList<QTime>{QTime(0, 0, 30)}));
    // The ones stand at positions 1 and 22 of the 24, giving 01:45 and 22:45.
    EXPECT_EQ(Times(Hourly(evs, QStringLiteral("01") + QString(20, u'0') + QStringLiteral("10"), QStringLiteral("45"))),
              (QList<QTime>{QTime(1, 45), QTime(22, 45)}));
    // A second that names no time of day: the event does not run.
    EXPECT_TRUE(Times(Hourly(evs, firstHour, QStringLiteral("0"), QStringLiteral("75"))).isEmpty());
    EXPECT_EQ(Times(Daily(evs, QStringLiteral("18:30:05"))), (QList<QTime>{QTime(18, 30, 5)}));
    auto *bad = Daily(evs, QString());
    // Overwrites the whole field, since the helper would have put a valid date in front. Text that
    // can't be parsed falls back to midnight instead of disabling the event.
    bad->Put(QStringLiteral("Time"), QStringLiteral("garbage"));
    EXPECT_EQ(Times(bad), (QList<QTime>{QTime(0, 0)}));
}

TEST(Occurrences, DayRules) {
    TSchedEvents evs;
    // One event is changed step by step through this test, so each block inherits the settings
    // left by the one before.
    auto *ev = Daily(evs, QStringLiteral("10:00:00"));
    ev->Put(QStringLiteral("UseDaysOfWeek"), QStringLiteral("True"));
    // The mask starts with Sunday: position 0 is Sunday, 1 to 5 are Monday to Friday, 6 is
    // Saturday.
    ev->Put(QStringLiteral("Days"), QStringLiteral("0111110"));
    EXPECT_FALSE(EventRunsOnDay(ev, QDate(2025, 3, 2))); // Sunday
    EXPECT_TRUE(EventRunsOnDay(ev, QDate(2025, 3, 3)));  // Monday
    EXPECT_TRUE(EventRunsOnDay(ev, QDate(2025, 3, 7)));  // Friday
    EXPECT_FALSE(EventRunsOnDay(ev, QDate(2025, 3, 8))); // Saturday
    // Six characters make the mask invalid as a whole. Monday is refused although its own position
    // holds a 1.
    ev->Put(QStringLiteral("Days"), QStringLiteral("111111"));
    EXPECT_FALSE(EventRunsOnDay(ev, QDate(2025, 3, 3)));

    ev->Put(QStringLiteral("UseDaysOfWeek"), QStringLiteral("False"));
    ev->Put(QStringLiteral("UseWeeks"), QStringLiteral("True"));
    // Weeks are blocks of seven days counted from the first of the month, not calendar weeks. Day
    // 7 gives (7 - 1) / 7 = 0, the first block; day 8 gives 1, the second. 1 March 2025 is a
    // Saturday, so calendar weeks would already have split these days.
    ev->Put(QStringLiteral("Weeks"), QStringLiteral("10000"));
    EXPECT_TRUE(EventRunsOnDay(ev, QDate(2025, 3, 1)));
    EXPECT_TRUE(EventRunsOnDay(ev, QDate(2025, 3, 7)));
    EXPECT_FALSE(EventRunsOnDay(ev, QDate(2025, 3, 8)));
    // Unlike the weekday mask, a short mask here still works for the days it covers. Four
    // characters reach day 28; days 29 to 31 fall in a fifth block and are refused.
    ev->Put(QStringLiteral("Weeks"), QStringLiteral("1111"));
    EXPECT_TRUE(EventRunsOnDay(ev, QDate(2025, 3, 28)));
    EXPECT_FALSE(EventRunsOnDay(ev, QDate(2025, 3, 29)));
    EXPECT_FALSE(EventRunsOnDay(ev, QDate(2025, 3, 31)));

    // A fixed date ignores weekdays and weeks.
    ev->Put(QStringLiteral("UseDate"), QStringLiteral("True"));
    ev->Put(QStringLiteral("Time"), QStringLiteral("2024-12-24 18:00:00"));
    EXPECT_TRUE(EventRunsOnDay(ev, QDate(2024, 12, 24)));
    EXPECT_FALSE(EventRunsOnDay(ev, QDate(2025, 12, 24)));
    // The flag is recognised whatever its letter case. It drops the year from the comparison,
    // leaving month and day.
    ev->Put(QStringLiteral("EveryYear"), QStringLiteral("TRUE"));
    EXPECT_TRUE(EventRunsOnDay(ev, QDate(2025, 12, 24)));
    // 30 February must not roll over into 1 March.
    ev->Put(QStringLiteral("Time"), QStringLiteral("2024-02-30 18:00:00"));
    EXPECT_FALSE(EventRunsOnDay(ev, QDate(2024, 3, 1)));
}

TEST(Occurrences, DateBoundEveryYearAndWindowEdges) {
    TProgramDir dir;
    TSchedEvents evs;
    auto *ev = Daily(evs, QString());
    ev->Put(QStringLiteral("UseDate"), QStringLiteral("True"));
    ev->Put(QStringLiteral("EveryYear"), QStringLiteral("True"));
    ev->Put(QStringLiteral("Time"), QStringLiteral("2024-12-24 18:00:00"));
    TSchedOccurrences list;
    // The return value is the number of runs found: one for each year from 2023 to 2026. The
    // stored year is no lower bound, so 2023 counts too.
    EXPECT_EQ(ExpandEvent(ev, At(2023, 1, 1), At(2026, 12, 31, 23, 59, 59), &list, 500), 4);
    EXPECT_EQ(list.first().Start, At(2023, 12, 24, 18));
    EXPECT_EQ(list.last().Start, At(2026, 12, 24, 18));
    ev->Put(QStringLiteral("EveryYear"), QStringLiteral("False"));
    list.clear();
    EXPECT_EQ(ExpandEvent(ev, At(2023, 1, 1), At(2026, 12, 31), &list, 500), 1);
    EXPECT_EQ(list.first().Start, At(2024, 12, 24, 18));

    // From at noon drops the morning, keeps the afternoon; To is included.
    TSchedEvents evs2;
    auto *h = Hourly(evs2, QString(24, u'1'), QStringLiteral("0"));
    list.clear();
    // Runs at 12, 13, 14 and 15 o'clock: both window ends are inclusive.
    EXPECT_EQ(ExpandEvent(h, At(2025, 3, 3, 12), At(2025, 3, 3, 15), &list, 500), 4);
    EXPECT_EQ(list.first().Start, At(2025, 3, 3, 12));
    EXPECT_EQ(list.last().Start, At(2025, 3, 3, 15));
    list.clear();
    // A reversed window, a null event and a null list each give 0 runs.
    EXPECT_EQ(ExpandEvent(h, At(2025, 3, 4), At(2025, 3, 3), &list, 500), 0);
    EXPECT_EQ(ExpandEvent(nullptr, At(2025, 3, 3), At(2025, 3, 4), &list, 500), 0);
    EXPECT_EQ(ExpandEvent(h, At(2025, 3, 3), At(2025, 3, 4), nullptr, 500), 0);
}

TEST(Occurrences, Repeats) {
    TSchedEvents evs;
    auto *ev = Daily(evs, QStringLiteral("23:30:00"));
    ev->Put(QStringLiteral("bRepeat"), QStringLiteral("True"));
    // The count includes the first run: 23:30, 23:50 and 00:10. A fourth at 00:30 would fall
    // exactly on the inclusive window end below, so the expected 3 rules it out. Repeats spilling
    // over from the evening before the window are not listed either.
    ev->Put(QStringLiteral("nRepeat"), QStringLiteral("3"));
    ev->Put(QStringLiteral("nRepeatPer"), QStringLiteral("20"));
    TSchedOccurrences list;
    // One day's window: the repeats past midnight belong to the next day.
    ASSERT_EQ(ExpandEvent(ev, At(2025, 3, 3), At(2025, 3, 4, 0, 30), &list, 500), 3);
    EXPECT_EQ(list[0].Start, At(2025, 3, 3, 23, 30));
    EXPECT_FALSE(list[0].IsRepeat);
    EXPECT_EQ(list[1].Start, At(2025, 3, 3, 23, 50));
    EXPECT_TRUE(list[1].IsRepeat);
    EXPECT_EQ(list[2].Start, At(2025, 3, 4, 0, 10));
    EXPECT_TRUE(list[2].IsRepeat);

    // Zero, negative and non-numeric intervals leave just the first run. The window reaches 23:59,
    // so a repeat at 23:50 would have shown up.
    for (const char *per : {"0", "-5", "x"}) {
        ev->Put(QStringLiteral("nRepeatPer"), QLatin1String(per));
        list.clear();
        EXPECT_EQ(ExpandEvent(ev, At(2025, 3, 3), At(2025, 3, 3, 23, 59), &list, 500), 1) << per;
    }
}

TEST(Occurrences, HugeRepeatCountIsBoundedByTheWindow) {
    TSchedEvents evs;
    auto *ev = Daily(evs, QStringLiteral("00:00:00"));
    ev->Put(QStringLiteral("bRepeat"), QStringLiteral("True"));
    ev->Put(QStringLiteral("nRepeat"), QStringLiteral("9223372036854775807"));
    ev->Put(QStringLiteral("nRepeatPer"), QStringLiteral("1"));
    TSchedOccurrences list;
    // A window late in the day: the runs before it are skipped, not walked.
    EXPECT_EQ(ExpandEvent(ev, At(2025, 3, 3, 22), At(2025, 3, 3, 22, 9), &list, 500), 10);
    EXPECT_EQ(list.first().Start, At(2025, 3, 3, 22));
    EXPECT_TRUE(list.first().IsRepeat);
    // Interval beyond any window and a huge count: one run per day.
    ev->Put(QStringLiteral("nRepeat"), QStringLiteral("2147483647"));
    // In milliseconds, count times interval far exceeds 64 bits, so the end of the series can't be
    // computed by plain multiplication.
    ev->Put(QStringLiteral("nRepeatPer"), QStringLiteral("2147483647"));
    list.clear();
    EXPECT_EQ(ExpandEvent(ev, At(2025, 3, 3), At(2025, 3, 9, 23, 59), &list, 500), 7);
}

// Repeat intervals whose step in milliseconds does not fit in 64 bits: the
// event is skipped and logged, the others stay; no arithmetic overflows (this
// file is also built with UndefinedBehaviorSanitizer).
TEST(Occurrences, HugeRepeatIntervalIsSkippedAndLogged) {
    TProgramDir dir;
    // One minute is 60000 ms, and 153722867280913 * 60000 is just above the signed 64-bit maximum
    // of 9223372036854775807. One minute less still fits and is tried after the loop.
    for (const char *per : {"153722867280913", "9223372036854775807"}) {
        SCOPED_TRACE(per);
        // Removes the log of the previous round, whose message would otherwise satisfy the check
        // below.
        QFile::remove(dir.File(QStringLiteral("Kalvora.log")));
        TSchedEvents evs;
        auto *ev = Daily(evs, QStringLiteral("00:00:00"), QStringLiteral("huge"));
        ev->Put(QStringLiteral("bRepeat"), QStringLiteral("True"));
        ev->Put(QStringLiteral("nRepeat"), QStringLiteral("9223372036854775807"));
        ev->Put(QStringLiteral("nRepeatPer"), QLatin1String(per));
        Daily(evs, QStringLiteral("12:00:00"), QStringLiteral("noon"));
        TSchedOccurrences list;
        EXPECT_EQ(ExpandEvents(&evs, At(2025, 3, 3, 6), At(2025, 3, 5, 23, 59), &list), 3);
        for (const TSchedOccurrence &o : std::as_const(list))
            EXPECT_EQ(o.Ev->TaskName(), QStringLiteral("noon"));
        const QString log = dir.ReadText(QStringLiteral("Kalvora.log"));
        EXPECT_TRUE(log.contains(QStringLiteral("repeat interval out of range, event skipped | Task: huge"))) << log.toStdString();
    }
    // The largest interval that still fits: later runs lie past the end of
    // time, so each day has its first run only.
    TSchedEvents evs;
    auto *ev = Daily(evs, QStringLiteral("00:00:00"));
    ev->Put(QStringLiteral("bRepeat"), QStringLiteral("True"));
    ev->Put(QStringLiteral("nRepeat"), QStringLiteral("9223372036854775807"));
    ev->Put(QStringLiteral("nRepeatPer"), QStringLiteral("153722867280912"));
    TSchedOccurrences list;
    EXPECT_EQ(ExpandEvent(ev, At(2025, 3, 3), At(2025, 3, 5, 23, 59), &list, 500), 3);
    list.clear();
    // The window opens after the midnight run and the next one is out of reach, so nothing is
    // left.
    EXPECT_EQ(ExpandEvent(ev, At(2025, 3, 3, 6), At(2025, 3, 3, 23, 59), &list, 500), 0);
}

TEST(Occurrences, CapOf500PerEvent) {
    TSchedEvents evs;
    Hourly(evs, QString(24, u'1'), QStringLiteral("0,10,20,30,40,50"), QString()); // 144 a day
    Daily(evs, QStringLiteral("12:00:00"), QStringLiteral("noon"));
    TSchedOccurrences list;
    // Five days give 720 runs of the first event; it contributes 500.
    EXPECT_EQ(ExpandEvents(&evs, At(2025, 3, 3), At(2025, 3, 7, 23, 59, 59), &list), 500 + 5);
    EXPECT_EQ(list.size(), 505);
    TSchedOccurrences direct;
    // The limit is the caller's argument: 600 is honoured here, while the expansion of a whole set
    // applies 500 to each event.
    EXPECT_EQ(ExpandEvent(evs[0], At(2025, 3, 3), At(2025, 3, 7, 23, 59, 59), &direct, 600), 600);
    EXPECT_EQ(ExpandEvents(static_cast<const TSchedEvents *>(nullptr), At(2025, 3, 3), At(2025, 3, 4), &list), 0);
}

TEST(Occurrences, SortOrder) {
    TSchedEvents evs;
    auto *path = Daily(evs, QStringLiteral("10:00:00"), QStringLiteral("a path"));
    // The kind comes from the first line, leading spaces ignored: a path here gives 2 despite the
    // command after it. The event named earlier has the reverse order and gives 0.
    path->Put(QStringLiteral("FileName"), QStringLiteral("  C:\\Music\\x.mp3\r\ncmd"));
    auto *above = Daily(evs, QStringLiteral("10:00:00"), QStringLiteral("above"));
    above->Put(QStringLiteral("Above"), QStringLiteral("True"));
    Daily(evs, QStringLiteral("10:00:00"), QStringLiteral("zulu"));
    Daily(evs, QStringLiteral("10:00:00"), QStringLiteral("Alpha"));
    auto *cmd = Daily(evs, QStringLiteral("09:59:59"), QStringLiteral("earlier"));
    cmd->Put(QStringLiteral("FileName"), QStringLiteral("cmd stop\r\nC:\\x.mp3"));
    EXPECT_EQ(OccurrenceKind(path), 2);
    EXPECT_EQ(OccurrenceKind(above), 1);
    EXPECT_EQ(OccurrenceKind(cmd), 0);

    TSchedOccurrences list;
    // What the list held already takes part in the sort.
    TSchedOccurrences pre;
    ExpandEvent(path, At(2025, 3, 3), At(2025, 3, 3, 23), &pre, 500);
    list = pre;
    // Returns only the 5 runs added, not the 6 now in the list.
    EXPECT_EQ(ExpandEvents(&evs, At(2025, 3, 3), At(2025, 3, 3, 23), &list), 5);
    QStringList names;
    for (const auto &o : list)
        names << o.Ev->TaskName();
    // Time decides first, then kind, then name. By name alone "a path" would precede "above" and
    // "zulu". The run held beforehand stays as a duplicate.
    EXPECT_EQ(names, (QStringList{QStringLiteral("earlier"), QStringLiteral("Alpha"), QStringLiteral("zulu"),
                                  QStringLiteral("above"), QStringLiteral("a path"), QStringLiteral("a path")}));
}


TEST(Occurrences, WeekAcrossDaylightSavingChange) {
    // Clocks go forward in Berlin on 30 March 2025 and back on 26 October.
    TZoneGuard zone("Europe/Berlin");
    // Stops the test if the zone did not take effect, since the checks below would then prove
    // nothing.
    ASSERT_EQ(At(2025, 3, 30, 12).offsetFromUtc() - At(2025, 3, 29, 12).offsetFromUtc(), 3600);
    TSchedEvents evs;
    Daily(evs, QStringLiteral("10:00:00"), QStringLiteral("daily"));
    Hourly(evs, QString(24, u'1'), QStringLiteral("0"));
    TSchedOccurrences list;
    const QDateTime from = At(2025, 3, 27), to = At(2025, 4, 2, 23, 59, 59);
    // 30 March has no 02:00 in Berlin and only 23 real hours, yet the hourly event still counts 24
    // runs that day.
    EXPECT_EQ(ExpandEvents(&evs, from, to, &list), 7 + 7 * 24);
    int daily = 0;
    for (int i = 0; i < list.size(); ++i) {
        if (i > 0) {
            // Equal keys are allowed, as both events run at 10:00.
            EXPECT_LE(list[i - 1].WallKey, list[i].WallKey);
        }
        if (list[i].Ev == evs[0]) {
            ++daily;
            // Days must advance by the calendar; adding 24 hours each time would give 11:00 after
            // the change.
            EXPECT_EQ(list[i].Start.time(), QTime(10, 0)) << list[i].Start.toString().toStdString();
        }
    }
    EXPECT_EQ(daily, 7);
    // Autumn: the repeated hour does not double the hourly event.
    list.clear();
    EXPECT_EQ(ExpandEvent(evs[1], At(2025, 10, 26), At(2025, 10, 26, 23, 59), &list, 500), 24);
}
