#pragma once
// What the pad dialog tests share: the focus descriptions as said, a modal
// dialog driven from inside its own event loop, and waiting for a state.

#include "support/testsupport.h"
#include "pads/paddescriptions.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>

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

// Runs AScript on the modal dialog of type T once it is up (the opener
// blocks in the dialog's own loop meanwhile): a timer looks for it every
// 10 ms for at most 10 s, without blocking, so that a dialog opened later by
// a queued call is found too. A dialog still open after the script is
// rejected so that no test hangs.
template <typename T> void WhenModal(const std::function<void(T &)> &AScript, bool *ASaw = nullptr)
{
    auto *Poll = new QTimer;
    auto Deadline = std::make_shared<QDeadlineTimer>(10000);
    QObject::connect(Poll, &QTimer::timeout, [Poll, Deadline, AScript, ASaw] {
        T *Dlg = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!Dlg || !Dlg->isVisible()) {
            if (Deadline->hasExpired())
                Poll->deleteLater();
            return;
        }
        Poll->stop();
        Poll->deleteLater();
        if (ASaw)
            *ASaw = true;
        QApplication::setActiveWindow(Dlg);
        QCoreApplication::processEvents();
        AScript(*Dlg);
        if (Dlg->isVisible())
            Dlg->reject();
    });
    Poll->start(10);
}
