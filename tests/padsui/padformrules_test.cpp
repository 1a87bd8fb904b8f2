// What a pad cell shows and where the window goes, as plain rules.

#include "pads/padstore.h"
#include "pads/padtexts.h"
#include "pads/ui/padformrules.h"
#include "pads/ui/padformstate.h"

#include <gtest/gtest.h>

// A running pad's seconds are rounded up, so 61.2 shows 1:02. A fraction of a millisecond is
// forgiven first: 59.0005 stays 0:59 and 0.0004 shows 0:00. An idle pad rounds to the nearest
// second, and the hour field appears from 3600 s on: 3599.4 gives 59:59, 3599.5 gives 1:00:00.
TEST(PadFormRules, PadTimeText)
{
    const struct {
        TLpPadState State;
        // False when the time is unknown; the text is then empty whatever Seconds holds.
        bool Has;
        double Seconds;
        // Wins over Seconds: the row with 12 s left still shows the infinity sign.
        bool Infinite;
        const char *Text;
    } Cases[] = {
        // Running pads count down: never 0:59 while more than 59 s are left.
        {psPlaying, true, 59.9995, false, "1:00"},
        {psPlaying, true, 59.9, false, "1:00"},
        {psPlaying, true, 59.0005, false, "0:59"},
        {psPaused, true, 0.0004, false, "0:00"},
        {psPreviewPlaying, true, 61.2, false, "1:02"},
        {psPlaying, true, 12, true, "\u221E"},
        // Idle pads show their length, rounded to the nearest (ties to even).
        {psReady, true, 2.5, false, "0:02"},
        {psReady, true, 3.5, false, "0:04"},
        {psReady, true, 3725, false, "1:02:05"},
        {psLocked, true, 3599.4, false, "59:59"},
        {psReady, true, 3599.5, false, "1:00:00"},
        // Nothing known, or the file is missing: no time.
        {psReady, false, 10, false, ""},
        {psDefect, true, 10, false, ""},
        {psReady, true, -3, false, "0:00"},
    };
    // The expected texts are read as UTF-8 because the infinity sign does not exist in Latin-1.
    for (const auto &C : Cases)
        EXPECT_EQ(PadTimeText(C.State, C.Has, C.Seconds, C.Infinite), QString::fromUtf8(C.Text))
            << C.State << " " << C.Seconds;
}

TEST(PadFormRules, WrapName)
{
    const struct {
        const char *Name;
        int Max;
        const char *Text;
    } Cases[] = {
        // 7, 10 and 7 letters: the third word's first letter still fits line 2.
        {"Abcdefg Hijklmnopq Rstuvwx", 12, "Abcdefg\r\nHijklmnopq R"},
        // One word longer than a line: cut into two lines, the rest lost.
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcd", 12, "ABCDEFGHIJKL\r\nMNOPQRSTUVWX"},
        {"Intro", 12, "Intro"},
        {"Top of the Hour", 12, "Top of the\r\nHour"},
        {"Exactly12chr", 12, "Exactly12chr"},
        {"", 12, ""},
        // Once line 2 has begun, short words no longer go back to line 1.
        {"Jingle Stationsansage A", 12, "Jingle\r\nStationsansa"},
    };
    for (const auto &C : Cases)
        EXPECT_EQ(WrapName(QString::fromUtf8(C.Name), C.Max), QString::fromUtf8(C.Text)) << C.Name;
}

// Lamp channels run from 0 to 127 and are doubled for the screen, capped at 255: 200 becomes 255,
// 64 becomes 128. Dimming takes a quarter of the capped value and drops the fraction: 255 gives
// 63, 128 gives 32, 2 gives 0.
TEST(PadFormRules, Colours)
{
    const struct {
        TLpColor Lamp;
        bool Dimmed;
        QColor Fill, Ink;
    } Cases[] = {
        {{127, 127, 127}, false, QColor(254, 254, 254), Qt::black},
        {{127, 127, 127}, true, QColor(63, 63, 63), Qt::white},
        {{0, 0, 0}, false, QColor(0, 0, 0), Qt::white},
        {{127, 0, 0}, false, QColor(254, 0, 0), Qt::white},   // 762 / 10 = 76
        {{0, 127, 0}, false, QColor(0, 254, 0), Qt::black},   // 152
        {{0, 0, 127}, false, QColor(0, 0, 254), Qt::white},   // 25
        {{200, 64, 1}, false, QColor(255, 128, 2), Qt::black}, // out of range: 255
        {{200, 64, 1}, true, QColor(63, 32, 0), Qt::white},
    };
    for (const auto &C : Cases) {
        const QColor Fill = LpColorToColor(C.Lamp, C.Dimmed);
        EXPECT_EQ(Fill, C.Fill) << int(C.Lamp.R) << "," << int(C.Lamp.G) << "," << int(C.Lamp.B) << " " << C.Dimmed;
        // The ink is chosen from the finished fill, so a dimmed white lamp gets white text. Red
        // counts 3, green 6 and blue 1 out of 10: (255, 128, 2) gives 1535 / 10 = 153, which is
        // light and takes black.
        EXPECT_EQ(CellTextColor(Fill), C.Ink) << Fill.name().toStdString();
    }
    // The text colour's threshold: 110 stays dark, 111 is light.
    EXPECT_EQ(CellTextColor(QColor(110, 110, 110)), QColor(Qt::white));
    EXPECT_EQ(CellTextColor(QColor(111, 111, 111)), QColor(Qt::black));
}

// A paused pad counts as running, with or without the lock, while a pad that is only locked does
// not. The paused and locked state joins both symbols.
TEST(PadFormRules, StateTextsAndSymbols)
{
    const struct {
        TLpPadState State;
        const char *Text, *Symbol;
        bool Running;
    } Cases[] = {
        {psEmpty, "frei", "", false},
        {psReady, "bereit", "", false},
        {psPlaying, "spielt", ">", true},
        {psPaused, "Pause", "||", true},
        {psLocked, "gesperrt", "x", false},
        {psDefect, "Datei fehlt", "!", false},
        {psPreviewPlaying, "spielt im Vorhoeren", "V>", true},
        {psPausedLocked, "Pause, gesperrt", "|| x", true},
    };
    for (const auto &C : Cases) {
        EXPECT_EQ(PadStateText(C.State), QString::fromLatin1(C.Text));
        EXPECT_EQ(PadStateSymbol(C.State), QString::fromLatin1(C.Symbol));
        EXPECT_EQ(IsRunningState(C.State), C.Running);
    }
}

// The text holds left, top, width, height and a maximized flag. Blanks around the numbers and
// fields after the fifth are ignored. Width and height must each be at least 300.
TEST(PadFormRules, Placement)
{
    // The two rows at the edge are measured against this area: left 1801 leaves 119 pixels visible
    // and top 1001 leaves 39, both too few. Left 1800 and top 1000 leave exactly 120 x 40, and the
    // window moves to 1920 - 800 = 1120 and 1040 - 600 = 440.
    const QRect Work(0, 0, 1920, 1040);
    const struct {
        const char *Text;
        bool Ok;
        QRect Bounds;
        bool Max;
    } Cases[] = {
        {"100,50,800,600,0", true, QRect(100, 50, 800, 600), false},
        {" 100 , 50 , 800 , 600 , 1 ,extra", true, QRect(100, 50, 800, 600), true},
        {"100,50,800,600", false, {}, false},           // four numbers
        {"100,50,299,600,0", false, {}, false},         // too narrow
        {"100,50,800,299,0", false, {}, false},         // too low
        {"a,50,800,600,0", false, {}, false},
        {"", false, {}, false},
        // Larger than the work area: shrunk to it and moved inside.
        {"-50,-20,2500,1400,0", true, QRect(0, 0, 1920, 1040), false},
        // Partly off the right edge: moved back in.
        {"1700,100,800,600,0", true, QRect(1120, 100, 800, 600), false},
        // On a monitor that is gone: less than 120 x 40 overlap.
        {"1801,100,800,600,0", false, {}, false},
        {"1800,1001,800,600,0", false, {}, false},
        {"1800,1000,800,600,0", true, QRect(1120, 440, 800, 600), false},
    };
    for (const auto &C : Cases) {
        const auto Read = ReadPlacement(QString::fromLatin1(C.Text));
        // Reading and fitting can each refuse, and Ok covers both: malformed text ends at the
        // first step, a window off the screen at the second.
        const auto Fit = Read ? FitPlacement(*Read, Work) : std::nullopt;
        ASSERT_EQ(Fit.has_value(), C.Ok) << C.Text;
        if (Fit) {
            EXPECT_EQ(Fit->Bounds, C.Bounds) << C.Text;
            EXPECT_EQ(Fit->Maximized, C.Max) << C.Text;
        }
    }
    EXPECT_EQ(FormatPlacement(QRect(10, 20, 760, 640), false), QStringLiteral("10,20,760,640,0"));
    // A negative left edge is written as it is; whether it fits a screen is decided only when the
    // text is used again.
    EXPECT_EQ(FormatPlacement(QRect(-1900, 20, 300, 300), true), QStringLiteral("-1900,20,300,300,1"));
    // A size below the minimum gives an empty string, so no placement is written that could not be
    // used later.
    EXPECT_EQ(FormatPlacement(QRect(10, 20, 299, 640), false), QString());
}

TEST(PadFormRules, DragThresholdAndMoveKind)
{
    // Each axis is judged alone: 6 pixels on both at once are not a drag, although the diagonal is
    // longer, and 7 on one axis are.
    EXPECT_FALSE(PadDragStarts(QPoint(100, 100), QPoint(106, 94)));
    EXPECT_TRUE(PadDragStarts(QPoint(100, 100), QPoint(107, 100)));
    EXPECT_TRUE(PadDragStarts(QPoint(100, 100), QPoint(100, 93)));
    // The first flag must be set for anything to happen, the second turns a move into a swap, and
    // the third cancels both.
    EXPECT_EQ(PadMoveKind(true, false, false), TPadMoveKind::Move);
    EXPECT_EQ(PadMoveKind(true, true, false), TPadMoveKind::Swap);
    EXPECT_EQ(PadMoveKind(true, true, true), TPadMoveKind::None);
    EXPECT_EQ(PadMoveKind(false, true, false), TPadMoveKind::None);
}

TEST(PadFormRules, ListOrder)
{
    TPadPage Page(QStringLiteral("p"), QStringLiteral("P"));
    // The point carries row and column in x and y. A cell's number is row * 10 + column, so these
    // are 32 and 18, put in against the order the list must give.
    for (const QPoint Cell : {QPoint(3, 2), QPoint(1, 8)}) {
        TPadDef Def;
        Def.Used = true;
        Def.Row = Cell.x();
        Def.Col = Cell.y();
        Def.Name = QStringLiteral("x");
        Page.SetPad(Def);
    }
    // The second flag adds the empty cells and the third puts the used ones in front. Without
    // empty cells the third makes no difference.
    EXPECT_EQ(ListCells(&Page, false, true), QList<int>({18, 32}));
    EXPECT_EQ(ListCells(&Page, false, false), QList<int>({18, 32}));
    const QList<int> Occupied = ListCells(&Page, true, true);
    ASSERT_EQ(Occupied.size(), 64);
    // The used cells come first in their own order, then the empty ones start again at 11.
    EXPECT_EQ(Occupied.mid(0, 3), QList<int>({18, 32, 11}));
    EXPECT_EQ(Occupied.last(), 88);
    const QList<int> Plain = ListCells(&Page, true, false);
    ASSERT_EQ(Plain.size(), 64);
    EXPECT_EQ(Plain.first(), 11);
    EXPECT_EQ(Plain[7], 18);
    EXPECT_TRUE(ListCells(nullptr, true, true).isEmpty());

    TPadFormState State;
    // Only two names are known: row 1, column 2 takes the second, and row 2, column 1 lies beyond
    // the list and gives an empty string.
    State.NoteNames = QStringList{QStringLiteral("C1"), QStringLiteral("C#1")};
    EXPECT_EQ(NoteNameAt(State, 1, 2), QStringLiteral("C#1"));
    EXPECT_EQ(NoteNameAt(State, 2, 1), QString());
}
