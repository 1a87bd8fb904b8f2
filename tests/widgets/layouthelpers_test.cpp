// Sizing from real font metrics and the integer key filter.
#include "widgets/layouthelpers.h"

#include <QFontMetrics>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

TEST(LayoutHelpers, CaptionsAndButtonWidths) {
    EXPECT_EQ(PlainCaption(QStringLiteral("&Datei")), QStringLiteral("Datei"));
    EXPECT_EQ(PlainCaption(QStringLiteral("A && B")), QStringLiteral("A & B"));
    QWidget parent;
    parent.resize(1000, 100);
    QPushButton ok(QStringLiteral("OK"), &parent);
    FitButtonWidth(&ok, 120, 400);
    EXPECT_EQ(ok.width(), 120);
    QPushButton wide(QString(200, QLatin1Char('W')), &parent);
    ASSERT_GT(TextWidthOf(wide.font(), wide.text()), 386);
    FitButtonWidth(&wide, 120, 400);
    EXPECT_EQ(wide.width(), 400);
    QPushButton mid(QStringLiteral("Mittel"), &parent);
    FitButtonWidth(&mid, 10, 400);
    EXPECT_EQ(mid.width(), QFontMetrics(mid.font()).horizontalAdvance(QStringLiteral("Mittel")) + 14);
}

TEST(LayoutHelpers, AutoSizeColumns) {
    QTreeWidget l;
    l.setColumnCount(3);
    l.resize(300, 200);
    l.show();
    l.setColumnWidth(0, 77);
    AutoSizeColumns(&l, {10, 10}, 0); // wrong count: nothing
    EXPECT_EQ(l.columnWidth(0), 77);
    for (int i = 0; i < 3; ++i) {
        auto *it = new QTreeWidgetItem(&l);
        for (int c = 0; c < 3; ++c)
            it->setText(c, QString(60, QLatin1Char('x')));
    }
    AutoSizeColumns(&l, {100, 20, 20}, 0);
    // Too narrow: the stretch column gives up to its minimum, the others shrink, never below 50.
    EXPECT_EQ(l.columnWidth(0), 100);
    EXPECT_GE(l.columnWidth(1), 50);
    EXPECT_GE(l.columnWidth(2), 50);
}

TEST(LayoutHelpers, NumericKeysAndUpRow) {
    auto filter = [](QChar k, const QString &t) {
        NumericKeyFilter(k, t);
        return k;
    };
    EXPECT_EQ(filter(QLatin1Char('-'), QString()), QLatin1Char('-'));
    EXPECT_EQ(filter(QLatin1Char('-'), QStringLiteral("12")), QChar(0));
    EXPECT_EQ(filter(QLatin1Char('1'), QStringLiteral("9223372036854775807")), QChar(0));
    EXPECT_EQ(filter(QLatin1Char('a'), QString()), QChar(0));
    EXPECT_EQ(filter(QChar(8), QStringLiteral("12")), QChar(8));
    EXPECT_EQ(filter(QLatin1Char('5'), QStringLiteral("-")), QLatin1Char('5'));
    QTreeWidget l;
    new QTreeWidgetItem(&l, QStringList{QStringLiteral("..")});
    for (int i = 0; i < 4; ++i)
        new QTreeWidgetItem(&l, QStringList{QStringLiteral("f")});
    EXPECT_EQ(ItemCountNoUp(&l), 4);
}
