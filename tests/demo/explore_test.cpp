/*
 * Prints how the demo window looks and speaks, for a person to read on stderr and in saved
 * pictures. The assertions only make sure that a list has filled or a menu entry was found; the
 * printed values themselves are not judged. Speech is captured by noting the length of the queue
 * before an action and printing what was added after it. Fixed waits let layout and late speech
 * settle before they are printed.
 */
#include "support/demostation.h"
#include "widgets/statusbar.h"
#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>
#include <QTabWidget>
#include <QAccessible>
#include <QCursor>

class Explore : public DemoWindowTest {};

// Compares the columns' total width with the room they have: widths 200, 80 and 60 give sum=340,
// which in a viewport of 300 is 40 too wide. A scroll bar counts as visible only while its list is
// shown, so the list's tab must be the current one.
static void Dump(QTreeWidget *l, const char *what) {
    QString s;
    int sum = 0;
    for (int i = 0; i < l->columnCount(); ++i) { s += QString::number(l->columnWidth(i)) + " "; sum += l->columnWidth(i); }
    fprintf(stderr, "%s: vp=%d sum=%d hbar=%d vbar=%d cols=%s\n", what, l->viewport()->width(), sum,
            l->horizontalScrollBar()->isVisible(), l->verticalScrollBar()->isVisible(), qPrintable(s));
}

TEST_F(Explore, Look) {
    QTreeWidget *onair = F().OnAirList;
    // Widths are measured on a filled list, as content may change the columns.
    ASSERT_TRUE(Demo.WaitFor([&] { return onair->topLevelItemCount() >= 4; }));
    F().PageCtrlLeft->setCurrentWidget(F().TabOnAirPL);
    QTest::qWait(300);
    Dump(onair, "start");
    // Saving does not create folders, so /tmp/ui32 has to exist for the pictures to be written.
    F().grab().save("/tmp/ui32/start.png");
    // Wide first, then narrow, so the output shows the columns both growing and shrinking from the
    // start size.
    F().resize(1400, 800); QTest::qWait(300); Dump(onair, "big");
    F().resize(900, 700); QTest::qWait(300); Dump(onair, "small");
    F().grab().save("/tmp/ui32/small.png");
    fprintf(stderr, "title=%s\n", qPrintable(F().windowTitle()));
    for (QTreeWidget *t : F().findChildren<QTreeWidget*>()) {
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(t);
        fprintf(stderr, "%s: name='%s' desc='%s' tip='%s'\n", qPrintable(t->objectName()), qPrintable(a->text(QAccessible::Name)), qPrintable(a->text(QAccessible::Description)), qPrintable(t->toolTip()));
    }
    F().PageCtrlLeft->setCurrentWidget(F().TabFTP);
    // No row is waited for here: the widths printed are those after one second, whether or not the
    // listing has come.
    QTest::qWait(1000);
    F().grab().save("/tmp/ui32/ftp.png");
    Dump(F().ListFTP, "ftp");
    F().PageCtrlLeft->setCurrentWidget(F().TabPlay);
    QTest::qWait(300);
    Dump(F().PlayList, "play");
    fprintf(stderr, "status msg='%s' panel0='%s'\n", qPrintable(F().StatusBar1->currentMessage()), qPrintable(F().StatusBar1->PanelText(0)));
}
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
TEST_F(Explore, PresetNew) {
    F().PageCtrlLeft->setCurrentWidget(F().TabPreset);
    QTreeWidget *t = F().PreTree;
    ASSERT_TRUE(Demo.WaitFor([&] { return t->topLevelItemCount() > 0; }));
    t->setFocus();
    QTest::qWait(500);
    fprintf(stderr, "sel=%d cur=%s\n", int(t->selectedItems().size()), t->currentItem() ? qPrintable(t->currentItem()->text(0)) : "-");
    // Taken before the menu opens, so the printed lines cover the menu, the name box and the
    // return of the focus.
    const int mark = Demo.Queued().size();
    // Registered before the menu entry is chosen, since its box is modal. The old name is selected
    // first, so typing replaces it.
    Demo.OnNextModal([&](QWidget *Box) {
        auto *e = Box->findChild<QLineEdit *>();
        e->selectAll();
        QTest::keyClicks(e, "Neue Sendung");
        QTest::keyClick(e, Qt::Key_Return);
    });
    Demo.Key(t, Qt::Key_Return);
    ASSERT_TRUE(Demo.ChooseInMenu("PreRen1"));
    // The result is not checked: if the focus does not come back, the wait runs out and the speech
    // is printed all the same.
    Demo.WaitFor([&]{ return QApplication::focusWidget() == t && !QApplication::activeModalWidget(); });
    QTest::qWait(1500);
    for (const QString &l : Demo.Queued().mid(mark)) fprintf(stderr, "  %s\n", qPrintable(l));
}
TEST_F(Explore, SettingsTab) {
    QStringList seen;
    Demo.OnNextModal([&](QWidget *Dlg) {
        fprintf(stderr, "modal: %s %s\n", Dlg->metaObject()->className(), qPrintable(TDemoStation::BoxText(Dlg)));
        // A modal with a text of its own is taken for a message box and dismissed; the walk below
        // needs the dialog with the tabs.
        if (!TDemoStation::BoxText(Dlg).isEmpty()) { QTest::keyClick(Dlg, Qt::Key_Escape); return; }
        Demo.WaitFor([&]{ return QApplication::focusWidget() && Dlg->isAncestorOf(QApplication::focusWidget()); }, 5000);
        auto *tabs = Dlg->findChild<QTabWidget*>();
        for (int page = 0; page < tabs->count(); ++page) {
        tabs->setCurrentIndex(page);
        QCoreApplication::processEvents();
        tabs->tabBar()->setFocus();
        QCoreApplication::processEvents();
        // The walk's starting point, read back after the events have run, so it is the widget that
        // really has the focus.
        QWidget *first = QApplication::focusWidget();
        fprintf(stderr, "--- page %d\n", page);
        // Ends once Tab is back at the start: a page with 12 stops takes 12 presses. The limit of
        // 80 ends a walk that never returns there.
        for (int i = 0; i < 80; ++i) {
            // Marked anew for each press, so a line shows just what that one Tab added.
            const int mark = Demo.Queued().size();
            QWidget *w = QApplication::focusWidget();
            QTest::keyClick(w, Qt::Key_Tab);
            QCoreApplication::processEvents();
            QWidget *n = QApplication::focusWidget();
            const QStringList q = Demo.Queued().mid(mark);
            fprintf(stderr, "%s/%s: %s\n", n->metaObject()->className(), qPrintable(n->objectName()), qPrintable(q.join(" | ")));
            if (n == first) break;
        }
        }
        // Closes the dialog, so that the F10 call which opened it can return.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    });
    Demo.Key(F().OnAirList, Qt::Key_F10);
    QTest::qWait(500);
}
TEST_F(Explore, Focusables) {
    QTest::qWait(1000);
    for (QWidget *w : F().findChildren<QWidget*>()) {
        // A widget on a tab that is not current is not visible either, so only what can be reached
        // right now is listed.
        if (w->focusPolicy() == Qt::NoFocus || !w->isVisible()) continue;
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
        // A widget without an accessible interface is still listed, with role -1 and empty texts.
        fprintf(stderr, "%s/%s role=%d name='%s' desc='%s' tip='%s'\n", w->metaObject()->className(), qPrintable(w->objectName()), a ? int(a->role()) : -1, a ? qPrintable(a->text(QAccessible::Name)) : "", a ? qPrintable(a->text(QAccessible::Description)) : "", qPrintable(w->toolTip()));
    }
}
