/*
 * Moves a tab widget to another page by shortcut and announces the page and the focused control as
 * one text. An activated shortcut runs StepPage, which switches the page and settles the focus,
 * then hands the returned control to PageFieldEnter. That builds the description twice, without
 * Spell for the status panel and with it for speech.
 */
#include "pagestep.h"

#include "core/texts/status.h"
#include "focusannounce.h"

#include <QApplication>
#include <QKeySequence>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>

namespace {
// The first control of Page that Tab would reach.
QWidget *FirstTabStop(QWidget *Page) {
    // The focus chain is a ring, so coming back to Page means that nothing in it qualifies; the
    // count only bounds the walk.
    QWidget *w = Page;
    for (int guard = 0; guard < 10000; ++guard) {
        w = w->nextInFocusChain();
        if (!w || w == Page)
            return nullptr;
        if (Page->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !w->focusProxy() &&
            w->isVisibleTo(Page) && w->isEnabled())
            return w;
    }
    return nullptr;
}
} // namespace

QWidget *StepPage(QTabWidget *Tabs, int Delta) {
    if (!Tabs || Tabs->count() == 0)
        return nullptr;
    const int n = Tabs->count();
    int i = Tabs->currentIndex();
    for (int k = 0; k < n; ++k) {
        // % keeps the sign in C++, hence the second + n: with 3 pages, index 0 and Delta -1 give
        // (-1 + 3) % 3 = 2. If no page qualifies, the full round ends where it began.
        i = ((i + Delta) % n + n) % n;
        if (Tabs->isTabEnabled(i) && Tabs->isTabVisible(i))
            break;
    }
    // Read before the switch, which may itself move the focus.
    const bool onBar = QApplication::focusWidget() == Tabs->tabBar();
    TFocusSpeechHold hold;
    Tabs->setCurrentIndex(i);
    if (onBar)
        return nullptr;
    QWidget *page = Tabs->currentWidget();
    if (!page)
        return nullptr;
    QWidget *focus = QApplication::focusWidget();
    if (!focus || !page->isAncestorOf(focus)) {
        focus = FirstTabStop(page);
        if (focus)
            focus->setFocus(Qt::TabFocusReason);
    }
    return focus;
}

QString PageFieldText(QTabWidget *Tabs, QWidget *Control, bool Spell) {
    const QString page = DescribeControl(Tabs, Spell);
    const QString control = Control ? DescribeControl(Control, Spell) : QString();
    if (control.trimmed().isEmpty())
        return page;
    return page.trimmed().isEmpty() ? control : page + QStringLiteral(", ") + control;
}

void PageFieldEnter(QTabWidget *Tabs, QWidget *Control) {
    if (Control)
        FieldFocusSet(Control);
    const QString shown = PageFieldText(Tabs, Control, false);
    if (shown.trimmed().isEmpty())
        return;
    StatusSink().SetPanelText(shown);
    SetStatusAcc(0);
    SpeakFocusText(PageFieldText(Tabs, Control, true));
}

void InstallPageKeys(QWidget *Dialog, QTabWidget *Tabs) {
    if (!Dialog || !Tabs)
        return;
    // Shortcuts, not keys: a drop-down list would take them as typed text.
    const struct {
        QKeySequence Keys;
        int Delta;
    } steps[] = {{QKeySequence(Qt::CTRL | Qt::Key_Tab), 1}, {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1}};
    for (const auto &s : steps) {
        auto *sc = new QShortcut(s.Keys, Dialog);
        const int d = s.Delta;
        // Tabs is the connection's context, so the lambda cannot run once Tabs is destroyed.
        QObject::connect(sc, &QShortcut::activated, Tabs, [Tabs, d] { PageFieldEnter(Tabs, StepPage(Tabs, d)); });
    }
}
