// Start times, positions, drop targets and the enable rules and hints of the
// playlist lists' menus, without a window.
#include "core/entrykinds.h"
#include "core/texts/texts.h"
#include "mainwindow/playlists/rules/entryrules.h"
#include "support/testsupport.h"

#include <gtest/gtest.h>

namespace {
// gtest prints a std::string as readable text when a comparison fails. A null QString becomes ""
// here, so a test that cares about null has to check it separately.
std::string S(const QString &T) { return T.toStdString(); }
// The sub-item count defaults to 3, so a case passes it only to go below the two sub-items a row
// needs to get a time.
TTimeRow Row(const char *ExtInf, int SubItems = 3) { return {SubItems, QLatin1String(ExtInf)}; }
} // namespace

TEST(StartTimes, EachRowShowsTheLengthsAboveItAndTheLastTheTotal) {
    struct Case {
        const char *Name;
        QList<TTimeRow> Rows;
        QList<QString> Expected; // null: passed over
    };
    // Each start is the sum of the lengths above it: 180, 0 and 200 s give starts at 0, 180 and
    // 180 s, and the last row adds the end at 380 s, 00:06:20. The lower-case tag counts as well.
    // Hours run past 24: 86400 + 3600 s is shown as 25:00:00.
    const Case cases[] = {
        {"180, a command, 200",
         {Row("#EXTINF:180,A - B"), Row("#EXTINF:0,stop -"), Row("#extinf:200,C - D")},
         {"+ 00:00:00", "+ 00:03:00", "+ 00:03:00 - 00:06:20"}},
        {"last row without #EXTINF: no total",
         {Row("#EXTINF:180,A - B"), Row("")},
         {"+ 00:00:00", "+ 00:03:00"}},
        {"25 hours do not wrap",
         {Row("#EXTINF:86400,Day"), Row("#EXTINF:3600,Hour"), Row("#EXTINF:7,Tail")},
         {"+ 00:00:00", "+ 24:00:00", "+ 25:00:00 - 25:00:07"}},
        {"no number, negative and too large lengths count nothing",
         {Row("#EXTINF:abc,X"), Row("#EXTINF:-5,Y"), Row("#EXTINF:99999999999,Z"), Row("#EXTINF:10,W")},
         {"+ 00:00:00", "+ 00:00:00", "+ 00:00:00", "+ 00:00:00 - 00:00:10"}},
        {"a row with fewer than two sub-items is passed over",
         {Row("#EXTINF:60,A"), Row("", 1), Row("#EXTINF:60,B")},
         {"+ 00:00:00", QString(), "+ 00:01:00 - 00:02:00"}},
        {"a line without a comma adds nothing but totals", {Row("#EXTINF:60")}, {"+ 00:00:00 - 00:00:00"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        const QList<QString> got = CalcStartTimes(c.Rows);
        // The sizes have to match before the loop, which indexes Expected by the positions of the
        // result.
        ASSERT_EQ(got.size(), c.Expected.size());
        for (int i = 0; i < got.size(); ++i) {
            // Null is compared on its own because S() turns both a null and an empty string into
            // "". A passed-over row must give null, not merely an empty text.
            EXPECT_EQ(got[i].isNull(), c.Expected[i].isNull()) << i;
            EXPECT_EQ(S(got[i]), S(c.Expected[i])) << i;
        }
    }
}

TEST(EntryPositions, BeforeAfterAppendInTheEditorAndLive) {
    struct Case {
        TAddMode Mode;
        // The editor works with row indexes from 0, the live columns below with playout positions,
        // so the same mode has a separate expectation for each.
        int EditorSel, Rows, Editor; // editor: selected index, row count -> position
        int LiveSel, Live;           // live: selected playout position -> position
    };
    // Before keeps the selected place and after adds one: 2 becomes 2 or 3, live 7 becomes 7 or 8.
    // Append ignores the selection and gives the row count plus one in the editor, 6 for 5 rows.
    // Live append and next are the fixed markers -1 (the end) and -2 (after the playing entry),
    // whatever is selected.
    const Case cases[] = {
        {amBefore, 2, 5, 2, 7, 7},
        {amAfter, 2, 5, 3, 7, 8},
        {amAppend, 2, 5, 6, 7, -1},
        {amNext, -1, 5, 6, 7, -2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.Mode));
        // The editor is never asked for amNext here: it is turned into an append first, so the
        // last case expects 6 again, this time with no row selected (-1).
        EXPECT_EQ(EditorAddPosition(c.Mode == amNext ? amAppend : c.Mode, c.EditorSel, c.Rows), c.Editor);
        EXPECT_EQ(LiveAddPosition(c.Mode, c.LiveSel), c.Live);
    }
}

TEST(EntryPositions, DropTargetsAndTheTopBand) {
    // Editor: the row under the point; none: the top within 16 px, else the last row.
    EXPECT_EQ(EditorDropTarget(3, 40, 6), 3);
    EXPECT_EQ(EditorDropTarget(-1, 0, 6), 0);
    // 16 and 17 pin both sides of the band's edge: 16 still means the top row, 17 already the last
    // one, index 5 of 6 rows.
    EXPECT_EQ(EditorDropTarget(-1, 16, 6), 0);
    EXPECT_EQ(EditorDropTarget(-1, 17, 6), 5);
    // Live: the position under the point; none: 1 below 17 px, else 0.
    EXPECT_EQ(LiveDropTarget(true, 9, 3), 9);
    // The edge lies at the same height as in the editor, but without a row under the point the
    // results are 1 inside the band and 0 below it.
    EXPECT_EQ(LiveDropTarget(false, 0, 16), 1);
    EXPECT_EQ(LiveDropTarget(false, 0, 17), 0);
    // The moved row lands before the row it was dropped on, or at the end.
    struct Move {
        // Left is the number of rows that remain once the moved one is taken out, so these moves
        // happen in a list of four and index 3 is its end.
        int From, To, Left, Index;
    };
    // Taking out a row above the target shifts the target up by one: 0 dropped on 2 lands at 1. A
    // row from below shifts nothing: 3 dropped on 1 lands at 1. A drop on the last row, 3, goes to
    // the end instead of before it.
    for (const Move &m : {Move{0, 2, 3, 1}, Move{3, 1, 3, 1}, Move{0, 3, 3, 3}, Move{1, 3, 3, 3}, Move{2, 0, 3, 0}})
        EXPECT_EQ(PlayListMoveIndex(m.From, m.To, m.Left), m.Index) << m.From << "->" << m.To;
}

namespace {
class MenuRulesTest : public ::testing::Test {
protected:
    // The language files must be in place before the table is loaded from them. German matters,
    // because SelectionHintOfTheLists compares with literal German sentences.
    void SetUp() override {
        Dir.InstallLanguageFiles();
        LoadTransTable(QStringLiteral("de"));
    }
    // First and Last say whether the row stands at an edge of its list, which is what switches off
    // moving up or down. The closing false marks the row as not editable.
    static TMenuRow Song(bool First = false, bool Last = false) {
        return {QStringLiteral("a.mp3"), QStringLiteral("/Music"), ImgSong, First, Last, false};
    }
    // Unlike a song, a command has no folder to jump to and is editable, so the edit entry is on
    // for it while pre-listening and the folder jump are off.
    static TMenuRow Command() {
        return {QStringLiteral("stop.command"), QString(), ImgCommand, false, false, true};
    }
    TProgramDir Dir;
};

struct TMenuCase {
    const char *Name;
    int Selected;
    TMenuRow Row;
    // Keys left out of the map are not checked, so a case states only what it is about.
    QMap<QString, bool> Enabled; // only the ones that differ by selection
};

void ExpectEnabled(const TMenuState &M, const TMenuCase &C) {
    // The fallback is the opposite of the expected value, so a key the rules never set fails as
    // well. If PLUp1 should be false and is missing, the lookup gives true and the comparison
    // fails.
    for (auto it = C.Enabled.cbegin(); it != C.Enabled.cend(); ++it)
        EXPECT_EQ(M.Enabled.value(it.key(), !it.value()), it.value()) << S(it.key());
}
} // namespace

TEST_F(MenuRulesTest, EditorMenuBySelection) {
    // This blank row goes with no selection and with several selected rows alike, since neither
    // has a single row to describe.
    const TMenuRow none;
    const TMenuCase cases[] = {
        {"none", 0, none,
         {{"PLUp1", false}, {"PLDown1", false}, {"PLEditComm1", false}, {"PLDel1", false}, {"PLPlay1", false},
          {"PLFTPJmp1", false}}},
        {"one file in the middle", 1, Song(),
         {{"PLUp1", true}, {"PLDown1", true}, {"PLEditComm1", false}, {"PLDel1", true}, {"PLPlay1", true},
          {"PLFTPJmp1", true}}},
        {"first file", 1, Song(true, false), {{"PLUp1", false}, {"PLDown1", true}}},
        {"last file", 1, Song(false, true), {{"PLUp1", true}, {"PLDown1", false}}},
        {"several", 3, none,
         {{"PLUp1", false}, {"PLDown1", false}, {"PLEditComm1", false}, {"PLDel1", true}, {"PLPlay1", false},
          {"PLFTPJmp1", false}}},
        {"command", 1, Command(),
         {{"PLUp1", true}, {"PLEditComm1", true}, {"PLDel1", true}, {"PLPlay1", false}, {"PLFTPJmp1", false}}},
    };
    for (const TMenuCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // The file name, the folder and both flags stay the same for all cases, so differences
        // between them come from the selection alone.
        const TMenuState m = PopPlayRules(c.Selected, c.Row, false, false, QStringLiteral("show.m3u8"),
                                          QStringLiteral("/Playlists"));
        ExpectEnabled(m, c);
        // These three do not depend on the selection and are checked in every case. PLFTPNav1
        // follows the playlist folder: on with "/Playlists", off below where the folder is empty.
        EXPECT_TRUE(m.Enabled.value(QStringLiteral("PLNeu1")));
        EXPECT_FALSE(m.Enabled.value(QStringLiteral("PLSpeich1")));
        EXPECT_TRUE(m.Enabled.value(QStringLiteral("PLFTPNav1")));
    }
    // Three selected rows: the delete hint counts 3 (suffix "-2").
    const TMenuState three = PopPlayRules(3, none, false, false, QStringLiteral("show.m3u8"), QString());
    EXPECT_EQ(S(three.Hints.value(QStringLiteral("PLDel1"))),
              S(TransLang(QStringLiteral("Menu-File-PLDel-Hint-2"), {QString(), 3})));
    // The expected text above comes from the same TransLang call, so a count missing from both
    // sides would go unnoticed there. This looks for the number itself.
    EXPECT_TRUE(three.Hints.value(QStringLiteral("PLDel1")).contains(QLatin1String("3")));
    EXPECT_FALSE(three.Enabled.value(QStringLiteral("PLFTPNav1")));
    // One file: hints name it; the folder jump names its folder.
    const TMenuState one = PopPlayRules(1, Song(), false, false, QStringLiteral("show.m3u8"), QStringLiteral("/P"));
    EXPECT_EQ(S(one.Hints.value(QStringLiteral("PLUp1"))),
              S(TransLang(QStringLiteral("Menu-File-PLUp-Hint-1"), {QStringLiteral("a.mp3")})));
    EXPECT_EQ(S(one.Hints.value(QStringLiteral("PLFTPJmp1"))),
              S(TransLang(QStringLiteral("Menu-File-ENav-Hint"), {QStringLiteral("/Music")})));
    EXPECT_EQ(S(one.Hints.value(QStringLiteral("PLInsComm1"))),
              S(TransLang(QStringLiteral("Menu-File-PLIns-Hint-1"), {QStringLiteral("a.mp3")})));
    // A new, unsaved playlist: no new one, no save-as, but save, said as a list without a name.
    const TMenuState fresh = PopPlayRules(0, none, false, true, QString(), QString());
    // With the second flag set and no file name, PLNeu1 and PLSpeich1 are the reverse of what the
    // loop above expects.
    EXPECT_FALSE(fresh.Enabled.value(QStringLiteral("PLNeu1")));
    EXPECT_FALSE(fresh.Enabled.value(QStringLiteral("PLSpUnt1")));
    EXPECT_TRUE(fresh.Enabled.value(QStringLiteral("PLSpeich1")));
    EXPECT_EQ(S(fresh.Hints.value(QStringLiteral("PLSpeich1"))),
              S(TransLang(QStringLiteral("Menu-File-SavPL-Hint-1"), {Tr(QStringLiteral("PL-Unnamed"))})));
    // No hint falls back to the missing-key text.
    for (const TMenuState *m : {&three, &one, &fresh})
        for (const QString &h : m->Hints)
            EXPECT_NE(S(h), S(Tr(QStringLiteral("0"))));
}

TEST_F(MenuRulesTest, LiveMenuBySelection) {
    const TMenuRow none;
    TMenuRow playing = Song();
    // The rows' state in the run is carried by the image alone; the playing and played rows are
    // otherwise the same song as in the "one file" case.
    playing.Image = ImgPlaying;
    TMenuRow played = Song();
    played.Image = ImgPlayed;
    TMenuRow playingCommand = Command();
    // The playing image replaces ImgCommand, so the row can no longer be told as a command by its
    // image.
    playingCommand.Image = ImgPlaying;
    playingCommand.Editable = false;
    // Only deleting works on several rows. A command can be started but not pre-listened to. A
    // played row can still be deleted and pre-listened to, but neither moved up nor started.
    const TMenuCase cases[] = {
        {"none", 0, none,
         {{"PLUp1", false}, {"PLDown1", false}, {"PLEditComm1", false}, {"PLDel1", false}, {"PLPlay1", false},
          {"PLStart1", false}, {"PLFTPJmp1", false}}},
        {"one file", 1, Song(),
         {{"PLUp1", true}, {"PLDown1", true}, {"PLEditComm1", false}, {"PLDel1", true}, {"PLPlay1", true},
          {"PLStart1", true}, {"PLFTPJmp1", true}}},
        {"several", 2, none,
         {{"PLUp1", false}, {"PLDel1", true}, {"PLPlay1", false}, {"PLStart1", false}, {"PLFTPJmp1", false}}},
        {"command", 1, Command(),
         {{"PLUp1", true}, {"PLEditComm1", true}, {"PLDel1", true}, {"PLPlay1", false}, {"PLStart1", true},
          {"PLFTPJmp1", false}}},
        // The playing row: neither up, down, delete nor start; pre-listening and the jump stay.
        {"playing row", 1, playing,
         {{"PLUp1", false}, {"PLDown1", false}, {"PLDel1", false}, {"PLStart1", false}, {"PLPlay1", true},
          {"PLFTPJmp1", true}, {"PLEditComm1", false}}},
        {"played row", 1, played, {{"PLUp1", false}, {"PLDel1", true}, {"PLPlay1", true}, {"PLStart1", false}}},
        // A playing command shows the playing image: its rules are those of the playing row.
        {"playing command", 1, playingCommand, {{"PLEditComm1", false}, {"PLDel1", false}, {"PLStart1", false}}},
    };
    for (const TMenuCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const TMenuState m = PopOnAirRules(c.Selected, c.Row, QStringLiteral("/Playlists"), true);
        ExpectEnabled(m, c);
        EXPECT_TRUE(m.Enabled.value(QStringLiteral("PLFTPNav1")));
        // The stop entry must have a hint for every selection, even when no row is selected.
        EXPECT_FALSE(m.Hints.value(QStringLiteral("PLStopOL1")).isEmpty());
    }
    EXPECT_FALSE(PopOnAirRules(0, none, QString(), true).Enabled.value(QStringLiteral("PLFTPNav1")));
    const TMenuState start = PopOnAirRules(1, Song(), QString(), true);
    EXPECT_EQ(S(start.Hints.value(QStringLiteral("PLStart1"))),
              S(TransLang(QStringLiteral("Menu-File-PLSta-Hint-1"), {QStringLiteral("a.mp3")})));
}

TEST_F(MenuRulesTest, SelectionHintOfTheLists) {
    // One selected row among 12: the keys with "-2" and "-1", and its caption.
    EXPECT_EQ(S(ListSelectionHint(QStringLiteral("PCL-PL-List-Hnt"), 12, 1, QStringLiteral("a.mp3"))),
              S(TransLang(QStringLiteral("PCL-PL-List-Hnt-2-1"), {12, 1, QStringLiteral("a.mp3")})));
    // The same call against the literal text: the check above would also pass if both sides fell
    // back to the same wrong text.
    EXPECT_EQ(S(ListSelectionHint(QStringLiteral("PCL-PL-List-Hnt"), 12, 1, QStringLiteral("a.mp3"))),
              "Wiedergabeliste, 12 Einträge, markiert: a.mp3");
    // With several rows selected the hint gives their number instead of a caption, so the caption
    // is left empty.
    EXPECT_EQ(S(ListSelectionHint(QStringLiteral("PCL-OAL-List-Hnt"), 7, 3, QString())),
              "OnAir-Liste: 7 Einträge, 3 gewählt");
    // A list of one entry takes the singular, "1 Eintrag", where 12 gave "Einträge".
    EXPECT_EQ(S(ListSelectionHint(QStringLiteral("PCL-OALL-List-Hnt"), 1, 1, QStringLiteral("x"))),
              "Interne Liste, 1 Eintrag, markiert: x");
}
