// The demo station as a new user starts it: the on-air list comes from the
// playout simulator, and a question about a live entry is heard whole while
// its box has the focus; Escape changes nothing.
#include "support/demostation.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

class DemoStart : public DemoWindowTest {};

TEST_F(DemoStart, OnAirDeleteQuestionIsHeardWholeAndEscapeChangesNothing) {
    QTreeWidget *onair = F().OnAirList;
    ASSERT_TRUE(Demo.WaitFor([&] { return onair->topLevelItemCount() >= 4; })) << "the on-air list did not fill";
    const QStringList before = TDemoStation::Rows(onair);
    onair->setFocus();
    onair->setCurrentItem(onair->topLevelItem(3));
    const QString name = onair->topLevelItem(3)->text(0);
    Demo.TakeSpoken();
    Demo.Sim().ClearRequests();

    QString asked, status;
    bool hadFocus = false;
    Demo.OnNextModal([&](QWidget *Box) {
        asked = TDemoStation::BoxText(Box);
        // What the status line and the voice guide say while the box has the focus.
        Demo.WaitFor([&] { return F().statusBar() && QApplication::focusWidget() && Box->isAncestorOf(QApplication::focusWidget()); }, 5000);
        hadFocus = Box->isAncestorOf(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    });
    Demo.Key(onair, Qt::Key_Delete);
    EXPECT_TRUE(hadFocus);
    EXPECT_TRUE(asked.contains(name)) << asked.toStdString();
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("löschen?")));
    // Nothing cut the question off: what was said behind it (the focused
    // button, the list's row once the box closed) was queued after it.
    const QStringList queued = Demo.Queued();
    qsizetype asked_at = -1;
    for (qsizetype i = 0; i < queued.size(); ++i)
        if (queued[i].contains(QStringLiteral("löschen?")))
            asked_at = i;
    ASSERT_GE(asked_at, 0);
    for (const QString &line : queued.mid(asked_at + 1))
        EXPECT_TRUE(line.startsWith(QStringLiteral("+ "))) << queued.mid(asked_at).join(QStringLiteral(" / ")).toStdString();
    EXPECT_FALSE(Demo.Sim().Requests().join(QLatin1Char('\n')).contains(QStringLiteral("action=delete")));
    EXPECT_EQ(TDemoStation::Rows(onair), before);
}
