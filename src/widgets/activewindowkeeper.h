#pragma once
// Hands the activation back to the window that had it once a modal window
// has closed, when no other window took it. Window managers do this; without
// one (a bare X server, the offscreen platform) no window would be active
// and the presenter's keys would go nowhere. Made before the modal window is
// shown, for as long as it runs. While an activation is still on its way,
// the modal window on top counts as the active one.

#include <QPointer>
#include <QWidget>

class TActiveWindowKeeper {
public:
    TActiveWindowKeeper();
    ~TActiveWindowKeeper();
    TActiveWindowKeeper(const TActiveWindowKeeper &) = delete;
    TActiveWindowKeeper &operator=(const TActiveWindowKeeper &) = delete;

private:
    QPointer<QWidget> FWas;
};
