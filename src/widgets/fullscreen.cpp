/*
 * Shows a window, or a panel lifted into a temporary host window, borderless over a monitor and
 * puts it back afterwards. Enter picks the monitor and saves the old place before it changes
 * anything; Leave restores from that, and both return early when there is nothing to do. While a
 * panel is out, a filter sees its host's keys and close request first. It queues Leave rather than
 * calling it, because Leave deletes both the host and the filter.
 */
#include "fullscreen.h"
#include "windowpolicy.h"
#include "programend.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

QScreen *MonitorFor(QWidget *Control, const QString &Text) {
    if (QScreen *s = FindMonitor(Text))
        return s;
    if (Control && Control->window()->windowHandle())
        if (QScreen *s = Control->screen())
            return s;
    return QGuiApplication::primaryScreen();
}

bool IsEscLeave(QWidget *Form, int Key, Qt::KeyboardModifiers Shift, bool Active) {
    // The keypad flag is masked out, so Esc carrying only that flag still leaves, while Shift+Esc
    // does not.
    if (!Active || Key != Qt::Key_Escape || (Shift & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    if (Form)
        if (auto *combo = qobject_cast<QComboBox *>(Form->focusWidget()))
            if (combo->view() && combo->view()->isVisible())
                return false;
    return true;
}

// ---- TFormFullScreen ----

QRect TFormFullScreen::SavedBounds() const {
    if (FActive)
        return FSaved;
    return FForm ? FForm->geometry() : QRect();
}

namespace {
// The frame off or on without hiding the window: Qt would hide and show it
// again for a change of its flags, and a window shown anew gets the keyboard
// only from a window manager (where none runs, the presenter's keys would
// go nowhere). The window system is told the flags in place.
void SetFrameless(QWidget *Form, bool On) {
    Qt::WindowFlags flags = Form->windowFlags();
    flags.setFlag(Qt::FramelessWindowHint, On);
    if (QWindow *handle = Form->windowHandle(); handle && Form->isVisible()) {
        // This changes only the widget's own record of its flags, so the native window is given
        // the same flags separately.
        Form->overrideWindowFlags(flags);
        handle->setFlags(flags);
    } else {
        Form->setWindowFlags(flags);
    }
}
} // namespace

void TFormFullScreen::Enter(const QString &ADevice) {
    if (FActive || !FForm)
        return;
    // Decided first, so that no choice keeps the monitor that holds the window now.
    QScreen *target = MonitorFor(FForm, ADevice);
    FSavedState = FForm->windowState();
    // A maximized window's geometry is the enlarged one, so its normal bounds are kept instead: an
    // 800 by 600 window maximized on a 1920 by 1080 screen saves 800 by 600.
    FSaved = (FSavedState & (Qt::WindowMaximized | Qt::WindowFullScreen)) && FForm->normalGeometry().isValid()
                 ? FForm->normalGeometry()
                 : FForm->geometry();
    FSavedFrameless = FForm->windowFlags().testFlag(Qt::FramelessWindowHint);
    const bool visible = FForm->isVisible();
    // The state is cleared before the geometry is set, so that the monitor's bounds apply to a
    // normal window.
    FForm->setWindowState(Qt::WindowNoState);
    SetFrameless(FForm, true);
    if (target)
        FForm->setGeometry(target->geometry());
    if (visible)
        FForm->show();
    FActive = true;
}

void TFormFullScreen::Leave() {
    if (!FActive)
        return;
    // Cleared before the form is checked, so a form destroyed meanwhile also ends the active
    // state.
    FActive = false;
    if (!FForm)
        return;
    const bool visible = FForm->isVisible();
    SetFrameless(FForm, FSavedFrameless);
    FForm->setWindowState(Qt::WindowNoState);
    // The normal bounds go in before maximizing, so that a later un-maximize returns to them.
    FForm->setGeometry(FSaved);
    if (FSavedState & Qt::WindowMaximized)
        FForm->setWindowState(Qt::WindowMaximized);
    if (visible)
        FForm->show();
}

bool TFormFullScreen::Toggle(const QString &ADevice) {
    if (FActive)
        Leave();
    else
        Enter(ADevice);
    return FActive;
}

// ---- TPanelFullScreen ----

// Sees the host window's keys before its controls do, and its close request.
class TPanelFullScreen::THostFilter : public QObject {
public:
    explicit THostFilter(TPanelFullScreen *Owner) : FOwner(Owner) {}
    bool eventFilter(QObject *Obj, QEvent *Ev) override {
        QWidget *host = FOwner->FHost;
        if (!host)
            return false;
        if (Ev->type() == QEvent::Close && Obj == host) {
            FOwner->QueueLeave();
            // The program's end takes the close: the host hides now, the
            // panel goes home once the close has returned.
            if (ProgramEnding())
                return false;
            // Refused, so the host stays until the queued Leave has moved the panel out of it.
            Ev->ignore();
            return true;
        }
        if (Ev->type() == QEvent::KeyPress) {
            auto *w = qobject_cast<QWidget *>(Obj);
            if (!w || w->window() != host)
                return false;
            auto *k = static_cast<QKeyEvent *>(Ev);
            int key = k->key();
            if (IsAltEnter(key, k->modifiers()) || IsEscLeave(host, key, k->modifiers(), true)) {
                FOwner->QueueLeave();
                return true;
            }
            if (FOwner->OnKey) {
                // OnKey gets the key by reference and swallows it by setting it to 0. Any other
                // value lets the original event go on unchanged.
                FOwner->OnKey(FOwner, key, k->modifiers());
                if (key == 0)
                    return true;
            }
        }
        return false;
    }

private:
    TPanelFullScreen *FOwner;
};

TPanelFullScreen::TPanelFullScreen(QWidget *APanel) : FPanel(APanel) {}

TPanelFullScreen::~TPanelFullScreen() {
    *FAlive = false;
    // FAlive is already false here, so the panel goes home without OnChange being called on a
    // dying object.
    Leave();
}

void TPanelFullScreen::QueueLeave() {
    // The host must not be freed inside its own event.
    std::weak_ptr<bool> alive = FAlive;
    // The call may run after this object is gone; the weak pointer then fails to lock and nothing
    // is touched. If Leave ran meanwhile, the second one finds no host and returns.
    QMetaObject::invokeMethod(qApp, [this, alive] {
        if (auto a = alive.lock(); a && *a)
            Leave();
    }, Qt::QueuedConnection);
}

void TPanelFullScreen::Enter(const QString &ADevice) {
    if (Active() || !FPanel)
        return;
    QScreen *target = MonitorFor(FPanel, ADevice);
    FParent = FPanel->parentWidget();
    // An index of -1 means the panel had no place in a layout; Leave then goes by FBounds.
    FLayoutIndex = -1;
    FStretch = 0;
    if (FParent && FParent->layout()) {
        FLayoutIndex = FParent->layout()->indexOf(FPanel);
        if (auto *box = qobject_cast<QBoxLayout *>(FParent->layout()); box && FLayoutIndex >= 0)
            FStretch = box->stretch(FLayoutIndex);
    }
    FBounds = FPanel->geometry();

    auto *host = new QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint);
    // Leave deletes the host itself, so closing must not do it too.
    host->setAttribute(Qt::WA_DeleteOnClose, false);
    if (target)
        host->setGeometry(target->geometry());
    auto *lay = new QVBoxLayout(host);
    lay->setContentsMargins(0, 0, 0, 0);
    FHost = host;
    FFilter = new THostFilter(this);
    InstallKeyFilter(FFilter);
    FPanel->setParent(host);
    lay->addWidget(FPanel);
    // Changing the parent hid the panel, so it is shown explicitly.
    FPanel->show();
    host->show();
    if (OnChange)
        OnChange(this);
}

void TPanelFullScreen::Leave() {
    QWidget *host = FHost;
    if (!host)
        return;
    // Cleared first, so that Active() is false from here on and a nested Leave returns at once.
    FHost = nullptr;
    if (FPanel) {
        // Done before the host is deleted, which would otherwise destroy the panel as its child.
        FPanel->setParent(FParent);
        if (FParent && FParent->layout() && FLayoutIndex >= 0) {
            // A box layout takes the panel back at its old index and stretch; other layouts just
            // get it added.
            if (auto *box = qobject_cast<QBoxLayout *>(FParent->layout()))
                box->insertWidget(FLayoutIndex, FPanel, FStretch);
            else
                FParent->layout()->addWidget(FPanel);
        } else {
            FPanel->setGeometry(FBounds);
        }
        FPanel->show();
    }
    qApp->removeEventFilter(FFilter);
    delete FFilter;
    FFilter = nullptr;
    delete host;
    if (OnChange && *FAlive)
        OnChange(this);
}

bool TPanelFullScreen::Toggle(const QString &ADevice) {
    if (Active())
        Leave();
    else
        Enter(ADevice);
    return Active();
}
