#pragma once
// The tag grid's cell editor: each key typed into a value makes it the row's
// value at once (the grid's edit event comes per key, a change as soon as
// the value differs), so that what the presenter typed is in the edit
// whatever comes next: a save, a question about the changes, an end that
// keeps a copy. Esc in the editor puts back the value the row had when the
// editor opened (the row stays changed, as any change made back does).

#include <QStyledItemDelegate>

class TTagGridDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget *createEditor(QWidget *Parent, const QStyleOptionViewItem &Option,
                          const QModelIndex &Index) const override;
    // The row's value handed back to the editor that gave it leaves the
    // editor as it is (its cursor where the presenter types).
    void setEditorData(QWidget *Editor, const QModelIndex &Index) const override;

protected:
    bool eventFilter(QObject *Editor, QEvent *Event) override;
};
