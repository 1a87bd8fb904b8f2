#pragma once
// The handler names of the layout and the code behind them. Actions, pop-up
// menus and control events call their handler by name; each concern of the
// main window registers the names it builds. A name that nobody registered
// is never silently inert: running it logs an ERROR (once per name), and a
// test checks every name the window binds, the key control runs or asks
// against the registered ones.

#include <QHash>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

// What a handler learns of its call: the control or action that fired, and
// for key events the key.
class QEvent;
class QTreeWidgetItem;
struct THandlerCall {
    QObject *Sender = nullptr;
    int Key = 0;             // key events: the character (13 Enter, 8 Backspace)
    mutable bool Handled = false; // key events: the handler consumed the key
    QTreeWidgetItem *Item = nullptr; // tree events about one item (expanded, collapsed)
    QEvent *Event = nullptr;         // drag events: the event (accept or ignore it there)
    QPoint Pos = {};                 // drag events: the point in the control's own coordinates
};

// One place of the layout that calls a handler: a control (or action, or
// pop-up menu) by object name, its event ("OnClick", "OnExecute", ...), and
// the handler name.
struct THandlerBinding {
    QString Control, Event, Handler;
};

class THandlerTable {
public:
    using THandler = std::function<void(const THandlerCall &)>;

    void Set(const QString &Name, THandler Fn);
    bool Registered(const QString &Name) const;
    // False when no handler is registered (logged as an ERROR the first time;
    // a listed name is reported as not available, in the status bar and by
    // the voice guide).
    bool Run(const QString &Name, const THandlerCall &Call);
    QStringList RegisteredNames() const;

    // Notes that a control's event calls Name; the same binding is kept once.
    void Bind(const QString &Control, const QString &Event, const QString &Name);
    QList<THandlerBinding> Bindings() const { return FBindings; }

private:
    QHash<QString, THandler> FHandlers;
    QList<THandlerBinding> FBindings;
    QSet<QString> FBindingKeys;
    QSet<QString> FLoggedMissing;
};
