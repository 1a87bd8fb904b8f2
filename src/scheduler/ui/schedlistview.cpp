/*
 * Draws a flat, single-selection list whose rows can take colours stored on their items, and
 * offers row-based scrolling to a window that moves several such lists together. SetRowColors
 * stores the colours and drawRow reads them back while SetColoured is on. Scroll positions are
 * counted in rows, so TopRow and ScrollRows work directly on the vertical bar's value. Wheel and
 * resize events are passed on to whoever set OnWheel or connected to Resized.
 */
#include "schedlistview.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

TSchedListView::TSchedListView(QWidget *Parent) : QTreeWidget(Parent) {
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAllColumnsShowFocus(true);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    // One step of the vertical bar is one row (the day lists scroll together by rows).
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
}

bool TSchedListView::StepsNowhere(const QEvent *Event) const {
    if (Event->type() != QEvent::KeyPress || topLevelItemCount() > 0)
        return false;
    // The type test above makes this cast valid: only a key press is a QKeyEvent here.
    switch (static_cast<const QKeyEvent *>(Event)->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End: return true;
    default: return false;
    }
}

void TSchedListView::SetHideBars(bool On) {
    FHideBars = On;
    const Qt::ScrollBarPolicy p = On ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded;
    setVerticalScrollBarPolicy(p);
    setHorizontalScrollBarPolicy(p);
}

void TSchedListView::SetColoured(bool On) {
    FColoured = On;
    // Only drawRow reads the flag, so nothing changes on screen without a repaint.
    viewport()->update();
}

void TSchedListView::SetRowColors(QTreeWidgetItem *Item, const QColor &Back, const QColor &Font) {
    if (!Item)
        return;
    // An invalid colour is stored as an empty QVariant, because a variant holding an invalid
    // QColor would itself be valid and drawRow would not fall back to the palette.
    Item->setData(0, RoleBack, Back.isValid() ? QVariant(Back) : QVariant());
    Item->setData(0, RoleFont, Font.isValid() ? QVariant(Font) : QVariant());
}

int TSchedListView::TopRow() const { return verticalScrollBar()->value(); }

// Never returns 0, so callers may divide by it; 18 stands in when there is no row to measure.
int TSchedListView::RowHeight() const {
    if (topLevelItemCount() == 0)
        return 18;
    const int h = visualItemRect(topLevelItem(0)).height();
    return h > 0 ? h : 18;
}

void TSchedListView::ScrollRows(int Rows) {
    if (Rows == 0 || topLevelItemCount() == 0)
        return;
    QScrollBar *bar = verticalScrollBar();
    // The bar clamps the value to its range, so a step past either end stops there.
    bar->setValue(bar->value() + Rows);
}

void TSchedListView::wheelEvent(QWheelEvent *Event) {
    if (OnWheel) {
        OnWheel(Event->angleDelta().y());
        Event->accept();
        return;
    }
    QTreeWidget::wheelEvent(Event);
}

void TSchedListView::resizeEvent(QResizeEvent *Event) {
    // The base class goes first, so that handlers of Resized already see the new viewport size.
    QTreeWidget::resizeEvent(Event);
    emit Resized();
}

void TSchedListView::drawRow(QPainter *Painter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const {
    if (!FColoured) {
        QTreeWidget::drawRow(Painter, Option, Index);
        return;
    }
    const QModelIndex first = Index.siblingAtColumn(0);
    const bool selected = selectionModel() && selectionModel()->isSelected(first);
    const QVariant back = first.data(RoleBack), font = first.data(RoleFont);
    const QPalette &pal = palette();
    // Selection wins over the event's own colours, so the selected row stays recognisable.
    const QColor bg = selected ? pal.color(QPalette::Highlight)
                               : (back.isValid() ? back.value<QColor>() : pal.color(QPalette::Base));
    const QColor fg = selected ? pal.color(QPalette::HighlightedText)
                               : (font.isValid() ? font.value<QColor>() : pal.color(QPalette::Text));
    Painter->save();
    Painter->fillRect(Option.rect, bg);
    Painter->setPen(fg);
    Painter->setFont(Option.font);
    const QFontMetrics fm(Option.font);
    for (int c = 0; c < header()->count(); ++c) {
        if (header()->isSectionHidden(c))
            continue;
        const int left = header()->sectionViewportPosition(c);
        const int width = header()->sectionSize(c);
        // The text keeps 4 pixels free on the left and 2 on the right: a 74 pixel column at 0
        // draws from 4 to 72.
        const QRect cell(left + 4, Option.rect.top(), width - 6, Option.rect.height());
        const QString text = Index.siblingAtColumn(c).data(Qt::DisplayRole).toString();
        if (!text.isEmpty() && cell.width() > 0)
            Painter->drawText(cell, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                              fm.elidedText(text, Qt::ElideRight, cell.width()));
        // Stopping here relies on the columns not being movable: each later one lies further
        // right.
        if (left + width > Option.rect.right())
            break;
    }
    Painter->restore();
}
