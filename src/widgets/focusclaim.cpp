/*
 * Remembers focused or given controls weakly, so a late answer moves the focus only while one
 * still has it.
 */
#include "focusclaim.h"

#include <QApplication>

TFocusClaim::TFocusClaim() {
    if (QWidget *w = QApplication::focusWidget())
        FOwn.append(w);
    else
        FNone = true;
}

// Null entries are skipped; a list of nothing else gives a claim that never holds.
TFocusClaim::TFocusClaim(std::initializer_list<QWidget *> Own) {
    for (QWidget *w : Own)
        if (w)
            FOwn.append(w);
}

bool TFocusClaim::Held() const {
    QWidget *now = QApplication::focusWidget();
    if (!now)
        return FNone;
    for (const QPointer<QWidget> &w : FOwn)
        if (w && w == now)
            return true;
    return false;
}

bool TFocusClaim::MoveTo(QWidget *To) const {
    if (!To || !Held())
        return false;
    To->setFocus();
    return true;
}
