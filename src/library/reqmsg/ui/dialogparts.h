#pragma once
// What the request and message dialogs are both built of: the row list at
// the left, the column of buttons at the right, the insert menu, and the
// list's keys and focus (the list speaks its selection when it takes the
// focus, other controls say themselves; Delete removes the selection,
// Enter opens the row's menu).

#include "library/reqmsg/insertplan.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QAction;
class QEvent;
class QMenu;
class QObject;
class QPushButton;
class QTreeWidget;
class QWidget;

namespace ReqMsgLayout {
constexpr int BtnWidth = 174, BtnHeight = 32, BtnLeft = 8, RightWidth = 190;
}

// The rows: several may be chosen, none edited; the hint is the tooltip and
// the accessible description; its context menu and events go to Filter.
QTreeWidget *MakeRowList(QWidget *Parent, const QString &Name, const QStringList &Headers, const QList<int> &Widths,
                         const QString &Hint, QObject *Filter);
// The first chosen row, -1 when none is.
int FirstSelectedRow(const QTreeWidget *List);

struct TColumnButton {
    QPushButton **Ptr;
    const char *Name;
    int Top;
    QString Cap, Hnt;
};
// The buttons, each sized to its caption (never narrower than the column);
// their events go to Filter. Returns the widest button's width.
int MakeButtonColumn(QWidget *Right, const QList<TColumnButton> &Buttons, QObject *Filter);
// A caption wider than the column widens the column, its buttons and the
// dialog.
void WidenButtonColumn(QWidget *Dialog, QWidget *Right, const QList<QPushButton *> &Buttons, int Widest);

// The four places of the insert menu.
struct TInsertActions {
    QAction *Before = nullptr, *After = nullptr, *Next = nullptr, *End = nullptr;
    void Update(const TInsertMenu &M) const;
};
// Insert runs with the item's TInsertPos; Update runs before the menu shows.
QMenu *MakeInsertMenu(QWidget *Parent, const QString &Name, TInsertActions &Items, std::function<void(int)> Insert,
                      std::function<void()> Update);

struct TListKeys {
    QTreeWidget *List = nullptr;
    QMenu *Popup = nullptr;
    std::function<void()> SpeakSelected;
    std::function<void()> DeleteSelected;
    // While the rows are on their way: says so and takes the list's keys
    // (the arrows, Enter, the focus coming in); false when no load waits.
    std::function<bool()> SayWaiting = {};
};

// True when the event was taken (the dialog's filter returns it).
bool HandleListKeys(const TListKeys &Keys, QObject *Watched, QEvent *Event);
