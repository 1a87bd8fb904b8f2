#pragma once
// Full-screen display of a window or of a panel over a chosen monitor, and
// the keys that leave it. The monitor is named as in core/settings/monitors.h.

#include "core/settings/monitors.h"

#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

// FindMonitor(Text); else the screen of Control's window when it has one;
// else the primary screen.
QScreen *MonitorFor(QWidget *Control, const QString &Text);

// Esc with nothing held leaves an active full screen, unless the form's focused
// control is a combo box with its list open (Esc closes the list there).
bool IsEscLeave(QWidget *Form, int Key, Qt::KeyboardModifiers Shift, bool Active);

// A top-level window shown borderless over a whole monitor and back.
class TFormFullScreen {
public:
    explicit TFormFullScreen(QWidget *AForm) : FForm(AForm) {}
    bool Active() const { return FActive; }
    // The bounds to store as the window's place: the saved ones while active.
    QRect SavedBounds() const;
    void Enter(const QString &ADevice);
    void Leave();
    bool Toggle(const QString &ADevice);

private:
    QPointer<QWidget> FForm;
    bool FActive = false;
    QRect FSaved;
    bool FSavedFrameless = false;
    Qt::WindowStates FSavedState;
};

// A panel moved into a borderless window over a whole monitor and back into
// its form. That window takes the keyboard as it opens; closing it brings
// the panel back.
class TPanelFullScreen {
public:
    explicit TPanelFullScreen(QWidget *APanel);
    ~TPanelFullScreen();
    TPanelFullScreen(const TPanelFullScreen &) = delete;
    TPanelFullScreen &operator=(const TPanelFullScreen &) = delete;

    bool Active() const { return !FHost.isNull(); }
    QWidget *Host() const { return FHost; }
    void Enter(const QString &ADevice);
    void Leave();
    bool Toggle(const QString &ADevice);

    // Keys of the host window that are not full-screen keys.
    std::function<void(TPanelFullScreen *, int &Key, Qt::KeyboardModifiers)> OnKey;
    // After entering and after leaving.
    std::function<void(TPanelFullScreen *)> OnChange;

private:
    class THostFilter;
    void QueueLeave();

    QPointer<QWidget> FPanel;
    QPointer<QWidget> FHost;
    QPointer<QWidget> FParent;
    int FLayoutIndex = -1;
    int FStretch = 0;
    QRect FBounds;
    THostFilter *FFilter = nullptr;
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};
