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

TEST(CueMarkRules, FindMarkKeepsTheNearerCopyAndTiesToTheUpperRow) {
    // The same file twice, at rows 2 and 5; the mark was on row 5.
    QList<TCueEntry> rows = Rows({"a.mp3", "x.mp3", "b.mp3", "c.mp3", "x.mp3"});
    TCueMark m = MakeMark(rows, 5);
    EXPECT_EQ(FindMark(rows, m), 5);
    // A row was inserted at the top: the copies are at 3 and 6; 6 is nearer to 5.
    rows = Rows({"new.mp3", "a.mp3", "x.mp3", "b.mp3", "c.mp3", "x.mp3"});
    EXPECT_EQ(FindMark(rows, m), 6);
    // Copies at 3 and 7 are both 2 away from 5: the upper one wins.
    rows = Rows({"n1.mp3", "a.mp3", "x.mp3", "b.mp3", "c.mp3", "d.mp3", "x.mp3"});
    EXPECT_EQ(FindMark(rows, m), 3);
    // Gone: no row.
    rows = Rows({"a.mp3"});
    EXPECT_EQ(FindMark(rows, m), 0);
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

TEST(CueMarkRules, PlayCommandUsesThePlayoutPositionAndRefusesANonNumber) {
    // The list shows positions 11..13 (another instance numbering): "play" takes 12, not row 2.
    QList<TCueEntry> rows;
    rows << MakeCueEntry(QStringLiteral("D:\\m\\"), QStringLiteral("a.mp3"), QStringLiteral("11"))
         << MakeCueEntry(QStringLiteral("D:\\m\\"), QStringLiteral("b.mp3"), QStringLiteral("12"))
         << MakeCueEntry(QStringLiteral("D:\\m\\"), QStringLiteral("c.mp3"), QStringLiteral("x3"));
    TCueMarkState s;
    s.Select(rows, 2);
    QString cmd, err;
    EXPECT_TRUE(s.PlayCommand(rows, cmd, err));
    EXPECT_EQ(cmd, QStringLiteral("play 12"));
    EXPECT_FALSE(s.MarkedTitle.Active); // taken
    s.Select(rows, 3);
    EXPECT_FALSE(s.PlayCommand(rows, cmd, err));
    EXPECT_TRUE(cmd.isEmpty());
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
