// How the demo station looks and sounds to a new user: the list columns fit
// the window after it was resized, question and input boxes speak German,
// each list is named and described for a screen reader, the preset tree's
// messages are heard whole, and Qt's status tips never cover the status line.
#include "support/demostation.h"
#include "support/editorlist.h"

#include "core/dialogs.h"
#include "widgets/columnfit.h"
#include "widgets/panel.h"
#include "widgets/statusbar.h"

#include <QAccessible>
#include <QApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStatusTipEvent>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

// Checks the demo station's main window by measuring its widgets, reading its accessibility data
// and looking at the lines queued for speech. The helpers turn a list's layout or a box's buttons
// into values the tests compare, and give the text shown when a check fails. The tests that open a
// modal box set its handler first and open the box afterwards; the handler reads or fills the box
// and closes it. Speech tests remember the length of the queue, act, and then judge only the lines
// added since. A second fixture starts the same window with one server option changed.
class DemoLook : public DemoWindowTest {};

namespace {
// Hidden columns add nothing, since Qt gives them a width of 0.
int ColumnSum(const QTreeWidget *L) {
    int s = 0;
    for (int c = 0; c < L->columnCount(); ++c)
        s += L->columnWidth(c);
    return s;
}

// The columns fill the viewport exactly; the last ends inside it.
bool Fits(const QTreeWidget *L) {
    const int last = L->columnCount() - 1;
    // A list not laid out yet has a viewport width of 0 and is refused first. With columns of 300,
    // 200 and 100 in a viewport of 600, the sum is 600 and the last column starts at 500 and ends
    // at 600, so it fits; at a viewport of 580 both comparisons fail.
    return L->viewport()->width() > 0 && ColumnSum(L) == L->viewport()->width() &&
           L->header()->sectionViewportPosition(last) + L->columnWidth(last) <= L->viewport()->width() &&
           !L->horizontalScrollBar()->isVisible();
}

std::string Widths(const QTreeWidget *L) {
    QString s = QStringLiteral("viewport %1, columns").arg(L->viewport()->width());
    for (int c = 0; c < L->columnCount(); ++c)
        s += QLatin1Char(' ') + QString::number(L->columnWidth(c));
    return s.toStdString();
}

// The texts of a box's buttons, without their accelerator marks.
QStringList ButtonTexts(QWidget *Box) {
    // Only visible buttons count, so this has to be called while the box is still open. The texts
    // are copies: taking out the mark leaves the buttons as they are. The result is sorted, not in
    // the order of the layout.
    QStringList out;
    for (QAbstractButton *b : Box->findChildren<QAbstractButton *>())
        if (b->isVisible())
            out << b->text().remove(QLatin1Char('&'));
    out.sort();
    return out;
}

// Expects texts without accelerator marks, as "&Yes" would not match. The short words are compared
// whole, while "to All" is found anywhere in a text, as in "Yes to All". An empty list gives
// false, so callers also look for a German text.
bool AnyEnglish(const QStringList &Texts) {
    for (const QString &t : Texts)
        if (t == QLatin1String("Yes") || t == QLatin1String("No") || t == QLatin1String("Cancel") ||
            t.contains(QLatin1String("to All")))
            return true;
    return false;
}
} // namespace

TEST_F(DemoLook, OnAirColumnsFitTheWindowAfterTwoResizes) {
    QTreeWidget *onair = F().OnAirList;
    ASSERT_TRUE(Demo.WaitFor([&] { return onair->topLevelItemCount() >= 4; })) << "the on-air list did not fill";
    ASSERT_EQ(F().PageCtrlLeft->currentWidget(), F().TabOnAirPL);
    ASSERT_TRUE(Demo.WaitFor([&] { return onair->viewport()->width() > 0; }));
    const QSize start = F().size();
    // Both sizes are counted from the start size, so the window first grows by 700 and then
    // becomes 450 narrower: the columns have to follow in both directions.
    for (const QSize size : {start + QSize(700, 150), start + QSize(250, 50)}) {
        // Read before the resize, because the old layout may already fit its old width; without
        // this comparison the wait could end before anything was laid out again.
        const int before = onair->viewport()->width();
        F().resize(size);
        // Laid out for the width the viewport has now, not the one before.
        ASSERT_TRUE(Demo.WaitFor([&] { return onair->viewport()->width() != before && Fits(onair); }, 5000))
            << size.width() << "x" << size.height() << ": " << Widths(onair);
        // Start, "#" and the mark column show whole, the titles get the rest.
        for (int c = 3; c < onair->columnCount(); ++c)
            EXPECT_GE(onair->columnWidth(c), FittedColumnWidth(onair, c)) << "column " << c << ": " << Widths(onair);
        EXPECT_GT(onair->columnWidth(0), onair->columnWidth(1));
    }
}

TEST_F(DemoLook, FileAndEditorColumnsShowTheirTextsWhole) {
    Demo.ClickTab(F().PageCtrlLeft, F().TabFTP);
    QTreeWidget *files = F().ListFTP;
    ASSERT_TRUE(Demo.WaitFor([&] { return files->topLevelItemCount() >= 4; })) << "the file tab did not list";
    ASSERT_TRUE(Demo.WaitFor([&] { return Fits(files); }, 5000)) << Widths(files);
    // "Geändert" and the dates below it.
    EXPECT_GE(files->columnWidth(2), FittedColumnWidth(files, 2)) << Widths(files);
    // The header's own text is measured as well, with 8 pixels to spare: a caption 60 pixels wide
    // needs a column of at least 68.
    EXPECT_GE(files->columnWidth(2),
              files->header()->fontMetrics().horizontalAdvance(files->headerItem()->text(2)) + 8);

    Demo.ClickTab(F().PageCtrlLeft, F().TabPlay);
    QTreeWidget *ed = EditorList(F());
    ASSERT_TRUE(Demo.WaitFor([&] { return Fits(ed); }, 5000)) << Widths(ed);
    EXPECT_GE(ed->columnWidth(3), FittedColumnWidth(ed, 3)) << Widths(ed);
}

TEST_F(DemoLook, QuestionAndInputBoxesSpeakGerman) {
    QTreeWidget *onair = F().OnAirList;
    ASSERT_TRUE(Demo.WaitFor([&] { return onair->topLevelItemCount() >= 4; }));
    onair->setFocus();
    onair->setCurrentItem(onair->topLevelItem(3));

    // A presenter's question: Delete on an on-air row.
    QStringList asked;
    // Set before the key is sent, so that it is there when the box opens. The button texts are
    // taken before Escape, since a closed box has no visible buttons left.
    Demo.OnNextModal([&](QWidget *Box) {
        asked = ButtonTexts(Box);
        QTest::keyClick(Box, Qt::Key_Escape);
    });
    Demo.Key(onair, Qt::Key_Delete);
    // The texts are filled in while the box is still open, so the wait also asks that no modal
    // widget is left before the next box is prepared.
    ASSERT_TRUE(Demo.WaitFor([&] { return !asked.isEmpty() && !QApplication::activeModalWidget(); }));
    EXPECT_TRUE(asked.contains(QStringLiteral("Ja")) && asked.contains(QStringLiteral("Nein")))
        << asked.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(AnyEnglish(asked)) << asked.join(QLatin1Char('|')).toStdString();

    // The widest question the program asks, and the input box.
    QStringList all, input;
    Demo.OnNextModal([&](QWidget *Box) {
        all = ButtonTexts(Box);
        QTest::keyClick(Box, Qt::Key_Escape);
    });
    // The result is read straight afterwards without a wait, which relies on this call coming back
    // only once the box is closed. Four buttons are asked for and four texts are expected.
    Dialogs().MessageDlg(QString(), QStringLiteral("Alle?"), mtConfirmation, mbYes | mbNo | mbCancel | mbYesToAll,
                         mbNo);
    EXPECT_EQ(all.size(), 4);
    EXPECT_TRUE(all.contains(QStringLiteral("Abbrechen"))) << all.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(AnyEnglish(all)) << all.join(QLatin1Char('|')).toStdString();
    Demo.OnNextModal([&](QWidget *Box) {
        input = ButtonTexts(Box);
        QTest::keyClick(Box, Qt::Key_Escape);
    });
    QString value;
    Dialogs().InputQuery(QStringLiteral("Name"), QStringLiteral("Name:"), value);
    EXPECT_TRUE(input.contains(QStringLiteral("Abbrechen"))) << input.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(AnyEnglish(input)) << input.join(QLatin1Char('|')).toStdString();
}

TEST_F(DemoLook, ListsAreNamedAndDescribedAsTheVoiceGuideSaysThem) {
    QTreeWidget *onair = F().OnAirList;
    ASSERT_TRUE(Demo.WaitFor([&] { return onair->topLevelItemCount() >= 4; }));
    struct Case {
        QTreeWidget *List;
        QTabWidget *Tabs;
        QWidget *Page;
    };
    const Case cases[] = {{F().OnAirList, F().PageCtrlLeft, F().TabOnAirPL},
                          {EditorList(F()), F().PageCtrlLeft, F().TabPlay},
                          {F().ListFTP, F().PageCtrlLeft, F().TabFTP},
                          {F().PreTree, F().PageCtrlLeft, F().TabPreset}};
    for (const Case &c : cases) {
        ASSERT_NE(c.List, nullptr);
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(c.List);
        ASSERT_NE(a, nullptr);
        const QString caption = c.Tabs->tabText(c.Tabs->indexOf(c.Page)).remove(QLatin1Char('&'));
        // A page that is not in the tab widget has index -1 and so an empty caption; without this
        // check an unnamed list would match it.
        EXPECT_FALSE(caption.isEmpty());
        EXPECT_EQ(a->text(QAccessible::Name), caption) << c.List->objectName().toStdString();
        EXPECT_EQ(a->text(QAccessible::Description), c.List->toolTip()) << c.List->objectName().toStdString();
    }
    // Every list of the source pages as well: none is only "tree".
    for (QTreeWidget *l : F().findChildren<QTreeWidget *>()) {
        // Lists whose object name begins otherwise are passed over here.
        if (!l->objectName().startsWith(QLatin1String("List")))
            continue;
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(l);
        EXPECT_FALSE(a->text(QAccessible::Name).isEmpty()) << l->objectName().toStdString();
    }
    // The description follows the hint when the rows change.
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(onair);
    const QString before = onair->toolTip();
    onair->setCurrentItem(onair->topLevelItem(1));
    onair->topLevelItem(1)->setSelected(true);
    // The result of the wait is not asserted: the check below compares the description with the
    // hint of that moment.
    Demo.WaitFor([&] { return onair->toolTip() != before; }, 3000);
    // The interface was fetched before the row changed, so it has to give the present hint and not
    // a text kept from earlier.
    EXPECT_EQ(a->text(QAccessible::Description), onair->toolTip());
}

TEST_F(DemoLook, RenamingAPresetIsHeardWhole) {
    Demo.ClickTab(F().PageCtrlLeft, F().TabPreset);
    QTreeWidget *t = F().PreTree;
    ASSERT_TRUE(Demo.WaitFor([&] { return t->topLevelItemCount() > 0 && t->currentItem(); }));
    t->setFocus();
    ASSERT_TRUE(Demo.WaitFor([&] { return t->hasFocus() && !t->selectedItems().isEmpty(); }));
    Demo.TakeSpoken();
    // Lines queued up to here are left out of what is judged below.
    const int mark = int(Demo.Queued().size());

    Demo.OnNextModal([&](QWidget *Box) {
        auto *e = Box->findChild<QLineEdit *>();
        // A fatal check in a lambda leaves only the lambda, not the test around it.
        ASSERT_NE(e, nullptr);
        // Selects the old name so that the typed one replaces it instead of being added to it.
        e->selectAll();
        QTest::keyClicks(e, QStringLiteral("Neue Sendung"));
        QTest::keyClick(e, Qt::Key_Return);
    });
    Demo.Key(t, Qt::Key_Return);
    ASSERT_TRUE(Demo.ChooseInMenu(QStringLiteral("PreRen1")));
    ASSERT_TRUE(Demo.WaitFor([&] { return !QApplication::activeModalWidget(); }));
    ASSERT_TRUE(Demo.WaitFor([&] { return Demo.Queued().mid(mark).join(QLatin1Char('\n')).contains(QStringLiteral("Neue Sendung")); }));
    // The box is gone: the desktop gives the window its focus back, to the tree.
    F().activateWindow();
    QApplication::setActiveWindow(&F());
    ASSERT_TRUE(Demo.WaitFor([&] { return t->hasFocus(); }));
    // Lets the events still waiting after the focus change run, so that their lines are in the
    // queue before it is read.
    QCoreApplication::processEvents();
    // The rename's message is heard whole: the tree's description, said as
    // the focus comes back, is queued behind it and cuts nothing off.
    const QStringList said = Demo.Queued().mid(mark);
    // The loop keeps the last line that matches, and -1 means there was none. With three lines and
    // the message at index 1, only the line at index 2 has to carry the "+ " mark; if the message
    // is the last line, nothing is left to check.
    qsizetype renamed = -1;
    for (qsizetype i = 0; i < said.size(); ++i)
        if (said[i].contains(QStringLiteral("Neue Sendung gespeichert")))
            renamed = i;
    ASSERT_GE(renamed, 0) << said.join(QStringLiteral(" / ")).toStdString();
    for (const QString &line : said.mid(renamed + 1))
        EXPECT_TRUE(line.startsWith(QStringLiteral("+ "))) << said.join(QStringLiteral(" / ")).toStdString();
}

TEST_F(DemoLook, QtStatusTipsNeverCoverTheStatusLine) {
    QTreeWidget *onair = F().OnAirList;
    ASSERT_TRUE(Demo.WaitFor([&] { return onair->topLevelItemCount() >= 4; }));
    const QString line = F().StatusBar1->PanelText(0);
    QStatusTipEvent tip(QStringLiteral("Ein Hinweis"));
    // The event is delivered before this call returns, so the status bar can be checked at once.
    QApplication::sendEvent(onair->viewport(), &tip);
    EXPECT_TRUE(F().StatusBar1->currentMessage().isEmpty());
    EXPECT_EQ(F().StatusBar1->PanelText(0), line);
}

TEST_F(DemoLook, AControlWithoutAHintSpeaksItsCaption) {
    QTreeWidget *onair = F().OnAirList;
    ASSERT_TRUE(Demo.WaitFor([&] { return onair->topLevelItemCount() >= 4; }));
    // The focus starts in the list, so that going to the tab bar is a real change of focus that
    // can be spoken.
    onair->setFocus();
    ASSERT_TRUE(Demo.WaitFor([&] { return onair->hasFocus(); }));
    // A page without a hint: its tab speaks the page's caption, never "".
    F().TabOnAirPL->setToolTip(QString());
    const QString caption = F().PageCtrlLeft->tabText(F().PageCtrlLeft->indexOf(F().TabOnAirPL)).remove(QLatin1Char('&'));
    const int mark = int(Demo.Queued().size());
    F().PageCtrlLeft->tabBar()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(Demo.WaitFor([&] { return F().PageCtrlLeft->tabBar()->hasFocus(); }));
    const QStringList said = Demo.Queued().mid(mark);
    ASSERT_FALSE(said.isEmpty());
    // Compared at the end of the line, because a queued line carries a mark in front of its text.
    EXPECT_TRUE(said.last().endsWith(caption)) << said.join(QStringLiteral(" / ")).toStdString();
    // A line holding nothing but its mark, such as "+ ", is one character long once trimmed and
    // fails here.
    for (const QString &line : said)
        EXPECT_GT(line.trimmed().size(), 1) << said.join(QStringLiteral(" / ")).toStdString();
    EXPECT_EQ(F().StatusBar1->PanelText(0), caption);
}

// A station that shows its listeners: the header says what the number is.
class DemoListeners : public DemoWindowTest {
protected:
    // Starts from the default options and sets this one entry for the standard server.
    TDemoOptions Options() const override {
        TDemoOptions o;
        o.Servers[QStringLiteral("Server:Standard")][QStringLiteral("Boss-Listeners")] = QStringLiteral("1");
        return o;
    }
};

TEST_F(DemoListeners, TheHeadersListenerCountIsLabelled) {
    // The label may be missing or still without a count at first, so the wait goes on until an
    // opening bracket shows.
    ASSERT_TRUE(Demo.WaitFor([&] { return F().LblTopCurr && F().LblTopCurr->text().contains(QLatin1Char('(')); }))
        << (F().LblTopCurr ? F().LblTopCurr->text().toStdString() : std::string("no label"));
    // The pattern is tied to the end of the text: "Titel (12 Hörer)" matches, while "Titel (12)"
    // or more text after the bracket does not.
    EXPECT_TRUE(F().LblTopCurr->text().contains(QRegularExpression(QStringLiteral("\\(\\d+ Hörer\\)$"))))
        << F().LblTopCurr->text().toStdString();
    EXPECT_TRUE(F().PnlTopCurr->toolTip().contains(QStringLiteral("Hörer: "))) << F().PnlTopCurr->toolTip().toStdString();
}
