/*
 * Clicks the focused button when Enter is pressed on it. One filter object, owned by the dialog,
 * hooks the dialog and its descendants, and hooks later controls as their ChildAdded events
 * arrive. A property on each hooked widget keeps it from being hooked twice.
 */
#include "dialogkeys.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QChildEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QRadioButton>
#include <QWidget>

namespace {
const char *const kHooked = "KvDialogKeys";

class TDialogKeys : public QObject {
public:
    explicit TDialogKeys(QWidget *Dialog) : QObject(Dialog) { Hook(Dialog); }

    void Hook(QWidget *W) {
        if (W->property(kHooked).toBool())
            return;
        W->setProperty(kHooked, true);
        W->installEventFilter(this);
        for (QWidget *c : W->findChildren<QWidget *>())
            Hook(c);
    }

protected:
    bool eventFilter(QObject *Obj, QEvent *Ev) override {
        if (Ev->type() == QEvent::ChildAdded) {
            // The child may still be under construction, so only its QWidget part is used; what it
            // adds later is reported by its own ChildAdded.
            if (auto *w = qobject_cast<QWidget *>(static_cast<QChildEvent *>(Ev)->child()))
                Hook(w);
            return false;
        }
        if (Ev->type() != QEvent::KeyPress)
            return false;
        auto *k = static_cast<QKeyEvent *>(Ev);
        // Enter on the number pad carries KeypadModifier, which is ignored here; with Ctrl, Shift
        // or Alt the key goes on as usual.
        if ((k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter) ||
            (k->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        // Push and tool buttons; a check box or radio button keeps Enter for
        // the dialog (Space ticks it).
        auto *b = qobject_cast<QAbstractButton *>(Obj);
        if (!b || qobject_cast<QCheckBox *>(b) || qobject_cast<QRadioButton *>(b) || !b->hasFocus())
            return false;
        // The key is used up even if the button cannot be clicked, so the dialog does not act on
        // it.
        k->accept();
        if (b->isEnabled() && b->isVisible())
            b->click();
        return true;
    }
};
} // namespace

void InstallDialogKeys(QWidget *Dialog) {
    if (Dialog && !Dialog->property(kHooked).toBool())
        new TDialogKeys(Dialog);
}
