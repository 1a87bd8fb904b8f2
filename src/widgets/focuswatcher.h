#pragma once
// Watches the highlighted control: when it is destroyed, the remembered
// control is forgotten, so that a later reset never touches a freed widget.

#include <QObject>
#include <QPointer>
#include <QWidget>

class TFocusWatcher : public QObject {
    Q_OBJECT
public:
    TFocusWatcher() = default;
    // Starts watching Control (and stops watching the previous one).
    void Watch(QWidget *Control);
    // Stops watching; the control is forgotten.
    void Unwatch();
    QWidget *Control() const { return FControl.data(); }

private:
    void ControlDestroyed(QObject *Obj);
    QPointer<QWidget> FControl;
    QMetaObject::Connection FConn;
};

// The one watcher, created on first use.
TFocusWatcher &FocusWatcherInstance();
