// File-name macros: previews at fixed clocks, the shift grammar, the
// whole-line macros of a line, and the macro menu.
#include "commands/filemacros.h"
#include "commands/ui/macromenu.h"
#include "core/texts/texts.h"
#include "recordingsink.h"
#include "support/testsupport.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <gtest/gtest.h>

namespace {
// gtest prints a std::string as plain text when a check fails, so QString results are converted
// here first.
std::string S(const QString &T) { return T.toStdString(); }
}

namespace {
// The fake clock's wall time runs on from its monotonic start.
void SetClockTo(TFakeClock &Clock, const QDateTime &T) { Clock.SetNow(T.addMSecs(-Clock.MonotonicMs())); }
} // namespace

// At 00:30 "?hp" gives 12 and "?hh" gives 00; at 13:05 they give 1 and 13, so "?hp" alone comes
// without a leading zero.
TEST(FileMacros, PreviewsAtFixedClocks) {
    TFakeClock clock;
    SetClockTo(clock, QDateTime(QDate(2026, 3, 7), QTime(0, 30, 0)));
    EXPECT_EQ(S(MacroPreview("?hp")), "12");
    EXPECT_EQ(S(MacroPreview("?hh")), "00");
    EXPECT_EQ(S(MacroPreview("?nn")), "30");
    EXPECT_EQ(S(MacroPreview("?yyyy")), "2026");
    EXPECT_EQ(S(MacroPreview("?yy")), "26");
    EXPECT_EQ(S(MacroPreview("?mm")), "03");
    EXPECT_EQ(S(MacroPreview("?dd")), "07");
    SetClockTo(clock, QDateTime(QDate(2026, 12, 24), QTime(13, 5, 0)));
    EXPECT_EQ(S(MacroPreview("?hp")), "1");
    EXPECT_EQ(S(MacroPreview("?hh")), "13");
    EXPECT_EQ(S(MacroPreview("?nn")), "05");
    // No preview for these. "?HP" is among them because the lookup minds the case, unlike
    // AddMacroOnce below.
    for (const char *none : {"?any", "?wd", "?wk", "?noeval", "?+1d", "?-12h", "?HP", ""})
        EXPECT_EQ(S(MacroPreview(none)), "") << none;
}

TEST(FileMacros, ShiftGrammar) {
    struct Case {
        const char *Text;
        bool Is;
        int Len;
    };
    // A shift needs the question mark, a sign, at least one ASCII digit and a known unit letter,
    // all at the end of the text. Len counts the macro alone: "x ?-12h" gives 5.
    const Case cases[] = {
        {"x ?-12h", true, 5}, {"?+1d", true, 4},  {"a?+1D", true, 4},   {"?-365y", true, 6}, {"f?+10n", true, 5},
        {"?+1m", true, 4},    {"?+d", false, 0},  {"+1d", false, 0},    {"?+1x", false, 0},  {"?*1d", false, 0},
        {"x+1d", false, 0},   {"?1d", false, 0},  {"ab?+1", false, 0},  {"", false, 0},      {"?+١d", false, 0},
    };
    for (const Case &c : cases) {
        // Starts at -1 so that a refused text has to write its 0 too.
        int len = -1;
        EXPECT_EQ(IsShiftMacroSuffix(QString::fromUtf8(c.Text), len), c.Is) << c.Text;
        EXPECT_EQ(len, c.Len) << c.Text;
    }
}

TEST(FileMacros, TrailingWholeLineMacros) {
    struct Case {
        const char *Line, *Left, *Cut;
    };
    // Cut macros keep their order but lose the blanks between them. The date macros in the file
    // name stay, as ".mp3" stands between them and the end.
    const Case cases[] = {
        {"next 500 ?-12h", "next 500", "?-12h"},
        {"D:\\News\\?yyyy?mm?dd.mp3 ?+1d ?noeval", "D:\\News\\?yyyy?mm?dd.mp3", "?+1d?noeval"},
        {"stop ?NOEVAL?+2h  ", "stop", "?NOEVAL?+2h"},
        {"?noeval", "", "?noeval"},
        {"stop ?+d", "stop ?+d", ""},
        {"stop +1d", "stop +1d", ""},
    };
    for (const Case &c : cases) {
        QString line = QString::fromUtf8(c.Line);
        EXPECT_EQ(S(SplitTrailingMacros(line)), c.Cut) << c.Line;
        EXPECT_EQ(S(line), c.Left) << c.Line;
    }
    // The duplicate check ignores case: "?noeval" is refused and the spelling already there is
    // kept.
    QString suffix = "?NOEVAL";
    EXPECT_FALSE(AddMacroOnce(suffix, "?noeval"));
    EXPECT_EQ(S(suffix), "?NOEVAL");
    EXPECT_TRUE(AddMacroOnce(suffix, "?+1d"));
    EXPECT_EQ(S(suffix), "?NOEVAL?+1d");
    EXPECT_TRUE(IsExtendedMacro(10));
    EXPECT_TRUE(IsExtendedMacro(11));
    EXPECT_FALSE(IsExtendedMacro(9));
    EXPECT_FALSE(IsExtendedMacro(12));
    EXPECT_FALSE(IsExtendedMacro(-1));
}

TEST(FileMacros, MenuAndInsert) {
    TProgramDir dir;
    dir.InstallLanguageFiles();
    LoadTransTable("de");
    TFakeClock clock;
    SetClockTo(clock, QDateTime(QDate(2026, 3, 7), QTime(13, 5, 0)));
    TRecordingSink sink;
    QMenu menu;
    QList<int> clicked;
    FillMacroMenu(&menu, &menu, [&](QAction *A) { clicked << A->data().toInt(); }, false);
    ASSERT_EQ(menu.actions().size(), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(menu.actions()[i]->data().toInt(), i);
    // Filling the same menu again must replace its items: 12 actions, not 10 + 12.
    FillMacroMenu(&menu, &menu, [&](QAction *A) { clicked << A->data().toInt(); }, true);
    ASSERT_EQ(menu.actions().size(), 12);
    EXPECT_EQ(menu.actions()[11]->data().toInt(), 11);
    // Item 5 has a preview ("1" at 13:05) and takes the text with an example; item 9, "?any", has
    // none and takes the short text.
    EXPECT_EQ(S(menu.actions()[5]->text()), S(TransLang("Mac-Item-Ex", {"?hp", Tr("Mac-hp"), "1"})));
    EXPECT_EQ(S(menu.actions()[9]->text()), S(TransLang("Mac-Item", {"?any", Tr("Mac-any")})));
    menu.actions()[3]->trigger();
    EXPECT_EQ(clicked, QList<int>{3});

    QLineEdit ed("D:\\News\\X.mp3");
    // Position 8 is the "X" after the second backslash; the macro replaces the selection.
    ed.setSelection(8, 1);
    InsertMacro(&ed, 3);
    EXPECT_EQ(S(ed.text()), "D:\\News\\?dd.mp3");
    EXPECT_EQ(S(sink.Spoken.last()), S(TransLang("Mac-Ins-Msg", {"?dd"})));
    // An index past the last macro and a null edit must change no text and say nothing, so the
    // count of spoken texts has to stay the same.
    const int said = int(sink.Spoken.size());
    InsertMacro(&ed, 12);
    InsertMacro(nullptr, 1);
    EXPECT_EQ(S(ed.text()), "D:\\News\\?dd.mp3");
    EXPECT_EQ(sink.Spoken.size(), said);
}
