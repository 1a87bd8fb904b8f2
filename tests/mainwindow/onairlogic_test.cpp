// Rules of the on-air list, the playback header and the main timer.
#include "core/entrykinds.h"
#include "mainwindow/onair/rules/onairlogic.h"

#include <gtest/gtest.h>

TEST(OnAirLogic, CountdownFollowsTheNextTrackChange) {
    struct Case {
        qint64 Max, Pos, Outro;
        int Current, Expected;
    } cases[] = {
        {180000, 10000, 0, 7, 162},      // 170 000 before the end: t = 162 - 220 + 220
        {180000, 165000, 0, 7, 152},     // 15 000
        {180000, 150000, 0, 7, 250},     // 30 000: 302 cut to 250
        {180000, 169000, 0, 7, 150},     // 11 000: 112 raised to 150
        {180000, 179100, 0, 7, 7},       // 900 before the end: unchanged
        {180000, 179500, 0, 42, 42},     // closer still: unchanged
        {200000, 10000, 20000, 7, 162},  // the outro point is the end
    };
    for (const Case &c : cases)
        EXPECT_EQ(NextRefreshTicks(c.Max, c.Pos, c.Outro, c.Current), c.Expected) << c.Max << " " << c.Pos;
}

TEST(OnAirLogic, HeaderCaptions) {
    EXPECT_EQ(HeaderCaption(QStringLiteral("  Artist - Song  "), {}, {}, QStringLiteral("D:\\x.mp3")),
              QStringLiteral("Artist - Song"));
    EXPECT_EQ(HeaderCaption(QStringLiteral("befehlslisten -"), QStringLiteral("A"), QStringLiteral("B"), {}),
              QStringLiteral("A - B"));
    EXPECT_EQ(HeaderCaption(QStringLiteral("BEFEHLSLISTEN -"), {}, {}, QStringLiteral("D:\\Cmd\\x.command")),
              QStringLiteral("-")); // " - " trimmed
    EXPECT_EQ(HeaderCaption({}, {}, {}, QStringLiteral("D:\\Music\\Pop\\a.mp3")), QStringLiteral("a.mp3"));
    EXPECT_EQ(HeaderCaption({}, {}, {}, QStringLiteral("http://host/stream")), QStringLiteral("//host/stream"));
    EXPECT_EQ(OnAirFolderPart(QStringLiteral("D:\\Music\\a.mp3")), QStringLiteral("D:\\Music\\"));
    EXPECT_EQ(OnAirFilePart(QStringLiteral("D:a.mp3")), QStringLiteral("a.mp3"));
}

TEST(OnAirLogic, DurationsInOneTwoAndThreeParts) {
    EXPECT_EQ(DurationSeconds(QStringLiteral("3:25")), 205);
    EXPECT_EQ(DurationSeconds(QStringLiteral("1:02:03")), 3723);
    EXPECT_EQ(DurationSeconds(QStringLiteral("205")), 0);
    EXPECT_EQ(DurationSeconds(QStringLiteral("1:2:3:4")), 0);
    EXPECT_EQ(DurationSeconds(QStringLiteral("x:30")), 30);
    EXPECT_EQ(DurationSeconds(QStringLiteral("3:75")), 0); // no valid time of day
    EXPECT_EQ(SecondsTextToMs(QStringLiteral("12.5")), 12500);
    EXPECT_EQ(SecondsTextToMs(QStringLiteral("12,5")), 0);
}

TEST(OnAirLogic, ReReadDecisions) {
    const QString cur = QStringLiteral("a.mp3");
    EXPECT_TRUE(NeedListReRead(2, 5, 10, QStringLiteral("a.mp3"), cur));   // went back
    EXPECT_TRUE(NeedListReRead(11, 10, 10, QString(), cur));               // beyond the list
    EXPECT_TRUE(NeedListReRead(3, 2, 10, QStringLiteral("b.mp3"), cur));   // another file there
    EXPECT_TRUE(NeedListReRead(3, 2, 10, QStringLiteral("A.mp3"), cur));   // case-sensitive
    EXPECT_FALSE(NeedListReRead(3, 2, 10, QStringLiteral("a.mp3"), cur));  // same file
    EXPECT_FALSE(NeedListReRead(0, 0, 10, QString(), cur));                // below 1, not fallen
    EXPECT_FALSE(NeedListReRead(0, -1, 0, QString(), cur));
    EXPECT_TRUE(NeedListReRead(0, 3, 10, QString(), cur));                 // fell to 0
}

TEST(OnAirLogic, PlayedMarking) {
    EXPECT_EQ(PlayedRowImage(ImgSong, QStringLiteral("2"), 3), ImgPlayed);
    EXPECT_EQ(PlayedRowImage(ImgJingle, QStringLiteral("3"), 3), ImgPlaying);
    EXPECT_EQ(PlayedRowImage(ImgPlaying, QStringLiteral("3"), 4), ImgPlayed);
    EXPECT_EQ(PlayedRowImage(ImgSong, QStringLiteral("5"), 3), ImgSong);       // after the playing one
    EXPECT_EQ(PlayedRowImage(ImgCommand, QStringLiteral("1"), 3), ImgCommand); // other images stay
    EXPECT_EQ(PlayedRowImage(ImgSong, QStringLiteral("x"), 3), ImgSong);       // unreadable index stays
}

TEST(OnAirLogic, RowImagesOfTheFill) {
    // Station ID in another case marks a jingle; an empty ID never matches.
    const QStringMatcher id = StationIdMatcher(QStringLiteral("Kalvora")), none = StationIdMatcher(QString());
    EXPECT_TRUE(HasStationId(QStringLiteral("kalvora jingle"), id));
    EXPECT_TRUE(HasStationId(QStringLiteral("Jingle KALVORA"), id));
    EXPECT_FALSE(HasStationId(QStringLiteral("Radio Kalv ora"), id));
    EXPECT_FALSE(HasStationId(QStringLiteral("kalvora jingle"), none));
    EXPECT_FALSE(HasStationId(QString(), none));
    EXPECT_EQ(OnAirRowImage(true, ImgSong, 1, QStringLiteral("5"), {}), ImgJingle);
    EXPECT_EQ(OnAirRowImage(false, ImgSong, 1, QStringLiteral("5"), {}), ImgSong);
    // Scheduler rows: only the two exact spellings.
    EXPECT_EQ(OnAirRowImage(false, ImgSong, 1, QStringLiteral("5"), QStringLiteral("SCHEDULE")), ImgPlayed);
    EXPECT_EQ(OnAirRowImage(false, ImgSong, 1, QStringLiteral("5"), QStringLiteral("SHEDULE")), ImgPlayed);
    EXPECT_EQ(OnAirRowImage(false, ImgSong, 1, QStringLiteral("5"), QStringLiteral("Schedule")), ImgSong);
    // The playing row wins over the scheduler mark.
    EXPECT_EQ(OnAirRowImage(false, ImgSong, 5, QStringLiteral("5"), QStringLiteral("SCHEDULE")), ImgPlaying);
    // Before the first playback answer nothing plays; a bad index is no error.
    EXPECT_EQ(OnAirRowImage(false, ImgSong, -1, QStringLiteral("5"), {}), ImgSong);
    EXPECT_EQ(OnAirRowImage(false, ImgSong, 5, QStringLiteral("five"), {}), ImgSong);
    // Titles before the playing one are played as soon as the list is read
    // (from the last playback position), never shown as still to come.
    EXPECT_EQ(OnAirRowImage(false, ImgSong, 8, QStringLiteral("1"), {}), ImgPlayed);
    EXPECT_EQ(OnAirRowImage(true, ImgSong, 8, QStringLiteral("7"), {}), ImgPlayed);
    EXPECT_EQ(OnAirRowImage(false, ImgJingle, 8, QStringLiteral("7"), {}), ImgPlayed);
    EXPECT_EQ(OnAirRowImage(false, ImgSong, 8, QStringLiteral("9"), {}), ImgSong);
    EXPECT_EQ(OnAirRowImage(false, ImgCommand, 8, QStringLiteral("3"), {}), ImgCommand);
}

TEST(OnAirLogic, StatusPanelOneStrings) {
    EXPECT_EQ(StatusPanel1Text(QStringLiteral("D|"), false, false, false, false, false, false, 0),
              QStringLiteral("D|-|-|-|- 0"));
    EXPECT_EQ(StatusPanel1Text(QStringLiteral("P|"), true, true, true, true, true, true, 162),
              QStringLiteral("P|P|L~|R|C 162"));
    EXPECT_EQ(StatusPanel1Text(QStringLiteral("S|"), false, false, true, true, false, false, 10),
              QStringLiteral("S|-|L+|r|- 10"));
}

TEST(OnAirLogic, AlarmSetting) {
    struct Case {
        const char *Alarm, *File;
        bool Expected;
    } cases[] = {
        {"*", "anything.mp3", true},      {"Jingle", "jingle_top.mp3", true}, {"JINGLE", "Jingle1.mp3", true},
        {"Jingle", "top_jingle.mp3", false}, {"", "jingle.mp3", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AlarmMatches(QLatin1String(c.Alarm), QLatin1String(c.File)), c.Expected) << c.Alarm << c.File;
}

TEST(OnAirLogic, AlarmOncePerTitleAtOrAfterItsPoint) {
    TAlarmState s;
    const qint64 e = 180000; // point 177 000
    EXPECT_FALSE(AlarmDue(s, QStringLiteral("t1"), 176900, e));
    EXPECT_TRUE(AlarmDue(s, QStringLiteral("t1"), 177000, e));
    EXPECT_FALSE(AlarmDue(s, QStringLiteral("t1"), 177100, e)); // not repeated
    // A refresh that jumps over the point still sounds it, once.
    TAlarmState j;
    EXPECT_FALSE(AlarmDue(j, QStringLiteral("t1"), 170000, e));
    EXPECT_TRUE(AlarmDue(j, QStringLiteral("t1"), 178400, e));
    EXPECT_FALSE(AlarmDue(j, QStringLiteral("t1"), 177050, e)); // a jump back does not repeat it
    // The next title is armed again.
    EXPECT_FALSE(AlarmDue(j, QStringLiteral("t2"), 1000, e));
    EXPECT_TRUE(AlarmDue(j, QStringLiteral("t2"), 177000, e));
}

TEST(OnAirLogic, HeaderTickRedZoneRelayAndShortcut) {
    THeaderTickIn in;
    in.Max = 180000;
    in.OnAirPos = 3;
    in.RefreshTicks = 100;
    in.Playing = true;
    in.ListHasEntries = true;

    in.Pos = 100000; // normal: remaining time, green
    THeaderTickOut o = HeaderTick(in);
    EXPECT_EQ(o.Pos, 100100);
    EXPECT_FALSE(o.RedZone);
    EXPECT_EQ(o.Caption, QStringLiteral("0:01:19"));
    EXPECT_EQ(o.LblColor, QColor(0x98, 0xFB, 0x98));
    in.Dark = true;
    EXPECT_EQ(HeaderTick(in).LblColor, QColor(0x00, 0x64, 0x00));
    in.Dark = false;

    in.Pos = 170000; // red zone, signed seconds
    o = HeaderTick(in);
    EXPECT_TRUE(o.RedZone);
    EXPECT_EQ(o.Caption, QStringLiteral("-9,9"));
    EXPECT_EQ(o.DurColor, QColor(Qt::red));

    in.Pos = 179000; // the last second: countdown drops to 10
    EXPECT_EQ(HeaderTick(in).RefreshTicks, 10);
    in.RefreshTicks = 40; // already short: unchanged
    EXPECT_EQ(HeaderTick(in).RefreshTicks, 40);
    in.RefreshTicks = 100;

    in.Max = 3000; // titles of 3 s or less never shorten the countdown
    in.Pos = 2500;
    EXPECT_EQ(HeaderTick(in).RefreshTicks, 100);
    in.Max = 1000; // of 1 s or less never show the red zone
    in.Pos = 500;
    EXPECT_FALSE(HeaderTick(in).RedZone);
    in.Max = 180000;

    in.Pos = 175000; // active relay: no red zone, relay text
    in.RelayOn = in.RelayActive = true;
    o = HeaderTick(in);
    EXPECT_FALSE(o.RedZone);
    EXPECT_TRUE(o.CaptionIsKey);
    EXPECT_EQ(o.Caption, QStringLiteral("Relay-Active"));

    in.Pos = 100000; // relay on, not active: 5 ticks of every 20 show "Relay-On"
    in.RelayActive = false;
    int relayTicks = 0;
    for (int t = 0; t < 20; ++t) {
        in.RefreshTicks = 100 + t;
        if (HeaderTick(in).Caption == QLatin1String("Relay-On"))
            ++relayTicks;
    }
    EXPECT_EQ(relayTicks, 5);
    EXPECT_EQ(HeaderTick(in).DurColor, QColor(0x64, 0x95, 0xED));

    in.Playing = false; // paused: the position stands still
    EXPECT_EQ(HeaderTick(in).Pos, 100000);
}

TEST(OnAirLogic, TimeFormats) {
    EXPECT_EQ(FormatSignedSeconds(-2500), QStringLiteral("-2,5"));
    EXPECT_EQ(FormatSignedSeconds(0), QStringLiteral("+0,0"));
    EXPECT_EQ(FormatSignedSeconds(1260), QStringLiteral("+1,3"));
    EXPECT_EQ(FormatHMS(-3723000), QStringLiteral("1:02:03"));
}
