#pragma once
// What the pad dialog tests share: the focus descriptions as said, a modal
// dialog driven from inside its own event loop, and waiting for a state.

#include "pads/paddescriptions.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QStringList>
#include <QTimer>
#include <functional>

// Records every focus description the pad dialogs give.
struct TSaidTexts {
    QStringList Texts;
    TSaidTexts() { SetLpFocusHook([this](QObject *, const QString &T) { Texts << T; }); }
    ~TSaidTexts() { SetLpFocusHook({}); }
    QStringList Take() {
        QStringList R = Texts;
        Texts.clear();
        return R;
    }
};

inline bool WaitUntil(const std::function<bool()> &ADone, int AMs = 10000)
{
    QDeadlineTimer Dl(AMs);
    while (!ADone()) {
        if (Dl.hasExpired())
            return ADone();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Runs AScript on the modal dialog of type T once it is up (the opener
// blocks in the dialog's own loop meanwhile); a dialog still open after the
// script is rejected so that no test hangs.
template <typename T> void WhenModal(const std::function<void(T &)> &AScript, bool *ASaw = nullptr)
{
    QTimer::singleShot(0, [AScript, ASaw] {
        T *Dlg = nullptr;
        WaitUntil([&] {
            Dlg = qobject_cast<T *>(QApplication::activeModalWidget());
            return Dlg && Dlg->isVisible();
        });
        if (!Dlg)
            return;
        if (ASaw)
            *ASaw = true;
        QApplication::setActiveWindow(Dlg);
        QCoreApplication::processEvents();
        AScript(*Dlg);
        if (Dlg->isVisible())
            Dlg->reject();
    });
}
