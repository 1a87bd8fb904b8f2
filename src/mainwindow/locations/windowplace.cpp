/*
 * Connects live widgets to the plain geometry of placeplan.h: it measures the frame as margins,
 * combines frame position with client size for storing, and applies what FitWindowToScreen
 * returns. For a window still hidden, an event filter repeats the fit after the first show.
 */
#include "windowplace.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace {
// Fits its window once, right after the window is first shown.
class TFitWhenShown : public QObject {
public:
    // As a child of the window the filter dies with it and can be found there by name.
    explicit TFitWhenShown(QWidget *Window) : QObject(Window) {
        setObjectName(Name());
        Window->installEventFilter(this);
    }
    static QString Name() { return QStringLiteral("KvFitWhenShown"); }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override {
        if (Event->type() == QEvent::Show && Watched == parent()) {
            QPointer<QWidget> w = static_cast<QWidget *>(Watched);
            // The zero timer delays the fit until the show event has been handled; with w as
            // context it is dropped if the window goes first.
            QTimer::singleShot(0, w, [w] {
                if (w)
                    FitWindowToItsScreen(*w);
            });
            Watched->removeEventFilter(this);
            // Deleted later because this object's own eventFilter is still running.
            deleteLater();
        }
        return false;
    }
};

// A client left of 108 and a frame left of 100 give a left margin of 8.
QMargins FrameOf(const QWidget &W) {
    const QRect f = W.frameGeometry(), g = W.geometry();
    return QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom());
}
} // namespace

QRect WindowPlaceToStore(const QWidget &Window) {
    const bool normal = !(Window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen));
    const QRect client = !normal && Window.normalGeometry().isValid() ? Window.normalGeometry() : Window.geometry();
    const QMargins frame = FrameOf(Window);
    return QRect(client.left() - frame.left(), client.top() - frame.top(), client.width(), client.height());
}

void FitWindowToItsScreen(QWidget &Window) {
    if (Window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    // screenAt returns null when the centre lies on no screen, hence the fallbacks.
    const QScreen *scr = QGuiApplication::screenAt(Window.frameGeometry().center());
    if (!scr)
        scr = Window.screen();
    if (!scr)
        scr = QGuiApplication::primaryScreen();
    if (!scr)
        return;
    const QRect fitted = FitWindowToScreen(Window.geometry(), FrameOf(Window), scr->availableGeometry(),
                                           Window.minimumSize());
    if (fitted != Window.geometry())
        Window.setGeometry(fitted);
}

void KeepWindowOnItsScreen(QWidget &Window) {
    FitWindowToItsScreen(Window);
    // The lookup by name keeps repeated calls before the first show from adding a second filter.
    if (!Window.isVisible() && !Window.findChild<QObject *>(TFitWhenShown::Name(), Qt::FindDirectChildrenOnly))
        new TFitWhenShown(&Window);
}
