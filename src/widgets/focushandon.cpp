#include "focushandon.h"

#include "core/texts/status.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QVector>
#include <QWidget>

namespace {
// A loop the handler runs without a window of its own is waited for this
// long at most.
constexpr int kRounds = 200;
constexpr int kRoundMs = 10;

struct TWaiting {
    QPointer<QObject> Context;
    std::function<void(bool)> Call;
};

class TFocusHandOn : public QObject {
public:
    explicit TFocusHandOn(QObject *Parent) : QObject(Parent) { qApp->installEventFilter(this); }

    bool Pending = false;
    // The window the focus was handed on in.
    QPointer<QWidget> Window;
    QVector<TWaiting> Waiting;

protected:
    bool eventFilter(QObject *Obj, QEvent *Ev) override {
        if (Ev->type() == QEvent::FocusOut && Obj->isWidgetType() && HandsOn(static_cast<QWidget *>(Obj)))
            Begin(static_cast<QWidget *>(Obj)->window());
        // A closing menu gives the focus back before the item chosen in it
        // runs: what the item does is said first.
        if (Ev->type() == QEvent::FocusIn && Obj->isWidgetType() &&
            static_cast<QFocusEvent *>(Ev)->reason() == Qt::PopupFocusReason &&
            !QApplication::activePopupWidget()) {
            QWidget *win = static_cast<QWidget *>(Obj)->window();
            if (win && win->isVisible())
                Begin(win);
        }
        return false;
    }

private:
    // Qt sends the focus out after the control was disabled or hidden, in
    // a window still shown (a closing window's focus is the window policy's).
    static bool HandsOn(QWidget *W) {
        QWidget *win = W->window();
        return win && win != W && win->isVisible() && (!W->isEnabled() || !W->isVisible());
    }

    void Begin(QWidget *Win) {
        if (Pending)
            return;
        Pending = true;
        Window = Win;
        DeferFocusSpeech(true);
        End(QThread::currentThread()->loopLevel(), 0);
    }

    // After the event that handed on: once the loop it came in runs again
    // (a loop the handler opened returns first).
    void End(int Level, int Round) {
        QTimer::singleShot(Round == 0 ? 0 : kRoundMs, this, [this, Level, Round] {
            // A box the handler opened runs a loop of its own: its focus is
            // said now, as the presenter works it.
            QWidget *modal = QApplication::activeModalWidget();
            const bool boxOpened = modal && modal != Window;
            if (QThread::currentThread()->loopLevel() > Level && Round < kRounds && !boxOpened) {
                End(Level, Round + 1);
                return;
            }
            // A window opened meanwhile is where the keys go now: it says its
            // own focus, the control under it is not said.
            QWidget *focus = QApplication::focusWidget();
            const bool stale = modal && (!focus || focus->window() != modal);
            const int before = StatusSpeechCount();
            Pending = false;
            DeferFocusSpeech(false, !stale);
            const bool said = StatusSpeechCount() != before;
            const QVector<TWaiting> waiting = std::exchange(Waiting, {});
            for (const TWaiting &w : waiting)
                if (w.Context)
                    w.Call(said);
        });
    }
};

QPointer<TFocusHandOn> gHandOn;
} // namespace

void InstallFocusHandOn() {
    if (!qApp || gHandOn)
        return;
    gHandOn = new TFocusHandOn(qApp);
}

bool FocusHandingOn() { return gHandOn && gHandOn->Pending; }

void AfterFocusHandOn(QObject *Context, std::function<void(bool Said)> Call) {
    if (!FocusHandingOn()) {
        Call(false);
        return;
    }
    gHandOn->Waiting.push_back({Context, std::move(Call)});
}
