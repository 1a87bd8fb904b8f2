// The event editor's values without widgets: loading, the checks of OK and of
// the template in their order, the time fields, defaults and limits, the
// insert modes, attributes the editor does not know, and a round trip of
// every attribute through the playout simulator.

#include "backend/scheduler/schedcontrol.h"
#include "backend/scheduler/schedevent.h"
#include "backend/scheduler/schedevents.h"
#include "backend/scheduler/schedtemplate.h"
#include "core/texts/texts.h"
#include "scheduler/schededitstate.h"
#include "simsupport/playoutsim.h"
#include "support/qtprint.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {
std::string S(const QString &T) { return T.toStdString(); }

QStringList Names(const TSchedEvent &Ev) {
    QStringList l;
    for (int i = 0; i < Ev.Count(); ++i)
        l << Ev.NameAt(i);
    return l;
}

class SchedEdit : public ::testing::Test {
protected:
    void SetUp() override {
        Dir.InstallLanguageFiles();
        ASSERT_TRUE(LoadTransTable(QStringLiteral("de")));
    }
    void TearDown() override { ResetTextsForTests(); }
    // A complete event that passes every check.
    static TSchedEvent GoodEvent() {
        TSchedEvent ev;
        SetDefaultEventAttrs(&ev);
        ev.Put("TaskName", "News");
        ev.Put("FileName", "D:\\News\\top.mp3");
        ev.Put("Time", "2026-01-05 07:00:00");
        return ev;
    }
    static TSchedEditState Loaded(const TSchedEvent &Ev) {
        TSchedEditState s;
        s.Load(Ev);
        return s;
    }
    TProgramDir Dir;
    TFakeClock Clock; // today is 2026-12-14
    TScriptedDialogs Dialogs;
};
} // namespace

TEST_F(SchedEdit, ChecksRunInTheirOrderStrictAndForTheTemplate) {
    // Everything wrong at once; each step mends the failure just reported.
    TSchedEditState s = Loaded(GoodEvent());
    s.Name = "  ";
    s.Actions = {"", "   "};
    s.Time = "7:30";
    s.UseDays = true;
    s.Day.fill(false);
    s.UseWeeks = true;
    s.Week.fill(false);
    s.Expire = 2;
    s.ExpTime = "25:00";
    s.RepeatPer = "2147483648";

    struct Step {
        const char *Key;
        TSchedEdTab Tab;
        TSchedEdField Focus;
        std::function<void(TSchedEditState &)> Mend;
    };
    const std::vector<Step> strict = {
        {"Sched-Ed-NoName-Spk", etGen, efName, [](TSchedEditState &x) { x.Name = "News"; }},
        {"Sched-Ed-NoAction-Spk", etGen, efActions, [](TSchedEditState &x) { x.Actions = {"", "D:\\a.mp3", ""}; }},
        {"Sched-Ed-BadTime-Spk", etTime, efTime, [](TSchedEditState &x) { x.Time = "07:30"; }},
        {"Sched-Ed-NoDay-Spk", etTime, efFirstDay, [](TSchedEditState &x) { x.Day[0] = true; }},
        {"Sched-Ed-NoWeek-Spk", etTime, efFirstWeek, [](TSchedEditState &x) { x.Week[4] = true; }},
        {"Sched-Ed-BadExpTime-Spk", etExp, efExpTime, [](TSchedEditState &x) { x.ExpTime = "23:59"; }},
        {"Sched-Ed-BadNum-Spk", etRep, efRepeatPer, [](TSchedEditState &x) { x.RepeatPer = "2147483647"; }},
    };
    // The template skips name, actions and the fixed time.
    const std::vector<Step> lenient = {strict.begin() + 3, strict.end()};

    for (const bool isStrict : {true, false}) {
        TSchedEditState t = s;
        TSchedEvent ev = GoodEvent();
        for (const Step &step : isStrict ? strict : lenient) {
            const TSchedStoreResult r = t.Store(ev, isStrict);
            ASSERT_FALSE(r.Ok) << step.Key;
            EXPECT_EQ(S(r.Key), step.Key) << isStrict;
            EXPECT_EQ(r.Tab, step.Tab) << step.Key;
            EXPECT_EQ(r.Focus, step.Focus) << step.Key;
            step.Mend(t);
        }
        const TSchedStoreResult done = t.Store(ev, isStrict);
        EXPECT_TRUE(done.Ok) << S(done.Key);
        EXPECT_EQ(S(ev.Get("Time")), isStrict ? "2026-01-05 07:30:00" : "2026-01-05 00:00:00");
    }
    EXPECT_TRUE(Dialogs.Questions.isEmpty());

    // Grid mode without an hour fails in both modes, after the fixed-time check's place.
    for (const bool isStrict : {true, false}) {
        TSchedEditState g = Loaded(GoodEvent());
        g.Grid = true;
        g.Hour.fill(false);
        g.UseDays = true;
        g.Day.fill(false);
        TSchedEvent ev = GoodEvent();
        const TSchedStoreResult r = g.Store(ev, isStrict);
        EXPECT_EQ(S(r.Key), "Sched-Ed-NoHour-Spk");
        EXPECT_EQ(r.Focus, efFirstHour);
    }

    // What earlier steps wrote stays written: a weekday failure leaves the
    // actions and the time kind written, the time itself not.
    TSchedEditState w = Loaded(GoodEvent());
    w.Actions = {"D:\\x.mp3", "", "D:\\y.mp3", "", ""};
    w.Grid = true;
    w.Hour.fill(true);
    w.UseDays = true;
    w.Day.fill(false);
    TSchedEvent ev = GoodEvent();
    EXPECT_FALSE(w.Store(ev, true).Ok);
    EXPECT_EQ(S(ev.Get("FileName")), "D:\\x.mp3\r\nD:\\y.mp3");
    EXPECT_EQ(S(ev.Get("TimeType")), "1");
    EXPECT_EQ(S(ev.Get("Time")), "2026-01-05 07:00:00");
}

TEST_F(SchedEdit, CueNextOnEndQuestion) {
    struct Case {
        QStringList Actions;
        bool Imm, Above;
        bool Asks;
        const char *Message; // nullptr: not asked
        int MemoLine;
    };
    const Case cases[] = {
        {{"CueNextOnEnd"}, false, false, true, "CueNextOnEnd braucht \"Sofort starten\" oder \"Überlagern\". Trotzdem speichern?", 0},
        {{"CueNextOnEnd"}, true, false, false, nullptr, 0},
        {{"cuenextonend"}, false, true, false, nullptr, 0},
        {{"D:\\a.mp3"}, false, false, false, nullptr, 0},
        // A second one after blank memo lines: the caret goes to that memo line.
        {{"CueNextOnEnd", "", "", "D:\\a.mp3", "CueNextOnEnd"}, true, false, true,
         "CueNextOnEnd steht in Zeile 5, wirkt aber nur als erste Aktion. Trotzdem speichern?", 4},
        {{"", "D:\\a.mp3", "x CueNextOnEnd"}, false, false, true,
         "CueNextOnEnd steht in Zeile 3, wirkt aber nur als erste Aktion. CueNextOnEnd braucht \"Sofort starten\" "
         "oder \"Überlagern\". Trotzdem speichern?",
         2},
    };
    for (const Case &c : cases) {
        TSchedEditState s = Loaded(GoodEvent());
        s.Actions = c.Actions;
        s.Imm = c.Imm;
        s.Above = c.Above;
        // No: the store stops on the General tab with the caret on the line.
        Dialogs.Questions.clear();
        Dialogs.Answers = {mrNo};
        TSchedEvent ev = GoodEvent();
        const TSchedStoreResult no = s.Store(ev, true);
        ASSERT_EQ(Dialogs.Questions.size(), c.Asks ? 1 : 0) << S(c.Actions.join('/'));
        if (!c.Asks) {
            EXPECT_TRUE(no.Ok);
            Dialogs.Answers.clear();
            continue;
        }
        EXPECT_EQ(Dialogs.Questions.first().Text, QString::fromUtf8(c.Message));
        EXPECT_EQ(Dialogs.Questions.first().Type, mtWarning);
        EXPECT_EQ(Dialogs.Questions.first().Default, mbNo);
        EXPECT_FALSE(no.Ok);
        EXPECT_TRUE(no.Key.isEmpty());
        EXPECT_EQ(no.Focus, efActions);
        EXPECT_EQ(no.CaretLine, c.MemoLine);
        EXPECT_EQ(S(ev.Get("FileName")), "D:\\News\\top.mp3"); // nothing written yet
        // Yes: stored. The template never asks.
        Dialogs.Answers = {mrYes};
        EXPECT_TRUE(s.Store(ev, true).Ok);
        EXPECT_TRUE(s.Store(ev, false).Ok);
        EXPECT_EQ(Dialogs.Questions.size(), 2);
    }
}

TEST_F(SchedEdit, TimeFields) {
    const struct {
        const char *Text;
        bool Valid;
        const char *Stored; // as written into "Time" (strict) when valid
    } cases[] = {
        {"07:30", true, "07:30:00"},      {"07:30:15", true, "07:30:15"}, {"07.30", true, "07:30:00"},
        {"  07:30  ", true, "07:30:00"},  {"00:00", true, "00:00:00"},    {"23:59:59", true, "23:59:59"},
        {"07:30:xx", true, "07:30:00"},   {"07:30:5", true, "07:30:05"},  {"7:30", false, nullptr},
        {"24:00", false, nullptr},        {"23:60", false, nullptr},      {"23:59:60", false, nullptr},
        {"-1:30", false, nullptr},        {"+7:30", false, nullptr},      {"ab:cd", false, nullptr},
        {"", false, nullptr},             {"0730", false, nullptr},       {"07:3", false, nullptr},
        {"07:-1", false, nullptr},        {"07:30:-1", false, nullptr},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ReadTimeField(QString::fromUtf8(c.Text)).Valid(), c.Valid) << c.Text;
        TSchedEditState s = Loaded(GoodEvent());
        s.Time = QString::fromUtf8(c.Text);
        s.Expire = 1;
        s.ExpTime = QString::fromUtf8(c.Text);
        s.ExpDate = QDate(2027, 2, 3);
        TSchedEvent ev = GoodEvent();
        const TSchedStoreResult r = s.Store(ev, true);
        if (c.Valid) {
            EXPECT_TRUE(r.Ok) << c.Text;
            EXPECT_EQ(S(ev.Get("Time")), std::string("2026-01-05 ") + c.Stored) << c.Text;
            EXPECT_EQ(S(ev.Get("DelTaskTime")), std::string("2027-02-03 ") + c.Stored) << c.Text;
        } else {
            EXPECT_EQ(S(r.Key), "Sched-Ed-BadTime-Spk") << c.Text;
            s.Time = "08:00";
            EXPECT_EQ(S(s.Store(ev, true).Key), "Sched-Ed-BadExpTime-Spk") << c.Text;
        }
    }

    // Loading: the time part of "Time"; a date alone gives an empty time
    // field, and storing it without "use date" takes today's date.
    const struct {
        const char *Time;
        const char *Field;
        QDate Date;
    } loads[] = {
        {"2026-01-05 07:00:00", "07:00:00", QDate(2026, 1, 5)},
        {" 2026-01-05 07:00:00.123 ", "07:00:00", QDate(2026, 1, 5)},
        {"2026-01-05", "", QDate(2026, 1, 5)},
        {"", "", QDate(2026, 12, 14)},
        {"2026-02-30 07:00:00", "07:00:00", QDate(2026, 12, 14)}, // no such date: today
    };
    for (const auto &l : loads) {
        TSchedEvent ev = GoodEvent();
        ev.Put("Time", l.Time);
        const TSchedEditState s = Loaded(ev);
        EXPECT_EQ(S(s.Time), l.Field) << l.Time;
        EXPECT_EQ(s.Date, l.Date) << l.Time;
    }
    TSchedEvent dateOnly = GoodEvent();
    dateOnly.Put("Time", "2026-01-05");
    TSchedEditState d = Loaded(dateOnly);
    d.Time = "09:15";
    ASSERT_TRUE(d.Store(dateOnly, true).Ok);
    EXPECT_EQ(S(dateOnly.Get("Time")), "2026-12-14 09:15:00");
    // With "use date" the picker's date counts; in grid mode the old time of day stays.
    TSchedEvent grid = GoodEvent();
    TSchedEditState g = Loaded(grid);
    g.Grid = true;
    g.UseDate = true;
    g.Date = QDate(2027, 7, 1);
    ASSERT_TRUE(g.Store(grid, true).Ok);
    EXPECT_EQ(S(grid.Get("Time")), "2027-07-01 07:00:00");
    // "DelTaskTime" without a time loads as midnight.
    TSchedEvent exp = GoodEvent();
    exp.Put("DelTaskTime", "2026-03-01");
    EXPECT_EQ(S(Loaded(exp).ExpTime), "00:00:00");
}

TEST_F(SchedEdit, DefaultsAndLimits) {
    // Typed values and what is stored.
    const struct {
        const char *Attr;
        std::function<void(TSchedEditState &, const QString &)> Set;
        const char *Typed, *Stored; // Stored nullptr: refused as too large
    } stores[] = {
        {"nRepeatPer", [](TSchedEditState &s, const QString &v) { s.RepeatPer = v; }, "", "10"},
        {"nRepeatPer", [](TSchedEditState &s, const QString &v) { s.RepeatPer = v; }, "0", "1"},
        {"nRepeatPer", [](TSchedEditState &s, const QString &v) { s.RepeatPer = v; }, "-5", "1"},
        {"nRepeatPer", [](TSchedEditState &s, const QString &v) { s.RepeatPer = v; }, " 15 ", "15"},
        {"nRepeatPer", [](TSchedEditState &s, const QString &v) { s.RepeatPer = v; }, "0x10", "10"},
        {"nRepeatPer", [](TSchedEditState &s, const QString &v) { s.RepeatPer = v; }, "+5", "10"},
        {"nRepeatPer", [](TSchedEditState &s, const QString &v) { s.RepeatPer = v; }, "1 5", "10"},
        {"nRepeatPer", [](TSchedEditState &s, const QString &v) { s.RepeatPer = v; }, "2147483648", nullptr},
        {"nRepeat", [](TSchedEditState &s, const QString &v) { s.RepeatCnt = v; }, "", "1"},
        {"nRepeat", [](TSchedEditState &s, const QString &v) { s.RepeatCnt = v; }, "0", "1"},
        {"nRepeat", [](TSchedEditState &s, const QString &v) { s.RepeatCnt = v; }, "99999999999999999999", nullptr},
        {"FillerMaxAmount", [](TSchedEditState &s, const QString &v) { s.FillerMax = v; }, "", "120"},
        {"FillerMaxAmount", [](TSchedEditState &s, const QString &v) { s.FillerMax = v; }, "-3", "0"},
        {"FillerMinAmount", [](TSchedEditState &s, const QString &v) { s.FillerMin = v; }, "", "0"},
        {"FillerMinAmount", [](TSchedEditState &s, const QString &v) { s.FillerMin = v; }, "-3", "0"},
        {"FillerMinAmount", [](TSchedEditState &s, const QString &v) { s.FillerMin = v; }, "2147483647", "2147483647"},
        {"DurationLimit", [](TSchedEditState &s, const QString &v) { s.DurationText = v; }, "abc", "0"},
        {"DurationLimit", [](TSchedEditState &s, const QString &v) { s.DurationText = v; }, "-7", "-7"},
        {"DurationLimit", [](TSchedEditState &s, const QString &v) { s.DurationText = v; }, "-2147483648", "-2147483648"},
        {"DurationLimit", [](TSchedEditState &s, const QString &v) { s.DurationText = v; }, "-2147483649", nullptr},
        // The wait time: minutes and seconds, negatives as 0, seconds beyond 59 allowed.
        {"MaxTimeWaitSec", [](TSchedEditState &s, const QString &v) { s.WaitMin = v; s.WaitSec = "90"; }, "2", "210"},
        {"MaxTimeWaitSec", [](TSchedEditState &s, const QString &v) { s.WaitMin = v; s.WaitSec = "-4"; }, "-1", "0"},
        {"MaxTimeWaitSec", [](TSchedEditState &s, const QString &v) { s.WaitMin = v; s.WaitSec = "x"; }, "x", "0"},
        {"MaxTimeWaitSec", [](TSchedEditState &s, const QString &v) { s.WaitMin = v; s.WaitSec = "7"; }, "35791394", "2147483647"},
        // Minutes that would overflow the wait time once turned into seconds.
        {"MaxTimeWaitSec", [](TSchedEditState &s, const QString &v) { s.WaitMin = v; s.WaitSec = "8"; }, "35791394", nullptr},
        {"MaxTimeWaitSec", [](TSchedEditState &s, const QString &v) { s.WaitMin = v; s.WaitSec = "0"; }, "35791395", nullptr},
        {"MaxTimeWaitSec", [](TSchedEditState &s, const QString &v) { s.WaitMin = v; s.WaitSec = "0"; }, "153722867280912931", nullptr},
        {"MaxTimeWaitSec", [](TSchedEditState &s, const QString &v) { s.WaitMin = "0"; s.WaitSec = v; }, "9223372036854775807", nullptr},
    };
    for (const auto &c : stores) {
        TSchedEditState s = Loaded(GoodEvent());
        c.Set(s, QString::fromUtf8(c.Typed));
        TSchedEvent ev = GoodEvent();
        const QString before = ev.Get(c.Attr);
        const TSchedStoreResult r = s.Store(ev, true);
        if (c.Stored) {
            EXPECT_TRUE(r.Ok) << c.Attr << " " << c.Typed;
            EXPECT_EQ(S(ev.Get(c.Attr)), c.Stored) << c.Attr << " " << c.Typed;
        } else {
            EXPECT_EQ(S(r.Key), "Sched-Ed-BadNum-Spk") << c.Attr << " " << c.Typed;
            EXPECT_EQ(ev.Get(c.Attr), before) << c.Attr;
            EXPECT_FALSE(s.Store(ev, false).Ok) << "the template is refused too";
        }
    }

    // The field to mend gets the focus: minutes that alone are too many, else the seconds.
    TSchedEditState wait = Loaded(GoodEvent());
    wait.WaitMin = "35791395";
    TSchedEvent waitEv = GoodEvent();
    EXPECT_EQ(wait.Store(waitEv, true).Focus, efWaitMin);
    wait.WaitMin = "35791394";
    wait.WaitSec = "8";
    EXPECT_EQ(wait.Store(waitEv, true).Focus, efWaitSec);

    // Loaded values and their limits.
    const struct {
        const char *Attr, *Value;
        std::function<QString(const TSchedEditState &)> Shown;
        const char *Expected;
    } loads[] = {
        {"MuteLev", "150", [](const TSchedEditState &s) { return QString::number(s.MuteLev); }, "100"},
        {"MuteLev", "-1", [](const TSchedEditState &s) { return QString::number(s.MuteLev); }, "0"},
        {"MuteLev", "loud", [](const TSchedEditState &s) { return QString::number(s.MuteLev); }, "50"},
        {"MuteLev", "99999999999999999999", [](const TSchedEditState &s) { return QString::number(s.MuteLev); }, "100"},
        {"DelTaskAction", "7", [](const TSchedEditState &s) { return QString::number(s.Expire); }, "0"},
        {"DelTaskAction", " 3 ", [](const TSchedEditState &s) { return QString::number(s.Expire); }, "3"},
        {"MaxTimeWaitAction", "2", [](const TSchedEditState &s) { return QString::number(s.WaitAction); }, "0"},
        {"MaxTimeWaitAction", "1", [](const TSchedEditState &s) { return QString::number(s.WaitAction); }, "1"},
        {"MaxTimeWaitSec", "125", [](const TSchedEditState &s) { return s.WaitMin + '/' + s.WaitSec; }, "2/5"},
        {"MaxTimeWaitSec", "-4", [](const TSchedEditState &s) { return s.WaitMin + '/' + s.WaitSec; }, "0/0"},
        {"MaxTimeWaitSec", "2147483647", [](const TSchedEditState &s) { return s.WaitMin + '/' + s.WaitSec; }, "35791394/7"},
        {"nRepeatPer", " 30 ", [](const TSchedEditState &s) { return s.RepeatPer; }, "30"},
        {"DTMFString", " 12# ", [](const TSchedEditState &s) { return s.DTMF; }, " 12# "},
        {"DoNotMarkAsScheduled", "True", [](const TSchedEditState &s) { return QString::number(s.InsertAs); }, "1"},
        {"Imm", "1", [](const TSchedEditState &s) { return QString::number(s.Imm); }, "0"},       // only "True" is set
        {"Imm", "tRUE", [](const TSchedEditState &s) { return QString::number(s.Imm); }, "1"},
        {"EnabledEvent", "1", [](const TSchedEditState &s) { return QString::number(s.Enabled); }, "1"}, // except here
        {"TimeType", "1", [](const TSchedEditState &s) { return QString::number(s.Grid); }, "1"},
        {"TimeType", "2", [](const TSchedEditState &s) { return QString::number(s.Grid); }, "0"},
    };
    for (const auto &l : loads) {
        TSchedEvent ev = GoodEvent();
        ev.Put(l.Attr, l.Value);
        EXPECT_EQ(S(l.Shown(Loaded(ev))), l.Expected) << l.Attr << "=" << l.Value;
    }
    // The mute level, the stored Booleans and the trimmed texts as written.
    TSchedEditState s = Loaded(GoodEvent());
    s.MuteLev = 30;
    s.DTMF = " 12# ";
    s.ArtworkFN = " D:\\a.jpg ";
    TSchedEvent ev = GoodEvent();
    ASSERT_TRUE(s.Store(ev, true).Ok);
    EXPECT_EQ(S(ev.Get("MuteLev")), "30");
    EXPECT_EQ(S(ev.Get("DTMFString")), "12#");
    EXPECT_EQ(S(ev.Get("SetArtworkFN")), "D:\\a.jpg");
    EXPECT_EQ(S(ev.Get("EnabledEvent")), "True");
    EXPECT_EQ(S(ev.Get("DoNotMarkAsScheduled")), "False");
}

TEST_F(SchedEdit, InsertModes) {
    const struct {
        std::vector<const char *> Set;
        int Mode;
    } cases[] = {
        {{}, 0},
        {{"ClearMainPlaylist"}, 1},
        {{"DelPrev"}, 2},
        {{"Enqueue"}, 3},
        {{"AddToPlaylistEnd"}, 4},
        {{"ClearMainPlaylist", "Enqueue"}, 1}, // the first set one wins
        {{"Enqueue", "AddToPlaylistEnd"}, 3},
        {{"DelPrev", "AddToPlaylistEnd"}, 2},
    };
    const char *attrs[] = {"ClearMainPlaylist", "DelPrev", "Enqueue", "AddToPlaylistEnd"};
    for (const auto &c : cases) {
        TSchedEvent ev = GoodEvent();
        for (const char *a : c.Set)
            ev.Put(a, "True");
        TSchedEditState s = Loaded(ev);
        EXPECT_EQ(s.InsertPos, c.Mode);
        ASSERT_TRUE(s.Store(ev, true).Ok);
        // Stored with exactly the one attribute of the mode set.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(S(ev.Get(attrs[i])), i + 1 == c.Mode ? "True" : "False") << attrs[i] << " mode " << c.Mode;
    }
    // "1" does not read as set.
    TSchedEvent one = GoodEvent();
    one.Put("DelPrev", "1");
    EXPECT_EQ(TSchedEditState::InsertModeOf(one), 0);
}

TEST_F(SchedEdit, UnknownAttributesKeepTheirPlacesAndValues) {
    TSchedEvent ev;
    ev.Put("Id", "42");
    ev.Put("XFuture", "keep me");
    ev.Put("taskname", "Old");            // another spelling of a known name
    ev.Put("Hours", "000000000000000000000001");
    ev.Put("Minutes", "5");
    ev.Put("Seconds", "9");
    ev.Put("DelTaskTime", "2020-01-01 01:02:03");
    ev.Put("Time", "2026-01-05 07:00:00");
    ev.Put("NextRunStr", "tomorrow");
    ev.Put("FileName", "D:\\a.mp3");
    const TSchedEvent original = [&] {
        TSchedEvent c;
        c.Assign(&ev);
        return c;
    }();
    TSchedEditState s = Loaded(ev);
    // Loading writes nothing.
    EXPECT_EQ(Names(ev), Names(original));
    EXPECT_EQ(ev.ToXML(), original.ToXML());
    s.Name = "New";
    ASSERT_TRUE(s.Store(ev, true).Ok);
    // The event's own attributes keep their places (and spelling); the others
    // follow in the editor's write order.
    const QStringList names = Names(ev);
    EXPECT_EQ(names.mid(0, 10), Names(original));
    const QStringList expectedTail = {
        "TimeType", "GroupName", "UseDaysOfWeek", "Days", "UseWeeks", "Weeks", "UseDate", "EveryYear",
        "DelTaskAction", "DelTaskUseDate", "DelTaskEveryYear", "IsDurationLimit", "DurationLimit", "DTMFOn",
        "DTMFString", "DTMFOnly", "DTMFExitOn", "DTMFExitString", "bRepeat", "nRepeatPer", "RepeatLimit", "nRepeat",
        "MaxTimeWaitOn", "MaxTimeWaitSec", "MaxTimeWaitAction", "TaskNameAsTitle", "SetArtwork", "SetArtworkFN",
        "DoNotRunIfHasScheduled", "DoNotRunIfStopped", "ClearMainPlaylist", "DelPrev", "Enqueue", "AddToPlaylistEnd",
        "DoNotMarkAsScheduled", "Imm", "StartEarlier", "Shuffle", "Above", "MuteLev", "PausePlaylist", "OverrideRelay",
        "UseFillers", "FillersSource", "FillersRecurse", "FillerMaxAmount", "FillerMinAmount", "FillerAllowMax",
        "FillerMultiple", "EnabledEvent"};
    EXPECT_EQ(names.mid(10), expectedTail);
    EXPECT_EQ(S(ev.Get("Id")), "42");
    EXPECT_EQ(S(ev.Get("XFuture")), "keep me");
    EXPECT_EQ(S(ev.Get("NextRunStr")), "tomorrow");
    EXPECT_EQ(S(ev.Get("TaskName")), "New");
    // Fixed time: the grid's values stay; expiry 0: "DelTaskTime" stays.
    EXPECT_EQ(S(ev.Get("Hours")), "000000000000000000000001");
    EXPECT_EQ(S(ev.Get("Minutes")), "5");
    EXPECT_EQ(S(ev.Get("Seconds")), "9");
    EXPECT_EQ(S(ev.Get("DelTaskTime")), "2020-01-01 01:02:03");
}

TEST_F(SchedEdit, NewEventWithoutTemplateStartsFromTheDefaults) {
    // An empty scheduler has taught no template: the built-in defaults.
    ASSERT_FALSE(QFile::exists(SchedTemplateFile()));
    TSchedEvent ev;
    ev.Put("Stale", "x");
    EXPECT_FALSE(NewEventAttrs(&ev));
    TSchedEvent defaults;
    SetDefaultEventAttrs(&defaults);
    EXPECT_EQ(ev.ToXML(), defaults.ToXML());
    // Opening the editor on it writes nothing anywhere; the first event can be made.
    TSchedEditState s = Loaded(ev);
    EXPECT_FALSE(QFile::exists(SchedTemplateFile()));
    EXPECT_EQ(ev.ToXML(), defaults.ToXML());
    s.Name = "First";
    s.Actions = {"D:\\first.mp3"};
    s.Time = "06:00";
    ASSERT_TRUE(s.Store(ev, true).Ok);
    EXPECT_EQ(S(ev.Get("Time")), "2026-12-14 06:00:00");

    // With a template, the template.
    TSchedEvent tpl;
    tpl.Put("MuteLev", "20");
    tpl.Put("XFuture", "1");
    ASSERT_TRUE(SchedSaveTemplate(&tpl));
    TSchedEvent fromTpl;
    EXPECT_TRUE(NewEventAttrs(&fromTpl));
    EXPECT_EQ(S(fromTpl.Get("MuteLev")), "20");
    EXPECT_EQ(Names(fromTpl), (QStringList{"MuteLev", "XFuture"}));
    EXPECT_FALSE(NewEventAttrs(nullptr));
}

TEST_F(SchedEdit, TemplateTakesTheScreenNonStrictly) {
    TSchedEvent ev = GoodEvent();
    TSchedEditState s = Loaded(ev);
    s.Name.clear();
    s.Actions.clear();
    s.Time = "bad";
    s.MuteLev = 77;
    const QString before = ev.ToXML();
    EXPECT_EQ(S(s.SaveAsTemplate(ev)), "Sched-Ed-Tpl-OK-Msg");
    EXPECT_EQ(ev.ToXML(), before); // the edited event stays as it was
    const QString text = Dir.ReadText(QStringLiteral("SchedTemplate.txt"));
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nMuteLev=77\r\n"))) << S(text);
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nTaskName=\r\n"))) << S(text);
    // A check that holds for the template too refuses it, with its own result.
    s.UseWeeks = true;
    s.Week.fill(false);
    TSchedStoreResult failed;
    EXPECT_TRUE(s.SaveAsTemplate(ev, &failed).isEmpty());
    EXPECT_EQ(S(failed.Key), "Sched-Ed-NoWeek-Spk");
    // A template that cannot be written.
    s.UseWeeks = false;
    QFile::remove(SchedTemplateFile());
    ASSERT_TRUE(QDir().mkpath(SchedTemplateFile()));
    EXPECT_EQ(S(s.SaveAsTemplate(ev)), "Sched-Ed-Tpl-Err-Msg");
}

TEST_F(SchedEdit, CheckBoxGroupsSummariesAndEnables) {
    TSchedEditState s = Loaded(GoodEvent());
    s.Day.fill(false);
    s.Day[0] = true; // the first box on screen is Monday
    EXPECT_EQ(S(s.DaysString()), "0100000");
    s.Day[6] = true; // the last is Sunday
    EXPECT_EQ(S(s.DaysString()), "1100000");
    s.UseDays = false;
    EXPECT_EQ(S(s.DaysSummary()), "Wochentage nicht benutzt.");
    s.UseDays = true;
    EXPECT_EQ(S(s.DaysSummary()), "Wochentage: Mo So.");
    EXPECT_EQ(TSchedEditState::DayCaptions(),
              (QStringList{"Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag", "Sonntag"}));
    s.Hour.fill(false);
    EXPECT_EQ(S(s.HoursSummary()), "Keine Stunde ausgewählt.");
    for (int h : {0, 1, 2, 8, 23})
        s.Hour[h] = true;
    EXPECT_EQ(S(s.HoursString()), "111000001000000000000001");
    EXPECT_EQ(S(s.HoursSummary()), "Stunden: 0-2 8 23.");
    s.UseWeeks = true;
    s.Week.fill(false);
    EXPECT_EQ(S(s.WeeksSummary()), "Keine Woche ausgewählt.");
    s.Week[1] = s.Week[4] = true;
    EXPECT_EQ(S(s.WeeksString()), "01001");
    EXPECT_EQ(S(s.WeeksSummary()), "Wochen: 2. Woche 5. Woche.");
    // Loading the masks back.
    TSchedEvent ev = GoodEvent();
    ev.Put("Days", "1000001");
    ev.Put("Weeks", "1");
    ev.Put("Hours", "1");
    const TSchedEditState l = Loaded(ev);
    EXPECT_TRUE(l.Day[5] && l.Day[6]);
    EXPECT_EQ(S(l.DaysString()), "1000001");
    EXPECT_EQ(S(l.WeeksString()), "00000"); // too short: nothing checked
    EXPECT_EQ(S(l.HoursString()), "000000000000000000000000");

    // Short name lists label the boxes with numbers.
    auto t = std::make_shared<TTextTable>(*TextTable());
    t->Set("Sched-Days-Long", "Sonntag,Montag");
    t->Set("Sched-Ed-Week-Names", "a,b,c,d");
    SetTextTable(t);
    EXPECT_EQ(TSchedEditState::DayCaptions(), (QStringList{"2", "3", "4", "5", "6", "7", "1"}));
    EXPECT_EQ(TSchedEditState::WeekCaptions(), (QStringList{"1", "2", "3", "4", "5"}));

    // Enabling rules.
    TSchedEditState e = Loaded(GoodEvent());
    EXPECT_TRUE(e.Enables().NotAbove);
    EXPECT_FALSE(e.Enables().AboveParts);
    e.Above = true;
    e.Artwork = true;
    EXPECT_FALSE(e.Enables().NotAbove);
    EXPECT_FALSE(e.Enables().ArtworkFN);
    EXPECT_TRUE(e.Enables().AboveParts);
    e.Above = false;
    EXPECT_TRUE(e.Enables().ArtworkFN);
    e.Repeat = true;
    EXPECT_TRUE(e.Enables().RepeatPer);
    EXPECT_FALSE(e.Enables().RepeatCnt);
    e.RepeatLim = true;
    EXPECT_TRUE(e.Enables().RepeatCnt);
    e.Repeat = false;
    EXPECT_FALSE(e.Enables().RepeatCnt);
    e.ExpUseDate = true;
    EXPECT_FALSE(e.Enables().ExpDate); // no expiry action
    EXPECT_FALSE(e.Enables().ExpTime);
    e.Expire = 1;
    EXPECT_TRUE(e.Enables().ExpDate);
    e.Grid = true;
    EXPECT_FALSE(e.Enables().Time);
    EXPECT_TRUE(e.Enables().Grid);
}

TEST_F(SchedEdit, ActionLines) {
    TSchedEditState s;
    s.Actions = {"D:\\a.mp3", "  ", "http://u:secret@host/x?y=1"};
    EXPECT_EQ(S(s.ActionLineText(0)), "Zeile 1: D:\\a.mp3");
    EXPECT_EQ(S(s.ActionLineText(1)), "Zeile 2: leer");
    // The line is read as it stands but for the login.
    EXPECT_EQ(S(s.ActionLineText(2)), "Zeile 3: http://(Anmeldung verborgen)@host/x?y=1");
    EXPECT_TRUE(s.ActionLineText(3).isEmpty());

    // The wizard's line: the caret's, or the only non-blank one.
    const struct {
        QStringList Actions;
        int Caret;
        bool New;
        int Target;
    } cases[] = {
        {{"a", "", ""}, 2, false, 0},  // a blank line, one non-blank: that one
        {{"a", "", "b"}, 1, false, 1}, // two non-blank: the blank line itself
        {{"a", "b"}, 1, false, 1},
        {{"a"}, -1, false, 0},
        {{"a", "b"}, 5, false, -1},
        {{}, 0, false, -1},
        {{"a", "b"}, 1, true, -1},
    };
    for (const auto &c : cases) {
        TSchedEditState w;
        w.Actions = c.Actions;
        EXPECT_EQ(w.WizardTargetLine(c.Caret, c.New), c.Target) << S(c.Actions.join('/')) << " caret " << c.Caret;
    }
    TSchedEditState w;
    w.Actions = {"a", ""};
    EXPECT_EQ(w.ApplyWizardLine(1, "b"), 1);
    EXPECT_EQ(w.ApplyWizardLine(-1, "c"), 2);
    EXPECT_EQ(w.Actions, (QStringList{"a", "b", "c"}));

    // Deleting: the caret stays, or goes to the new last line.
    auto del = w.DeleteActionLine(2);
    EXPECT_TRUE(del.Deleted);
    EXPECT_EQ(del.Caret, 1);
    EXPECT_EQ(S(del.Message), "Zeile 3 gelöscht, 2 Aktionen übrig.");
    del = w.DeleteActionLine(0);
    EXPECT_EQ(del.Caret, 0);
    EXPECT_EQ(S(del.Message), "Zeile 1 gelöscht, eine Aktion übrig.");
    del = w.DeleteActionLine(0);
    EXPECT_EQ(S(del.Message), "Zeile 1 gelöscht, keine Aktion mehr übrig.");
    EXPECT_EQ(del.Caret, 0);
    del = w.DeleteActionLine(0);
    EXPECT_FALSE(del.Deleted);
    EXPECT_EQ(S(del.Message), "Keine Zeile zum Löschen.");
}

// Every attribute the editor edits, through the playout system and back.
TEST_F(SchedEdit, EveryAttributeRoundTripsThroughThePlayoutSystem) {
    TPlayoutSim sim{QString(), QStringLiteral("demo")};
    KV_REQUIRE_SIM(sim);
    sim.Install();
    SetSchedProfileName(QStringLiteral("Studio"));

    TSchedEvent ev;
    ev.Put("XBefore", "first");
    SetDefaultEventAttrs(&ev);
    ev.Put("XAfter", "last & <odd> \"quoted\"");
    TSchedEditState s = Loaded(ev);
    // Every value away from its default.
    s.Name = "Top of the hour";
    s.Group = "News [#FF8000]";
    s.Enabled = false;
    s.Actions = {"CueNextOnEnd", "D:\\News\\intro.mp3", "", "http://u:p@host/feed?x=1&y=2"};
    s.Imm = true;
    s.Grid = true;
    s.Hour.fill(false);
    s.Hour[6] = s.Hour[7] = s.Hour[18] = true;
    s.Minutes = "0,30";
    s.Seconds = "15";
    s.UseDate = true;
    s.Date = QDate(2027, 3, 9);
    s.EveryYear = true;
    s.UseDays = true;
    s.Day = {true, false, true, false, true, false, true};
    s.UseWeeks = true;
    s.Week = {false, true, false, true, false};
    s.Expire = 3;
    s.ExpTime = "22:15:30";
    s.ExpUseDate = true;
    s.ExpDate = QDate(2027, 12, 31);
    s.ExpEveryYear = true;
    s.Duration = true;
    s.DurationText = "-90";
    s.DTMFOn = true;
    s.DTMF = "12#";
    s.DTMFOnly = true;
    s.DTMFExit = true;
    s.DTMFExitText = "*9";
    s.Repeat = true;
    s.RepeatPer = "45";
    s.RepeatLim = true;
    s.RepeatCnt = "3";
    s.MaxWait = true;
    s.WaitMin = "4";
    s.WaitSec = "20";
    s.WaitAction = 1;
    s.NameTitle = true;
    s.Artwork = true;
    s.ArtworkFN = "D:\\Art\\news.jpg";
    s.NoIfSched = true;
    s.NoIfStop = true;
    s.InsertPos = 3;
    s.InsertAs = 1;
    s.Earlier = true;
    s.Shuffle = true;
    s.Above = true;
    s.MuteLev = 35;
    s.Pause = true;
    s.OverRelay = true;
    s.Fillers = true;
    s.FillerSrc = "D:\\Fillers";
    s.FillerRec = true;
    s.FillerMax = "240";
    s.FillerMin = "30";
    s.FillerAny = true;
    s.FillerMult = true;
    ASSERT_TRUE(s.Store(ev, true).Ok);
    EXPECT_TRUE(Dialogs.Questions.isEmpty());

    TSchedEvents before;
    ASSERT_TRUE(Sched_List(&before, false));
    ASSERT_TRUE(Sched_Add(&ev, false));
    TSchedEvents after;
    ASSERT_TRUE(Sched_List(&after, false));
    ASSERT_EQ(after.Count(), before.Count() + 1);
    TSchedEvent *back = after[after.Count() - 1];
    ASSERT_FALSE(back->Id().isEmpty());
    // Every attribute came back in its place with its value; the playout system added the Id.
    for (int i = 0; i < ev.Count(); ++i) {
        EXPECT_EQ(S(back->NameAt(i)), S(ev.NameAt(i)));
        EXPECT_EQ(S(back->Get(ev.NameAt(i))), S(ev.ValueAt(i))) << S(ev.NameAt(i));
    }
    // Beyond them only what it computes itself (the Id, the next and last run).
    for (int i = ev.Count(); i < back->Count(); ++i)
        EXPECT_TRUE(IsPeerComputedAttr(back->NameAt(i))) << S(back->NameAt(i));

    // Loaded again, the editor shows exactly what was stored; stored again, nothing changes.
    TSchedEditState again = Loaded(*back);
    TSchedEditState expected = s;
    expected.Actions = {"CueNextOnEnd", "D:\\News\\intro.mp3", "http://u:p@host/feed?x=1&y=2"}; // blank lines go
    expected.Time = "00:00:00"; // the grid keeps the event's old time of day
    EXPECT_EQ(again, expected);
    const QString xml = back->ToXML();
    ASSERT_TRUE(again.Store(*back, true).Ok);
    EXPECT_EQ(back->ToXML(), xml);
    ASSERT_TRUE(Sched_Update(back, false));
    TSchedEvents third;
    ASSERT_TRUE(Sched_List(&third, false));
    // What the playout system computes (the time to the next run) moves on between two listings.
    auto kept = [](const TSchedEvent &E) {
        TSchedEvent k;
        for (int i = 0; i < E.Count(); ++i)
            if (!IsPeerComputedAttr(E.NameAt(i)) || E.NameAt(i) == QLatin1String("Id"))
                k.Put(E.NameAt(i), E.ValueAt(i));
        return k.ToXML();
    };
    EXPECT_EQ(kept(*third.FindById(back->Id())), kept(*back));
}
