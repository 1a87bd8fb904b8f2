/*
 * Commits a tag value on each key typed and lets Esc take it back. The view stores the committed
 * text and may hand it back through setEditorData, which then leaves the editor alone.
 */
#include "taggriddelegate.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace {
// The value the row had when its editor opened.
constexpr const char *OpenedWith = "kvOpenedWith";
} // namespace

QWidget *TTagGridDelegate::createEditor(QWidget *Parent, const QStyleOptionViewItem &Option,
                                        const QModelIndex &Index) const {
    QWidget *w = QStyledItemDelegate::createEditor(Parent, Option, Index);
    if (auto *edit = qobject_cast<QLineEdit *>(w)) {
        edit->setProperty(OpenedWith, Index.data(Qt::EditRole).toString());
        auto *self = const_cast<TTagGridDelegate *>(this);
        // textEdited comes from the user's typing, not from setText, so filling the editor commits
        // nothing.
        connect(edit, &QLineEdit::textEdited, self, [self, edit] { emit self->commitData(edit); });
    }
    return w;
}

void TTagGridDelegate::setEditorData(QWidget *Editor, const QModelIndex &Index) const {
    // Setting equal text again would send the cursor to the end.
    if (auto *edit = qobject_cast<QLineEdit *>(Editor); edit && edit->text() == Index.data(Qt::EditRole).toString())
        return;
    QStyledItemDelegate::setEditorData(Editor, Index);
}

bool TTagGridDelegate::eventFilter(QObject *Editor, QEvent *Event) {
    if (Event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(Event)->key() == Qt::Key_Escape)
        if (auto *edit = qobject_cast<QLineEdit *>(Editor)) {
            const QVariant opened = edit->property(OpenedWith);
            // Opened with "Rock", now "Rocky": setText sends no textEdited, so "Rock" is committed
            // by hand before the base class closes the editor.
            if (opened.isValid() && edit->text() != opened.toString()) {
                edit->setText(opened.toString());
                emit commitData(edit);
            }
        }
    return QStyledItemDelegate::eventFilter(Editor, Event);
}
