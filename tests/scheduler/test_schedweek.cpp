// The week view without widgets: the conflict rule as a table, a week with a
// daylight-saving change, stepping from a Sunday evening, and a listing that
// fails after a week was shown.

#include "backend/bossinstances.h"
#include "backend/curltransport.h"
#include "backend/scheduler/schedcontrol.h"
#include "core/texts/texts.h"
#include "fakesched.h"
#include "scheduler/schedweekstate.h"
#include "simsupport/playoutsim.h"
#include "support/qtprint.h"
#include "support/testsupport.h"
#include "zoneguard.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
std::string S(const QString &T) { return T.toStdString(); }

class SchedWeek : public ::testing::Test {
protected:
    void SetUp() override {
        Dir.InstallLanguageFiles();
        ASSERT_TRUE(LoadTransTable(QStringLiteral("de")));
        Sched = std::make_shared<TFakeSched>();
        Ctx.Scheduler = [this] { return Sched; };
        Ctx.Voice = &Voice;
        Ctx.Dialogs = &Dialogs;
    }
    void TearDown() override { ResetTextsForTests(); }
    // The listing runs on a worker: its answer comes back through the event loop.
    static bool Load(TSchedWeekState &Week) {
        Week.LoadWeek();
        const QDeadlineTimer deadline(10000);
        while (Week.Busy() && !deadline.hasExpired()) {
            QEventLoop loop;
            QTimer::singleShot(5, &loop, &QEventLoop::quit);
            loop.exec();
        }
        EXPECT_FALSE(Week.Busy()) << "no answer came";
        return Week.Loaded();
    }
    // A daily event at Time; kind 2 ("D:\..."), 1 ("Above") or 0 (a command).
    void Daily(const QString &Task, const QString &Time, int Kind, bool Enabled = true) {
        TSchedEvent *ev = Sched->Add(QString::number(Sched->Events.Count() + 1), Task,
                                     QStringLiteral("2025-01-01 ") + Time,
                                     Kind == 0 ? QStringLiteral("stop") : QStringLiteral("D:\\Jingles\\%1.mp3").arg(Task));
        if (Kind == 1)
            ev->Put(QStringLiteral("Above"), QStringLiteral("True"));
        ev->SetEnabled(Enabled);
    }

    TProgramDir Dir;
    TFakeClock Clock;
    TScriptedDialogs Dialogs;
    TRecVoice Voice;
    std::shared_ptr<TFakeSched> Sched;
    TSchedContext Ctx;
};
} // namespace

TEST_F(SchedWeek, ConflictRuleTable) {
    struct TStart {
        const char *Task, *Time;
        int Kind;
        const char *GridMinutes = nullptr; // every hour of the day at these minutes, in place of Time
    };
    // A file every 15 minutes of the week and one more 10 s after the day's last.
    QList<bool> quarterDay(97, false);
    quarterDay[95] = quarterDay[96] = true;
    struct TCase {
        const char *Name;
        QList<TStart> Starts;
        QList<bool> Marks; // of one day's starts, in their order
    };
    const QList<TCase> cases = {
        {"two files at the same second", {{"a", "10:00:00", 2}, {"b", "10:00:00", 2}}, {true, true}},
        {"29 s apart", {{"a", "10:00:00", 2}, {"b", "10:00:29", 2}}, {true, true}},
        {"30 s apart", {{"a", "10:00:00", 2}, {"b", "10:00:30", 2}}, {false, false}},
        {"10:00:00, :20 and :40: distances from the cluster's first start",
         {{"a", "10:00:00", 2}, {"b", "10:00:20", 2}, {"c", "10:00:40", 2}},
         {true, true, false}},
        {"the third begins a cluster of its own with a fourth",
         {{"a", "10:00:00", 2}, {"b", "10:00:20", 2}, {"c", "10:00:40", 2}, {"d", "10:01:05", 2}},
         {true, true, true, true}},
        {"a file and an overlay at the same time", {{"a", "10:00:00", 2}, {"b", "10:00:00", 1}}, {false, false}},
        {"a command between two files: only the files",
         {{"a", "10:00:00", 2}, {"b", "10:00:10", 0}, {"c", "10:00:20", 2}},
         {true, false, true}},
        {"one file alone", {{"a", "10:00:00", 2}}, {false}},
        {"a command, then two files 10 s apart: the files' own cluster",
         {{"a", "10:00:00", 0}, {"b", "10:00:25", 2}, {"c", "10:00:35", 2}},
         {false, true, true}},
        {"a 15-minute event over the whole week, checked to Sunday's end",
         {{"q", "", 2, "0,15,30,45"}, {"z", "23:45:10", 2}},
         quarterDay},
    };
    for (const TCase &c : cases) {
        Sched->Events.Clear();
        for (const TStart &s : c.Starts) {
            Daily(QLatin1String(s.Task), QLatin1String(s.Time), s.Kind);
            if (s.GridMinutes) {
                TSchedEvent *ev = Sched->Events[Sched->Events.Count() - 1];
                ev->Put(QStringLiteral("TimeType"), QStringLiteral("1"));
                ev->Put(QStringLiteral("Hours"), QString(24, u'1'));
                ev->Put(QStringLiteral("Minutes"), QLatin1String(s.GridMinutes));
                ev->Put(QStringLiteral("Seconds"), QStringLiteral("0"));
            }
        }
        TSchedWeekState week(Ctx, false);
        week.SetMonday(QDate(2025, 3, 3));
        ASSERT_TRUE(Load(week)) << c.Name;
        const int perDay = int(c.Marks.size());
        ASSERT_EQ(week.Count(), 7 * perDay) << c.Name;
        int marked = 0;
        for (int k = 0; k < week.Count(); ++k) {
            EXPECT_EQ(week.Marked(k), c.Marks.at(k % perDay)) << c.Name << " start " << k;
            marked += c.Marks.at(k % perDay) ? 1 : 0;
            EXPECT_EQ(week.OccurrenceNote(k).contains(Tr(QStringLiteral("Sched-Week-Conflict"))), week.Marked(k));
        }
        EXPECT_EQ(week.MarkedCount(), marked) << c.Name;
        EXPECT_EQ(S(Voice.Said.last()),
                  S(QStringLiteral("A: ") + TransLang(QStringLiteral("Sched-Week-Loaded-Msg"), {week.Count(), marked})));
    }
}

TEST_F(SchedWeek, EachWeekShownIsSaidByItsNumberAndDays) {
    Daily(QStringLiteral("News"), QStringLiteral("10:00:00"), 2);
    TSchedWeekState week(Ctx, false);
    week.SetMonday(QDate(2025, 3, 3));
    ASSERT_TRUE(Load(week));
    EXPECT_TRUE(Voice.Said.contains(QStringLiteral("A: Kalenderwoche 10, 03.03.2025 bis 09.03.2025")))
        << S(Voice.Said.join('|'));
    week.SetMonday(week.Monday().addDays(7));
    ASSERT_TRUE(Load(week));
    EXPECT_TRUE(Voice.Said.contains(QStringLiteral("A: Kalenderwoche 11, 10.03.2025 bis 16.03.2025")))
        << S(Voice.Said.join('|'));
}

TEST_F(SchedWeek, RowsNotesAndSpeech) {
    Daily(QStringLiteral("News"), QStringLiteral("10:00:00"), 2);
    Daily(QStringLiteral("Promo"), QStringLiteral("10:00:05"), 2, false);
    TSchedWeekState week(Ctx, false);
    week.SetMonday(QDate(2025, 3, 5)); // a Wednesday: its Monday is shown
    EXPECT_EQ(week.Monday(), QDate(2025, 3, 3));
    ASSERT_TRUE(Load(week));
    ASSERT_EQ(week.Count(), 14);
    // A disabled event is listed, its note says so.
    EXPECT_EQ(S(week.OccurrenceNote(1)), "Konflikt, inaktiv");
    EXPECT_EQ(S(week.ListDay(0)), "Montag 03.03.");
    EXPECT_EQ(S(week.TimeOf(1)), "10:00:05");
    EXPECT_EQ(S(week.DayRowTask(1)), "Promo  (Konflikt, inaktiv)");
    EXPECT_EQ(S(week.DayHeading(6)), "So 09.03.");
    EXPECT_EQ(S(week.DayHint(6)), "Starts am Sonntag");
    EXPECT_EQ(S(week.RangeText()), "03.03.2025 bis 09.03.2025");
    EXPECT_EQ(S(week.Caption()), "Wochenansicht - 03.03.2025 bis 09.03.2025");
    EXPECT_EQ(S(week.SpeakOccurrence(12)), "Sonntag 10:00:00, News, Keine Gruppe, Konflikt");
    EXPECT_EQ(week.DayOf(13), 6);
    EXPECT_TRUE(week.SpeakOccurrence(14).isEmpty());
    EXPECT_TRUE(week.OccurrenceNote(-1).isEmpty());
}

TEST_F(SchedWeek, WeeksStepByCalendarDaysAcrossDaylightSavingChanges) {
    // Clocks go forward in Berlin on Sunday 30 March 2025 and back on Sunday 26 October.
    TZoneGuard zone("Europe/Berlin");
    Daily(QStringLiteral("Morning"), QStringLiteral("06:00:00"), 2);
    Daily(QStringLiteral("Late"), QStringLiteral("23:30:00"), 2);
    // Sunday evening, just before the change back.
    Clock.SetNow(QDateTime(QDate(2025, 10, 26), QTime(22, 0)));
    TSchedWeekState week(Ctx, false);
    EXPECT_EQ(week.Monday(), QDate(2025, 10, 20));
    week.NextWeek();
    EXPECT_EQ(week.Monday(), QDate(2025, 10, 27));
    week.PrevWeek();
    week.PrevWeek();
    EXPECT_EQ(week.Monday(), QDate(2025, 10, 13));
    // The week of the change forward, then the one after it.
    for (const QDate &monday : {QDate(2025, 3, 24), QDate(2025, 3, 31), QDate(2025, 10, 20)}) {
        week.SetMonday(monday);
        ASSERT_TRUE(Load(week));
        ASSERT_EQ(week.Count(), 14) << S(monday.toString());
        for (int k = 0; k < week.Count(); ++k) {
            EXPECT_EQ(week.DayOf(k), k / 2) << S(monday.toString()) << " " << k;
            EXPECT_EQ(S(week.TimeOf(k)), k % 2 ? "23:30:00" : "06:00:00") << S(monday.toString()) << " " << k;
            EXPECT_EQ(week.Occurrences().at(k).Start.date(), monday.addDays(k / 2));
        }
    }
    week.SetMonday(QDate(2025, 3, 24));
    week.NextWeek();
    EXPECT_EQ(week.Monday(), QDate(2025, 3, 31));
    week.ThisWeek();
    EXPECT_EQ(week.Monday(), QDate(2025, 10, 20));
}

TEST_F(SchedWeek, FailedListingLeavesNothingOfTheWeekBefore) {
    Daily(QStringLiteral("News"), QStringLiteral("10:00:00"), 2);
    TSchedWeekState week(Ctx, true);
    week.SetMonday(QDate(2025, 3, 3));
    ASSERT_TRUE(Load(week));
    ASSERT_EQ(week.Count(), 7);
    EXPECT_EQ(S(Sched->Calls.last()), "List local");
    Sched->ListOk = false;
    week.NextWeek();
    Voice.Said.clear();
    EXPECT_FALSE(Load(week));
    EXPECT_FALSE(week.Loaded());
    EXPECT_EQ(week.Count(), 0);
    EXPECT_EQ(week.MarkedCount(), 0);
    EXPECT_TRUE(week.RangeText().isEmpty());
    EXPECT_EQ(S(week.Caption()), "Wochenansicht");
    EXPECT_TRUE(week.SpeakOccurrence(0).isEmpty());
    EXPECT_EQ(Voice.Said, QStringList({QStringLiteral("A: ") + Tr(QStringLiteral("Sched-Wait-List-Msg")),
                                       QStringLiteral("R: ") + Tr(QStringLiteral("Sched-Load-Err-Msg"))}));
    // The next week's headings name its own days.
    EXPECT_EQ(S(week.DayHeading(0)), "Mo 10.03.");
    Sched->ListOk = true;
    ASSERT_TRUE(Load(week));
    EXPECT_EQ(S(week.RangeText()), "10.03.2025 bis 16.03.2025");
}

TEST_F(SchedWeek, ADayWithMoreStartsThanShownSaysSo) {
    // Two events every minute on Wednesday alone: more than a day shows.
    for (const char *task : {"a", "b"}) {
        Daily(QLatin1String(task), QStringLiteral("00:00:00"), 0);
        TSchedEvent *ev = Sched->Events[Sched->Events.Count() - 1];
        QString minutes;
        for (int m = 0; m < 60; ++m)
            minutes += QString::number(m) + u',';
        ev->Put(QStringLiteral("TimeType"), QStringLiteral("1"));
        ev->Put(QStringLiteral("Hours"), QString(24, u'1'));
        ev->Put(QStringLiteral("Minutes"), minutes);
        ev->Put(QStringLiteral("UseDaysOfWeek"), QStringLiteral("True"));
        ev->Put(QStringLiteral("Days"), QStringLiteral("0001000"));
    }
    Daily(QStringLiteral("News"), QStringLiteral("10:00:00"), 2);
    TSchedWeekState week(Ctx, false);
    week.SetMonday(QDate(2025, 3, 3));
    ASSERT_TRUE(Load(week));
    EXPECT_EQ(week.CappedDays(), QList<int>{2});
    EXPECT_EQ(week.Count(), TSchedWeekState::MaxStartsPerDay + 6); // Wednesday's News at 10:00 is among its first
    // The days after it are whole: News on Sunday is there.
    EXPECT_EQ(week.DayOf(week.Count() - 1), 6);
    EXPECT_EQ(S(Voice.Said.last()),
              S(QStringLiteral("A: ") + TransLang(QStringLiteral("Sched-Week-Loaded-Msg"), {week.Count(), 0}) +
                QStringLiteral(". ") +
                TransLang(QStringLiteral("Sched-Week-Capped-Msg"),
                          {TSchedWeekState::DayName(QDate(2025, 3, 5), true), TSchedWeekState::MaxStartsPerDay})));
}

// The playout system stops answering: the listing waits on a worker (the
// guard finds no request on the window's thread), the view says what it
// waits for, steps meanwhile only move the week, and the end is said as no
// answer, never as a week without starts. An answer for a view already
// closed is dropped.
TEST_F(SchedWeek, StalledPlayoutIsWaitedForOffTheWindowThreadAndSaidAsNoAnswer) {
    TPlayoutSim sim(QString(), QStringLiteral("demo"));
    KV_REQUIRE_SIM(sim);
    sim.Install();
    TCurlTransport shortTimeouts(500, 1500);
    SetHttpTransportForTests(&shortTimeouts);
    auto guard = std::make_unique<TGuardProbe>();
    Ctx.Scheduler = [] { return std::make_shared<TRadioBOSSScheduler>(); };
    {
        TSchedWeekState closed(Ctx, false);
        sim.Control(QStringLiteral("stall=1"));
        closed.LoadWeek();
        EXPECT_TRUE(closed.Busy());
    }
    sim.Control(QStringLiteral("stall=100"));
    TSchedWeekState week(Ctx, false);
    week.SetMonday(QDate(2025, 3, 3));
    int changes = 0;
    week.OnChanged = [&changes] { ++changes; };
    week.LoadWeek();
    EXPECT_TRUE(week.Busy());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(S(week.Caption()), "Wochenansicht - Warte auf RadioBOSS: Ereignisse werden gelesen");
    week.NextWeek();
    week.LoadWeek(); // merged into the listing on its way
    EXPECT_FALSE(Load(week));
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(S(week.FailText()), "RadioBOSS antwortet nicht");
    EXPECT_EQ(S(Voice.Said.last()), "R: RadioBOSS antwortet nicht");
    for (const QString &said : Voice.Said)
        EXPECT_FALSE(said.contains(QStringLiteral("keine Starts"))) << S(said);
    sim.Control(QStringLiteral("unstall"));
    ASSERT_TRUE(Load(week));
    EXPECT_EQ(week.Monday(), QDate(2025, 3, 10));
    EXPECT_EQ(S(week.Caption()), "Wochenansicht - 10.03.2025 bis 16.03.2025");
    EXPECT_TRUE(guard->Tripped.isEmpty()) << guard->Found();
    guard.reset();
    SetHttpTransportForTests(nullptr);
    SetBossInstance(false, {});
}
