/*
 * A draw settles which row is typed over and how far the typing goes; the typing then drives the
 * real grid by focus and key events and stops at that stage. Each stage is asserted before the
 * next key is sent, so a lost key fails where it happened. The readback finds the row by name
 * again and prefers the text of an open editor, which the panel may not hold yet.
 */
#include "endwork_tags.h"

#include "mainwindow/tags/cueeditor.h"
#include "mainwindow/tags/tagspanel.h"

#include <QApplication>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <sstream>

namespace {
// Rows count from 1 here and the first match wins; -1 means no such row, so callers can test for a
// positive or a negative result.
int RowOf(TTagsPanel &Panel, const QString &Name) {
    for (int r = 1; r <= Panel.RowCount(); ++r)
        if (Panel.RowName(r) == Name)
            return r;
    return -1;
}
} // namespace

TEndTagWork::TDraw TEndTagWork::TDraw::Draw(std::mt19937 &Rng) {
    TDraw d;
    // Half the rounds type a tag: a third of those leave it in the editor.
    const unsigned kind = Rng() % 6;
    // 0 to 2 give None; 3, 4 and 5 become 1, 2 and 3: Typing, Entered, Saving. This relies on the
    // order of the enum.
    d.Kind = kind < 3 ? TKind::None : TKind(kind - 2);
    // Drawn even when no tag is typed, so a round takes two numbers from Rng whatever its kind.
    d.Album = Rng() % 2 == 0;
    return d;
}

std::string TEndTagWork::TDraw::Describe() const {
    // Indexed by the enum's value, so the order must match TKind.
    static const char *kinds[] = {"none", "typing", "entered", "saving"};
    std::ostringstream s;
    s << "tag " << kinds[int(Kind)] << (Album ? " album" : " title");
    return s.str();
}

QString TEndTagWork::TDraw::Row() const { return Album ? QStringLiteral("album") : QStringLiteral("title"); }

QString TEndTagWork::TDraw::Value() const {
    // Both values begin with a plain ASCII letter, since the first key is sent as a Latin-1 char;
    // the ü comes later, where keys carry their full text.
    return Album ? QStringLiteral("Lieder für den Abend") : QStringLiteral("Abendmusik über Land");
}

void TEndTagWork::Type(TDemoStation &Demo, const TDraw &Draw, const std::function<void()> &Hold) {
    if (!Draw.Any())
        return;
    TTagsPanel &panel = Demo.Form().TagsPanel();
    const int row = RowOf(panel, Draw.Row());
    ASSERT_GT(row, 0) << "no row " << Draw.Row().toStdString();
    ASSERT_FALSE(panel.RowReadOnly(row));
    // The row by keys: typed over; its first key opens the grid's editor.
    QTableWidget *grid = panel.Grid();
    grid->setFocus();
    ASSERT_TRUE(Demo.WaitFor([&] { return grid->hasFocus(); }));
    // The panel counts rows from 1 and the grid from 0: panel row 3 is grid row 2. Column 1 holds
    // the value.
    grid->setCurrentCell(row - 1, 1);
    const QString value = Draw.Value();
    QTest::keyClick(grid, value.at(0).toLatin1());
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr) << "the grid's editor did not open";
    // Key by key, as a keyboard gives them (letters beyond ASCII too).
    for (const QChar c : value.mid(1))
        QTest::sendKeyEvent(QTest::Click, editor, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
    // Also shows that the first key, sent to the grid and not to the editor, arrived exactly once.
    ASSERT_EQ(editor->text(), value);
    if (Draw.Kind == TKind::Typing)
        return;
    Demo.Key(editor, Qt::Key_Return);
    ASSERT_TRUE(Demo.WaitFor([&] { return panel.RowValue(row) == value; })) << panel.RowValue(row).toStdString();
    ASSERT_TRUE(panel.Editor().TagsChanged());
    if (Draw.Kind == TKind::Saving) {
        // Silenced before Ctrl+S, otherwise the save could finish before the check below sees it
        // running.
        Hold();
        // Read before the key, as afterwards a save is running in either case.
        const bool before = panel.Editor().Saving();
        Demo.Key(Qt::Key_S, Qt::ControlModifier);
        // A save already on its way (the cue's) says so and takes nothing more.
        if (!before) {
            ASSERT_TRUE(Demo.Spoken(QStringLiteral("Cue-Punkte und Tags werden gespeichert")));
        }
        ASSERT_TRUE(panel.Editor().Saving());
    }
}

QString TEndTagWork::Shown(TDemoStation &Demo, const TDraw &Draw) {
    TTagsPanel &panel = Demo.Form().TagsPanel();
    const int row = RowOf(panel, Draw.Row());
    if (row < 0)
        return QString();
    // The view returns the open editor for this cell, or null when none is open.
    if (auto *editor = qobject_cast<QLineEdit *>(panel.Grid()->indexWidget(panel.Grid()->model()->index(row - 1, 1))))
        return editor->text();
    return panel.RowValue(row);
}
