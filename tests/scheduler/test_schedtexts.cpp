// What the scheduler lists say about an event: days, hours, time, actions,
// group colours, and the week a date belongs to.

#include "backend/scheduler/schedevent.h"
#include "core/texts/texts.h"
#include "scheduler/schedcolors.h"
#include "scheduler/schedtexts.h"
#include "support/qtprint.h"
#include "support/testsupport.h"

#include <gtest/gtest.h>

namespace {
class SchedTexts : public ::testing::Test {
protected:
    void SetUp() override {
        Dir.InstallLanguageFiles();
        ASSERT_TRUE(LoadTransTable(QStringLiteral("de")));
    }
    void TearDown() override { ResetTextsForTests(); }
    // The loaded table with one text replaced.
    static void OverrideText(const QString &Key, const QString &Value) {
        auto t = std::make_shared<TTextTable>(*TextTable());
        t->Set(Key, Value);
        SetTextTable(t);
    }
    TProgramDir Dir;
};

TSchedEvent Event(std::initializer_list<std::pair<const char *, const char *>> Attrs) {
    TSchedEvent ev;
    for (const auto &a : Attrs)
        ev.Put(QLatin1String(a.first), QString::fromUtf8(a.second));
    return ev;
}
} // namespace

TEST_F(SchedTexts, DaysText) {
    const struct {
        const char *Mask, *Text;
    } cases[] = {
        {"1111111", "täglich"},     {"0000000", "an keinem Tag"}, {"0100000", "Mo"},
        {"1000001", "Sa So"},       {"0101010", "Mo Mi Fr"},      {"0111110", "Mo Di Mi Do Fr"},
        {"111111", ""},             {"", ""},                     {"01000001", "Mo"}, // characters after the 7th are not days
    };
    for (const auto &c : cases)
        EXPECT_EQ(DaysText(QLatin1String(c.Mask)), QString::fromUtf8(c.Text)) << c.Mask;
    // A language whose day list is short: the mask itself.
    OverrideText(QStringLiteral("Sched-Days-Short"), QStringLiteral("So,Mo,Di"));
    EXPECT_EQ(DaysText(QStringLiteral("0101010")), QStringLiteral("0101010"));
}

TEST_F(SchedTexts, HoursMaskText) {
    const struct {
        const char *Mask, *Text;
    } cases[] = {
        {"000000000000000000000000", ""},
        {"111111111111111111111111", "0-23"},
        {"111111001000111111111111", "0-5 8 12-23"},
        {"100000000000000000000001", "0 23"},
        {"010100000000000000000000", "1 3"},
        {"000000000000000000000011", "22-23"},
        {"00000000000000000000001", ""},             // 23 characters
        {"0000000000000000000000111111", "22-23"},  // characters after the 24th are ignored
    };
    for (const auto &c : cases)
        EXPECT_EQ(HoursMaskText(QLatin1String(c.Mask)), QLatin1String(c.Text)) << c.Mask;
}

TEST_F(SchedTexts, TimeText) {
    const struct {
        TSchedEvent Ev;
        const char *Text;
    } cases[] = {
        {Event({{"TimeType", "0"}, {"Time", "2025-03-01 06:30:00"}}), "06:30:00"},
        {Event({{"Time", "  2025-03-01 06:30:00  "}}), "06:30:00"},
        {Event({{"TimeType", "0"}, {"Time", ""}}), "-"},
        {Event({{"TimeType", "0"}}), "-"},
        // A date alone names no time of day (not the date's first eight characters).
        {Event({{"TimeType", "0"}, {"Time", "2025-03-01"}}), "-"},
        {Event({{"TimeType", "0"}, {"Time", "2025-03-01 "}}), "-"},
        {Event({{"TimeType", "0"}, {"Time", "06:30:00"}}), "06:30:00"},
        {Event({{"TimeType", " 1"}, {"Time", "2025-03-01 06:30:00"}}), "06:30:00"}, // only exactly "1" is the grid
        {Event({{"TimeType", "1"}, {"Hours", "111111001000111111111111"}, {"Minutes", " 0,30 "}, {"Seconds", "0"}}),
         "stündlich 0-5 8 12-23, Minute 0,30"},
        {Event({{"TimeType", "1"}, {"Hours", "000000000000000000000000"}, {"Minutes", ""}, {"Seconds", " 15 "}}),
         "stündlich, Sekunde 15"},
        {Event({{"TimeType", "1"}, {"Hours", "1"}, {"Seconds", "x"}}), "stündlich"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TimeText(&c.Ev), QString::fromUtf8(c.Text)) << c.Ev.Get("Time").toStdString() << " / " << c.Ev.Get("Minutes").toStdString();
}

TEST_F(SchedTexts, HideUrlQueryHidesQueriesAndLogins) {
    const struct {
        const char *Line, *Shown;
    } cases[] = {
        {"http://example.com/api?key=secret&x=1", "http://example.com/api (Parameter verborgen)"},
        {"https://example.com/path", "https://example.com/path"},
        {"C:\\Jingles\\what?.mp3", "C:\\Jingles\\what?.mp3"},
        {"run curl.exe http://example.com/x?y=1", "run curl.exe http://example.com/x (Parameter verborgen)"},
        // Logins in the address: with and without a path, query or password.
        {"http://user:pa55@example.com/feed.xml", "http://(Anmeldung verborgen)@example.com/feed.xml"},
        {"ftp://user:p@ss@example.com", "ftp://(Anmeldung verborgen)@example.com"},
        {"http://admin:pw@10.0.0.1:8080/?pass=x", "http://(Anmeldung verborgen)@10.0.0.1:8080/ (Parameter verborgen)"},
        {"https://bob@example.com/a", "https://(Anmeldung verborgen)@example.com/a"},
        // An "@" in the path or query is no login.
        {"http://example.com/users/@me", "http://example.com/users/@me"},
        {"http://example.com/a?mail=a@b", "http://example.com/a (Parameter verborgen)"},
        // Two addresses on one line: both logins go.
        {"get http://a:b@one.com/x http://c:d@two.com/y", "get http://(Anmeldung verborgen)@one.com/x http://(Anmeldung verborgen)@two.com/y"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(HideUrlQuery(QString::fromUtf8(c.Line)), QString::fromUtf8(c.Shown)) << c.Line;
    // The list's action column shows the hidden form; the secret is nowhere in it.
    const TSchedEvent ev = Event({{"FileName", "http://u:secret@host/x?token=abc\r\ncmd two\r\ncmd three"}});
    const QString shown = ActionText(&ev);
    EXPECT_EQ(shown, QStringLiteral("http://(Anmeldung verborgen)@host/x (Parameter verborgen)  (+2 weitere)"));
    EXPECT_FALSE(shown.contains(QLatin1String("secret")));
    const TSchedEvent one = Event({{"FileName", "D:\\a.mp3"}});
    EXPECT_EQ(ActionText(&one), QStringLiteral("D:\\a.mp3"));
    const TSchedEvent none;
    EXPECT_EQ(ActionText(&none), QString());
}

TEST_F(SchedTexts, SplitNameColor) {
    const struct {
        const char *Text, *Name;
        bool Ok;
        QColor Color;
    } cases[] = {
        {"Morning [#FF0000]", "Morning", true, QColor(255, 0, 0)},
        {"Morning [#FF000080]", "Morning", true, QColor(255, 0, 0)},
        {"  News  [#00ff7f]  ", "News", true, QColor(0, 255, 127)},
        {"News [#Red]", "News", true, QColor(255, 0, 0)},
        {"News [#moneygreen]", "News", true, QColor(0xC0, 0xDC, 0xC0)},
        {"News [#WebOrange]", "News", true, QColor(255, 165, 0)},
        {"News [Red]", "News", false, QColor()},       // no "#": the tag still goes
        {"News [#12345]", "News", false, QColor()},    // five digits
        {"News [#1234567]", "News", false, QColor()},  // seven digits
        {"News [#Orange]", "News", false, QColor()},   // no such standard colour
        {"News []", "News", false, QColor()},
        {"News", "News", false, QColor()},
        {"  News [#Red] x ", "News [#Red] x", false, QColor()}, // the tag must end the name
        {"A [x] B [#0000FF]", "A [x] B", true, QColor(0, 0, 255)},
        {"[#00FF00]", "", true, QColor(0, 255, 0)},
    };
    for (const auto &c : cases) {
        QString name;
        QColor color(1, 2, 3);
        EXPECT_EQ(SplitNameColor(QString::fromUtf8(c.Text), name, color), c.Ok) << c.Text;
        EXPECT_EQ(name, QString::fromUtf8(c.Name)) << c.Text;
        EXPECT_EQ(color, c.Color) << c.Text;
    }
    const TSchedEvent ev = Event({{"GroupName", "Jingles [#Blue]"}});
    EXPECT_EQ(GroupDisplayName(&ev), QStringLiteral("Jingles"));
    EXPECT_EQ(GroupSpeech(&ev), QStringLiteral("Gruppe Jingles"));
    const TSchedEvent blank = Event({{"GroupName", "  [#Blue]"}});
    EXPECT_EQ(GroupSpeech(&blank), QStringLiteral("Keine Gruppe"));
}

TEST_F(SchedTexts, ContrastFontAndRowColours) {
    // Luminance 145 is dark (white font), 146 light (black font).
    const struct {
        QColor Back;
        int Luminance;
        QColor Font;
    } cases[] = {
        {QColor(0, 0, 0), 0, Qt::white},           {QColor(255, 255, 255), 255, Qt::black},
        {QColor(145, 145, 145), 145, Qt::white},   {QColor(146, 146, 146), 146, Qt::black},
        {QColor(0, 247, 0), 144, Qt::white},       {QColor(0, 248, 6), 146, Qt::black},
        {QColor(255, 0, 0), 76, Qt::white},        {QColor(255, 255, 0), 225, Qt::black},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ColorLuminance(c.Back), c.Luminance) << c.Back.name().toStdString();
        EXPECT_EQ(ContrastFontColor(c.Back), c.Font) << c.Back.name().toStdString();
    }
    const QColor styleBack(30, 30, 30), styleFont(220, 220, 220);
    const struct {
        TSchedEvent Ev;
        QColor Back, Font;
    } rows[] = {
        // The group's tag wins over the event's colours.
        {Event({{"GroupName", "A [#FFFF00]"}, {"BackColor", "255"}, {"FontColor", "0"}}), QColor(255, 255, 0), Qt::black},
        // Stored colours are 0x00BBGGRR.
        {Event({{"BackColor", "16711680"}, {"FontColor", "65535"}}), QColor(0, 0, 255), QColor(255, 255, 0)},
        {Event({{"BackColor", "255"}}), QColor(255, 0, 0), Qt::white},
        {Event({{"BackColor", "255"}, {"FontColor", "-1"}}), QColor(255, 0, 0), Qt::white},
        {Event({{"BackColor", "-16777201"}}), styleBack, styleFont},
        {Event({{"BackColor", "red"}}), styleBack, styleFont},
        {Event({{"GroupName", "A [#Nope]"}}), styleBack, styleFont},
    };
    for (const auto &r : rows) {
        const TSchedRowColors c = SchedRowColors(&r.Ev, styleBack, styleFont);
        EXPECT_EQ(c.Back, r.Back) << r.Ev.Get("BackColor").toStdString() << r.Ev.GroupName().toStdString();
        EXPECT_EQ(c.Font, r.Font) << r.Ev.Get("BackColor").toStdString() << r.Ev.GroupName().toStdString();
    }
    const TSchedRowColors none = SchedRowColors(nullptr, styleBack, styleFont);
    EXPECT_EQ(none.Back, styleBack);
    EXPECT_EQ(none.Font, styleFont);
}

TEST(SchedWeekStart, EveryWeekdayGoesToItsMonday) {
    // 2025-03-03 is a Monday; a week later the next one.
    const QDate monday(2025, 3, 3);
    for (int d = 0; d < 7; ++d) {
        EXPECT_EQ(WeekStart(monday.addDays(d)), monday) << d;
        EXPECT_EQ(WeekStart(QDateTime(monday.addDays(d), QTime(23, 59, 59))), QDateTime(monday, QTime(0, 0))) << d;
    }
    EXPECT_EQ(WeekStart(QDate(2025, 3, 10)), QDate(2025, 3, 10));
    // Across a year's end.
    EXPECT_EQ(WeekStart(QDate(2026, 1, 1)), QDate(2025, 12, 29));
    EXPECT_FALSE(WeekStart(QDate()).isValid());
}
