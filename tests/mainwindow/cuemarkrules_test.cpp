// The cue mark's rules on row snapshots.
#include "mainwindow/onair/rules/cuemark.h"

#include <gtest/gtest.h>

namespace {
// Rows as "name" (a song in D:\m\) or "name.command"; positions 1..n.
QList<TCueEntry> Rows(const QStringList &Names) {
    QList<TCueEntry> r;
    int pos = 0;
    for (const QString &n : Names) {
        ++pos;
        const bool cmd = n.endsWith(QLatin1String(".command"));
        r.append(MakeCueEntry(cmd ? QString() : QStringLiteral("D:\\m\\"), n, QString::number(pos)));
    }
    return r;
}
} // namespace

TEST(CueMarkRules, AChosenMarkIsItsEntryNeverAnotherOfItsFile) {
    // "Anna" plays; the presenter marks the second "Station ID" (row 4).
    // After each read the mark is that entry where it stands now; when it
    // is gone, or cannot be told from another entry of its file, the mark
    // is dropped (and said), never moved onto a namesake.
    const QStringList shown{"anna.mp3", "station.mp3", "rivets.mp3", "station.mp3", "bell.mp3"};
    struct TCase {
        const char *Name;
        QStringList Now;
        int Row; // where the mark stands now; 0: dropped
        TCueDrop Said;
    };
    const TCase cases[] = {
        {"a title put in above it", {"anna.mp3", "new.mp3", "station.mp3", "rivets.mp3", "station.mp3", "bell.mp3"}, 5,
         TCueDrop::None},
        {"two titles put in above it",
         {"anna.mp3", "new.mp3", "station.mp3", "new2.mp3", "rivets.mp3", "station.mp3", "bell.mp3"}, 6, TCueDrop::None},
        {"the other entry of its file deleted", {"anna.mp3", "rivets.mp3", "station.mp3", "bell.mp3"}, 3, TCueDrop::None},
        {"unchanged", shown, 4, TCueDrop::None},
        // The other one is found where it stood, and no other entry of the
        // file is left: the mark's own entry went.
        {"its entry deleted, the other one stays", {"anna.mp3", "station.mp3", "rivets.mp3", "bell.mp3"}, 0, TCueDrop::Gone},
        {"both entries of its file deleted", {"anna.mp3", "rivets.mp3", "bell.mp3"}, 0, TCueDrop::Gone},
        {"a third entry of its file put in", {"anna.mp3", "station.mp3", "station.mp3", "rivets.mp3", "station.mp3", "bell.mp3"},
         0, TCueDrop::Doubt},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TCueMarkState s;
        const QList<TCueEntry> before = Rows(shown);
        s.Check(before, 1, QStringLiteral("play"), true);
        ASSERT_EQ(s.Select(before, 4), QStringLiteral("4, station vorgemerkt"));
        const QList<TCueEntry> now = Rows(c.Now);
        EXPECT_EQ(s.Check(now, 1, QStringLiteral("play"), true), c.Said);
        const bool dropped = c.Said != TCueDrop::None;
        EXPECT_EQ(s.MarkIsAuto, dropped);
        if (!dropped) {
            EXPECT_EQ(s.MarkRow(now), c.Row);
        }
        // A second read of the same rows keeps it where it is.
        EXPECT_EQ(s.Check(now, 1, QStringLiteral("play"), true), TCueDrop::None);
        if (dropped)
            continue;
        EXPECT_EQ(s.MarkRow(now), c.Row);
        // The start takes that entry, as it stands in these rows.
        QString err;
        const std::optional<TLiveEntry> e = s.Take(now, err);
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->Row(), c.Row - 1);
        EXPECT_EQ(e->Index(), QString::number(c.Row));
        EXPECT_EQ(e->Caption(), QStringLiteral("station.mp3"));
        EXPECT_FALSE(s.MarkedTitle.Active);
    }
}

TEST(CueMarkRules, MovesSkipEntriesThatCannotBePlayed) {
    const QList<TCueEntry> rows = Rows({"a.mp3", "b.mp3", "stop.command", "c.mp3"});
    TCueMarkState s;
    // Nothing plays, nothing anchored: the automatic mark is the first playable entry.
    s.Check(rows, 0, QStringLiteral("stop"), true);
    EXPECT_TRUE(s.MarkedTitle.Active);
    EXPECT_EQ(s.MarkedTitle.Pos, 1);
    EXPECT_EQ(s.Move(rows, +1, 0, QString()), QStringLiteral("2, b vorgemerkt"));
    EXPECT_EQ(s.Move(rows, +1, 0, QString()), QStringLiteral("4, c vorgemerkt")); // the command is passed over
    EXPECT_FALSE(s.MarkIsAuto);
    // Past the last playable entry: the end text, the mark stays.
    EXPECT_EQ(s.Move(rows, +1, 0, QString()), QStringLiteral("Ende der Liste, 4, c vorgemerkt"));
    EXPECT_EQ(s.MarkedTitle.Pos, 4);
    EXPECT_EQ(s.Select(rows, 3), QStringLiteral("Dieser Eintrag ist kein Titel"));
    EXPECT_EQ(s.Move({}, +1, 0, QString()), QStringLiteral("Die Liste ist leer"));
}

TEST(CueMarkRules, TitlesLoseOnlyTheirFirstAudioExtension) {
    EXPECT_EQ(CueStripExt(QStringLiteral("Song.MP3 ")), QStringLiteral("Song"));
    EXPECT_EQ(CueStripExt(QStringLiteral("a.mp3.wav")), QStringLiteral("a.mp3"));
    EXPECT_EQ(CueStripExt(QStringLiteral("talk.txt")), QStringLiteral("talk.txt"));
}

TEST(CueMarkRules, TheStartTakesTheMarkedEntryAndRefusesANonNumber) {
    // The list shows positions 11..13 (another instance numbering): the entry's position is 12, not row 2.
    QList<TCueEntry> rows;
    rows << MakeCueEntry(QStringLiteral("D:\\m\\"), QStringLiteral("a.mp3"), QStringLiteral("11"))
         << MakeCueEntry(QStringLiteral("D:\\m\\"), QStringLiteral("b.mp3"), QStringLiteral("12"))
         << MakeCueEntry(QStringLiteral("D:\\m\\"), QStringLiteral("c.mp3"), QStringLiteral("x3"));
    TCueMarkState s;
    s.Select(rows, 2);
    QString err;
    const std::optional<TLiveEntry> e = s.Take(rows, err);
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->Index(), QStringLiteral("12"));
    EXPECT_EQ(e->File(), QStringLiteral("D:\\m\\b.mp3"));
    EXPECT_TRUE(err.isEmpty());
    EXPECT_FALSE(s.MarkedTitle.Active); // taken
    EXPECT_FALSE(s.Take(rows, err).has_value()); // nothing marked now
    EXPECT_FALSE(s.LastPosError);
    s.Select(rows, 3);
    EXPECT_FALSE(s.Take(rows, err).has_value());
    EXPECT_EQ(err, QStringLiteral("x3"));
    EXPECT_TRUE(s.LastPosError);
}

TEST(CueMarkRules, AChosenMarkEndsWhenItsTitleStarts) {
    const QList<TCueEntry> rows = Rows({"a.mp3", "b.mp3", "c.mp3", "d.mp3"});
    TCueMarkState s;
    s.Check(rows, 1, QStringLiteral("play"), true);
    EXPECT_EQ(s.MarkedTitle.Pos, 2); // automatic: after the playing one
    s.Select(rows, 3);
    s.Check(rows, 1, QStringLiteral("play"), true);
    EXPECT_EQ(s.MarkedTitle.Pos, 3);
    EXPECT_FALSE(s.MarkIsAuto);
    // The marked title plays now: the mark moves on automatically.
    s.Check(rows, 3, QStringLiteral("play"), true);
    EXPECT_TRUE(s.MarkIsAuto);
    EXPECT_EQ(s.MarkedTitle.Pos, 4);
    // Chosen while it already plays: kept until the position changes.
    s.Select(rows, 3);
    s.Check(rows, 3, QStringLiteral("play"), true);
    EXPECT_EQ(s.MarkedTitle.Pos, 3);
    EXPECT_FALSE(s.MarkIsAuto);
    // Another backend kind: no mark at all.
    s.Reset();
    s.Check(rows, 1, QStringLiteral("play"), false);
    EXPECT_FALSE(s.MarkedTitle.Active);
}

// A chosen mark that goes is said with its true reason and, in the same
// line, where the mark stands now: the automatic one after the playing
// title, or nothing.
TEST(CueMarkRules, ADroppedMarkIsSaidWithItsReasonAndWhereTheMarkNowStands) {
    const QStringList shown{"anna.mp3", "station.mp3", "rivets.mp3", "station.mp3", "bell.mp3"};
    struct TCase {
        const char *Name;
        QStringList Now;
        int Playing; // playout position after the change
        TCueDrop Why;
        const char *Said;
    };
    const TCase cases[] = {
        {"another hand deleted it", {"anna.mp3", "station.mp3", "rivets.mp3", "bell.mp3"}, 1, TCueDrop::Gone,
         "Vormerkung entfällt, der Titel ist nicht mehr in der Liste; jetzt vorgemerkt: 2, station"},
        {"a third entry of its file came in", {"anna.mp3", "station.mp3", "station.mp3", "rivets.mp3", "station.mp3", "bell.mp3"},
         1, TCueDrop::Doubt,
         "Vormerkung entfällt, der Titel ist von einem gleichen nicht mehr zu unterscheiden; jetzt vorgemerkt: 2, station"},
        {"it started", shown, 4, TCueDrop::Played, "Vormerkung entfällt, der Titel ist gespielt; jetzt vorgemerkt: 5, bell"},
        {"another hand started a title after it", shown, 5, TCueDrop::Played,
         "Vormerkung entfällt, der Titel ist gespielt; jetzt ist nichts vorgemerkt"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TCueMarkState s;
        const QList<TCueEntry> before = Rows(shown);
        s.Check(before, 1, QStringLiteral("play"), true);
        s.Select(before, 4);
        const QList<TCueEntry> now = Rows(c.Now);
        const TCueDrop why = s.Check(now, c.Playing, QStringLiteral("play"), true);
        EXPECT_EQ(why, c.Why);
        EXPECT_EQ(s.DropText(why, now), QString::fromUtf8(c.Said));
        EXPECT_TRUE(s.MarkIsAuto);
    }
    // A played title chosen on purpose stays chosen while the playout goes on.
    TCueMarkState s;
    const QList<TCueEntry> rows = Rows(shown);
    s.Check(rows, 3, QStringLiteral("play"), true);
    s.Select(rows, 2);
    EXPECT_EQ(s.Check(rows, 4, QStringLiteral("play"), true), TCueDrop::None);
    EXPECT_EQ(s.MarkRow(rows), 2);
    EXPECT_FALSE(s.MarkIsAuto);
    // The start finds it gone: why is kept for what is said.
    QString err;
    EXPECT_FALSE(s.Take(Rows({"anna.mp3", "rivets.mp3", "bell.mp3"}), err).has_value());
    EXPECT_EQ(s.LastTakeDrop, TCueDrop::Gone);
}
