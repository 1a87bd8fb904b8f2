/*
 * Adds open menus to the accessibility tree as extra children of the window they belong to.
 * ListPopupsAsChildren records the window in a shared set and installs Factory once; Factory makes
 * the special interface only for widgets in that set. The interface looks the visible menus up
 * afresh on each call and numbers them after the window's own children, a numbering that
 * childCount, child and indexOfChild must share.
 */
#include "popupaccessible.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QPointer>
#include <QSet>

namespace {
QSet<QWidget *> &Marked() {
    static QSet<QWidget *> s;
    return s;
}

// The window a pop-up belongs to: a menu's parent widget, through the menus
// it hangs from.
QWidget *OwnerWindow(QWidget *Popup) {
    // A submenu's parent may be another menu, so the climb goes on to the first widget that is not
    // one. A menu without a parent has no owner and gives nullptr.
    QWidget *p = Popup->parentWidget();
    while (p && qobject_cast<QMenu *>(p) && p->parentWidget())
        p = p->parentWidget();
    return p ? p->window() : nullptr;
}

class TPopupOwnerAccessible : public QAccessibleWidget {
public:
    // A dialog stays a dialog for the screen reader; any other window is a window.
    explicit TPopupOwnerAccessible(QWidget *W)
        : QAccessibleWidget(W, qobject_cast<QDialog *>(W) ? QAccessible::Dialog : QAccessible::Window) {}

    int childCount() const override { return QAccessibleWidget::childCount() + int(Popups().size()); }
    QAccessibleInterface *child(int Index) const override {
        const int own = QAccessibleWidget::childCount();
        if (Index < own)
            return QAccessibleWidget::child(Index);
        const QList<QMenu *> p = Popups();
        // With 5 own children and 2 open menus, index 5 is the first menu, 6 the second, and 7
        // gives nullptr.
        return Index - own < p.size() ? QAccessible::queryAccessibleInterface(p.at(Index - own)) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *Child) const override {
        if (Child && qobject_cast<QMenu *>(Child->object())) {
            const qsizetype i = Popups().indexOf(static_cast<QMenu *>(Child->object()));
            if (i >= 0)
                return QAccessibleWidget::childCount() + int(i);
        }
        return QAccessibleWidget::indexOfChild(Child);
    }

private:
    QList<QMenu *> Popups() const {
        QList<QMenu *> r;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *m = qobject_cast<QMenu *>(w); m && m->isVisible() && OwnerWindow(m) == widget())
                r << m;
        return r;
    }
};

QAccessibleInterface *Factory(const QString &, QObject *Object) {
    auto *w = qobject_cast<QWidget *>(Object);
    // On nullptr Qt goes on to its other factories, so unmarked widgets keep their usual
    // interface.
    return w && Marked().contains(w) ? new TPopupOwnerAccessible(w) : nullptr;
}
} // namespace

void ListPopupsAsChildren(QWidget *Window) {
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    (void)installed;
    if (!Window || Marked().contains(Window))
        return;
    // Marked before the query below, which may already run Factory and must find the window in the
    // set.
    Marked().insert(Window);
    // The set holds bare pointers: an entry left behind would match a new widget at the same
    // address.
    QObject::connect(Window, &QObject::destroyed, [Window] { Marked().remove(Window); });
    // An interface Qt made for the window before it was marked is made again.
    QAccessibleInterface *i = QAccessible::queryAccessibleInterface(Window);
    if (i && !dynamic_cast<TPopupOwnerAccessible *>(i))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(i));
}
