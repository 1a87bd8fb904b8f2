#pragma once
// The keys and focus of the request and message dialogs' lists: the list
// speaks its selection when it takes the focus, other controls say
// themselves; Delete removes the selection, Enter opens the row's menu.

#include <functional>

class QEvent;
class QMenu;
class QObject;
class QTreeWidget;

struct TListKeys {
    QTreeWidget *List = nullptr;
    QMenu *Popup = nullptr;
    std::function<void()> SpeakSelected;
    std::function<void()> DeleteSelected;
};

// True when the event was taken (the dialog's filter returns it).
bool HandleListKeys(const TListKeys &Keys, QObject *Watched, QEvent *Event);
