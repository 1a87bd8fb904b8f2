#pragma once
// The list view of the scheduler dialogs: report rows that may be drawn in
// their events' colours, a mouse wheel that can be taken over (the week
// view's day lists scroll together), and scroll bars that can be hidden.

#include <QColor>
#include <QTreeWidget>
#include <functional>

class TSchedListView : public QTreeWidget {
    Q_OBJECT
public:
    // The row colours live on column 0 of each item.
    static constexpr int RoleBack = Qt::UserRole + 40;
    static constexpr int RoleFont = Qt::UserRole + 41;

    explicit TSchedListView(QWidget *Parent = nullptr);

    // When set, the wheel's delta goes here and the list itself does not scroll.
    std::function<void(int Delta)> OnWheel;
    bool HideBars() const { return FHideBars; }
    void SetHideBars(bool On);
    // Rows in their own colours (on) or the style's (off).
    void SetColoured(bool On);
    bool Coloured() const { return FColoured; }
    static void SetRowColors(QTreeWidgetItem *Item, const QColor &Back, const QColor &Font);
    // The first visible row (0 when empty) and the height of one row.
    int TopRow() const;
    int RowHeight() const;
    void ScrollRows(int Rows);
    // Event is a step key (arrows, pages, Home, End) on this list while it
    // has no row to step to: Qt says nothing then, the dialog must.
    bool StepsNowhere(const QEvent *Event) const;

signals:
    void Resized();

protected:
    void wheelEvent(QWheelEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    void drawRow(QPainter *Painter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override;

private:
    bool FHideBars = false;
    bool FColoured = false;
};
