/*
 * Turns focus and key events of a list dialog into speech, deletion or the row's menu; a focus
 * event is passed on after it is spoken, while Delete and Enter on the list end here.
 */
#include "listkeys.h"

#include "widgets/focusannounce.h"

#include <QKeyEvent>
#include <QMenu>
#include <QTreeWidget>

bool HandleListKeys(const TListKeys &Keys, QObject *Watched, QEvent *Event) {
    if (Event->type() == QEvent::FocusIn) {
        if (Watched == Keys.List)
            Keys.SpeakSelected();
        else if (auto *w = qobject_cast<QWidget *>(Watched))
            FormFieldEnter(w);
        return false;
    }
    if (Event->type() != QEvent::KeyPress || Watched != Keys.List)
        return false;
    auto *k = static_cast<QKeyEvent *>(Event);
    if (k->modifiers() != Qt::NoModifier && k->modifiers() != Qt::KeypadModifier)
        return false;
    if (k->key() == Qt::Key_Delete) {
        Keys.DeleteSelected();
        return true;
    }
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
        QTreeWidgetItem *it = Keys.List->currentItem();
        // Enter on a current row that is not selected opens nothing, yet it is taken all the same.
        if (it && it->isSelected()) {
            const QRect r = Keys.List->visualItemRect(it);
            Keys.Popup->popup(Keys.List->viewport()->mapToGlobal(QPoint(8, r.bottom())));
        }
        return true;
    }
    return false;
}
