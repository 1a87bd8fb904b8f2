// Sizing from real font metrics and the integer key filter.
#include "widgets/layouthelpers.h"

#include <QFontMetrics>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

TEST(LayoutHelpers, CaptionsAndButtonWidths) {
    EXPECT_EQ(PlainCaption(QStringLiteral("&Datei")), QStringLiteral("Datei"));
    // In a Qt caption a single & marks the shortcut letter and is dropped, while && stands for one
    // literal ampersand.
    EXPECT_EQ(PlainCaption(QStringLiteral("A && B")), QStringLiteral("A & B"));
    // The parent is declared before the buttons so that they are destroyed first; otherwise it
    // would delete children that live on the stack.
    QWidget parent;
    parent.resize(1000, 100);
    QPushButton ok(QStringLiteral("OK"), &parent);
    // The short caption plus its margin stays under 120, so the minimum decides the width.
    FitButtonWidth(&ok, 120, 400);
    EXPECT_EQ(ok.width(), 120);
    QPushButton wide(QString(200, QLatin1Char('W')), &parent);
    // 386 is the maximum of 400 less the 14 pixels added around a caption: only a text wider than
    // that proves the upper limit is applied.
    ASSERT_GT(TextWidthOf(wide.font(), wide.text()), 386);
    FitButtonWidth(&wide, 120, 400);
    EXPECT_EQ(wide.width(), 400);
    QPushButton mid(QStringLiteral("Mittel"), &parent);
    // With a minimum of only 10 neither limit applies, so the width is the text's advance plus 14.
    FitButtonWidth(&mid, 10, 400);
    EXPECT_EQ(mid.width(), QFontMetrics(mid.font()).horizontalAdvance(QStringLiteral("Mittel")) + 14);
}

TEST(LayoutHelpers, AutoSizeColumns) {
    QTreeWidget l;
    l.setColumnCount(3);
    l.resize(300, 200);
    l.show();
    // A width set by hand shows whether the call with two minimums for three columns leaves the
    // list untouched.
    l.setColumnWidth(0, 77);
    AutoSizeColumns(&l, {10, 10}, 0); // wrong count: nothing
    EXPECT_EQ(l.columnWidth(0), 77);
    for (int i = 0; i < 3; ++i) {
        auto *it = new QTreeWidgetItem(&l);
        for (int c = 0; c < 3; ++c)
            it->setText(c, QString(60, QLatin1Char('x')));
    }
    // Three columns of 60 letters cannot fit into 300 pixels. The minimums of 20 lie below the
    // floor of 50, so the floor has to hold for columns 1 and 2.
    AutoSizeColumns(&l, {100, 20, 20}, 0);
    // Too narrow: the stretch column gives up to its minimum, the others shrink, never below 50.
    EXPECT_EQ(l.columnWidth(0), 100);
    EXPECT_GE(l.columnWidth(1), 50);
    EXPECT_GE(l.columnWidth(2), 50);
}

// A column is as wide as its widest text, measured as drawn, whatever the
// order of the rows and however the texts kern or are shaped.
TEST(LayoutHelpers, AutoSizeColumnsFitTheWidestTextAsShaped) {
    // Each inner list holds the four texts of one column, not of one row.
    const QList<QStringList> columns = {
        {QStringLiteral("AVAVAVAVAV"), QStringLiteral("WWW"), QStringLiteral("To Wa Ty Yo"), QStringLiteral("iiiiiiiiiiiii")},
        {QStringLiteral("Über den Dächern"), QStringLiteral("ffi ffl fi"), QStringLiteral("Straße"), QStringLiteral("a")},
        {QStringLiteral("Новости"), QStringLiteral("ニュース番組"), QStringLiteral("العربية"), QStringLiteral("x")},
    };
    QTreeWidget l;
    l.setColumnCount(4);
    // The list is wide enough that no column has to shrink; the empty column 3 is the stretch
    // column and is not checked.
    l.resize(3000, 200);
    l.show();
    for (int r = 0; r < 4; ++r) {
        auto *it = new QTreeWidgetItem(&l);
        // The shift by c puts the texts in a different row order per column: column 0 starts with
        // its text 0, column 1 with its text 1.
        for (int c = 0; c < 3; ++c)
            it->setText(c, columns[c][(r + c) % 4]);
    }
    AutoSizeColumns(&l, {10, 10, 10, 10}, 3);
    const QFontMetrics fm(l.font());
    for (int c = 0; c < 3; ++c) {
        int widest = 0;
        // The 18 pixels are what a column adds to its text, which already exceeds the minimum of
        // 10.
        for (const QString &t : columns[c])
            widest = qMax(widest, fm.horizontalAdvance(t) + 18);
        EXPECT_EQ(l.columnWidth(c), widest) << "column " << c;
    }
}

// The widest text with its extra pixels, as the brute force of shaping every
// text finds it: long lists of numbers and times (digits of fractional width),
// kerning, ligatures, other scripts, tabs and marks, in any order.
TEST(LayoutHelpers, WidestTextIsTheWidestAsShaped) {
    QStringList numbers, times, mixed;
    for (int i = 1; i <= 5000; ++i)
        numbers << QString::number(i);
    // Steps of 7 seconds run from 12:00:00 to 12:59:58 (3598 is 59 * 60 + 58).
    for (int i = 0; i < 3600; i += 7)
        times << QStringLiteral("12:%1:%2").arg(i / 60, 2, 10, QLatin1Char('0')).arg(i % 60, 2, 10, QLatin1Char('0'));
    mixed << QStringLiteral("AVAVAVAVAV") << QStringLiteral("WWW") << QStringLiteral("To Wa Ty Yo")
          << QStringLiteral("ffi ffl fi") << QStringLiteral("Straße") << QStringLiteral("Новости")
          << QStringLiteral("ニュース") << QStringLiteral("العربية") << QStringLiteral("a\tb") << QStringLiteral("x\tyz")
          << QStringLiteral("e\u0301e\u0301e\u0301") << QStringLiteral("iiiiiiii") << QString() << QStringLiteral("WWW");
    const QFont font = QTreeWidget().font();
    const QFontMetrics fm(font);
    const struct {
        const char *What;
        QStringList Texts;
        int ExtraStep; // text i gets (i % 3) * ExtraStep pixels more
    } cases[] = {{"positions", numbers, 0},        {"positions with extras", numbers, 5},
                 {"start times", times, 0},        {"mixed", mixed, 0},
                 {"mixed with extras", mixed, 40}, {"nothing", {}, 0}};
    for (const auto &c : cases) {
        // With a step of 40 the extras are 0, 40, 80 and again 0, so a narrower text can win over
        // the widest one.
        auto extra = [&](int i) { return (i % 3) * c.ExtraStep; };
        // Starting at 0 makes 0 the expected result for the empty list.
        int brute = 0;
        for (int i = 0; i < c.Texts.size(); ++i)
            brute = qMax(brute, fm.horizontalAdvance(c.Texts[i]) + extra(i));
        for (const bool reversed : {false, true}) {
            const int n = int(c.Texts.size());
            auto text = [&](int i) { return c.Texts[reversed ? n - 1 - i : i]; };
            // Text and extra are mirrored with the same index, so each text keeps its own extra
            // and the expected width holds in both directions.
            auto extraOf = [&](int i) { return extra(reversed ? n - 1 - i : i); };
            EXPECT_EQ(WidestText(font, n, text, extraOf), brute) << c.What << (reversed ? ", reversed" : "");
        }
    }
}

TEST(LayoutHelpers, NumericKeysAndUpRow) {
    auto filter = [](QChar k, const QString &t) {
        // The filter changes the key in place, and a refused key becomes the null character.
        NumericKeyFilter(k, t);
        return k;
    };
    EXPECT_EQ(filter(QLatin1Char('-'), QString()), QLatin1Char('-'));
    // A minus is accepted only at the start, here into an empty text.
    EXPECT_EQ(filter(QLatin1Char('-'), QStringLiteral("12")), QChar(0));
    // The text is already the largest signed 64-bit value, so one more digit would overflow.
    EXPECT_EQ(filter(QLatin1Char('1'), QStringLiteral("9223372036854775807")), QChar(0));
    EXPECT_EQ(filter(QLatin1Char('a'), QString()), QChar(0));
    // Character 8 is backspace, which must pass or the field could not be edited.
    EXPECT_EQ(filter(QChar(8), QStringLiteral("12")), QChar(8));
    EXPECT_EQ(filter(QLatin1Char('5'), QStringLiteral("-")), QLatin1Char('5'));
    QTreeWidget l;
    // The list owns its items. The row \"..\" is not counted, so five rows give 4.
    new QTreeWidgetItem(&l, QStringList{QStringLiteral("..")});
    for (int i = 0; i < 4; ++i)
        new QTreeWidgetItem(&l, QStringList{QStringLiteral("f")});
    EXPECT_EQ(ItemCountNoUp(&l), 4);
}
