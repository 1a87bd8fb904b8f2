// The main window's handler plumbing: actions, pop-up menus and control
// events call their handler by name (see handlertable.h).
#include "mainform.h"

#include "widgets/panel.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QSpinBox>
#include <QAction>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QTabWidget>
#include <QTreeWidget>

namespace {
// Key presses and drag events have no signal: a filter forwards them.
class THandlerEventFilter : public QObject {
public:
    // Control becomes the filter's Qt parent, so the filter is destroyed with the control it
    // serves. The form is only pointed at, not owned.
    THandlerEventFilter(TMainForm *Form, QObject *Control, QString Event, QString Handler)
        : QObject(Control), FForm(Form), FControl(Control), FEvent(std::move(Event)), FHandler(std::move(Handler)) {}

    // Returning true swallows the event, false lets the control handle it as usual. Each filter
    // serves the one event name it was built with, so a list bound to OnKeyPress, OnDragOver and
    // OnDragDrop carries three of these.
    bool eventFilter(QObject *Watched, QEvent *E) override {
        if (FEvent == QLatin1String("OnKeyPress") && E->type() == QEvent::KeyPress) {
            auto *k = static_cast<QKeyEvent *>(E);
            // Ctrl and Alt combinations are the window's shortcuts.
            if (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
                return false;
            // Enter, Backspace and Escape get fixed codes because their text is not printable.
            // Other keys pass the UTF-16 code of their first character: "a" arrives as 97, while
            // an arrow key has no printable text and stays 0.
            int key = 0;
            switch (k->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter: key = 13; break;
            case Qt::Key_Backspace: key = 8; break;
            case Qt::Key_Escape: key = 27; break;
            default:
                if (!k->text().isEmpty() && k->text().at(0).isPrint())
                    key = k->text().at(0).unicode();
            }
            // 0 means there is no character to report, so arrows, function keys and the like go on
            // to the control without a handler call.
            if (key == 0)
                return false;
            THandlerCall c{FControl, key};
            FForm->Handlers().Run(FHandler, c);
            return c.Handled;
        }
        if ((FEvent == QLatin1String("OnDragDrop") && E->type() == QEvent::Drop) ||
            (FEvent == QLatin1String("OnDragOver") && E->type() == QEvent::DragMove)) {
            auto *d = static_cast<QDropEvent *>(E); // a drag move is a drop event too
            // The position is relative to the watched widget, which for lists is the viewport. It
            // is mapped to the bound control, so with a viewport placed at (1, 25) in its view a
            // drop at (10, 5) is reported as (11, 30).
            QPoint at = d->position().toPoint();
            auto *from = qobject_cast<QWidget *>(Watched);
            auto *to = qobject_cast<QWidget *>(FControl);
            if (from && to && from != to && to->isAncestorOf(from))
                at = from->mapTo(to, at);
            THandlerCall c{FControl, 0, false, nullptr, E, at};
            // Unregistered, or a drag the handler leaves alone: the list's own
            // behaviour stays.
            return FForm->Handlers().Run(FHandler, c) && c.Handled;
        }
        return QObject::eventFilter(Watched, E);
    }

private:
    TMainForm *FForm;
    QObject *FControl;
    QString FEvent, FHandler;
};
} // namespace

// Adapter for handlers that need no call data. An empty Fn is passed on as nullptr, because
// wrapping it in the lambda would give a callable that looks set and throws when it runs.
void TMainForm::SetHandler(const QString &HandlerName, std::function<void()> Fn) {
    if (!Fn) {
        FHandlerTable.Set(HandlerName, nullptr);
        return;
    }
    FHandlerTable.Set(HandlerName, [Fn = std::move(Fn)](const THandlerCall &) { Fn(); });
}

void TMainForm::SetHandler(const QString &HandlerName, THandlerTable::THandler Fn) {
    FHandlerTable.Set(HandlerName, std::move(Fn));
}

// Runs a handler by name with a plain call that carries just the sender and a key code, and hands
// back the table's answer.
bool TMainForm::RunHandler(const QString &HandlerName, QObject *Sender, int Key) {
    return FHandlerTable.Run(HandlerName, THandlerCall{Sender, Key});
}

// Records the binding under the control's object name and then hooks up the matching Qt signal or
// event filter. The object name must therefore be set first. The handler itself is looked up by
// name when the event fires, so it may be registered after this call. An empty handler name binds
// nothing, and each further call for the same control adds another connection.
void TMainForm::BindHandler(QObject *Control, const QString &Event, const QString &HandlerName) {
    if (!Control || HandlerName.isEmpty())
        return;
    FHandlerTable.Bind(Control->objectName(), Event, HandlerName);
    const QString h = HandlerName;
    auto run = [this, Control, h] { RunHandler(h, Control); };
    if (Event == QLatin1String("OnExecute")) {
        if (auto *a = qobject_cast<QAction *>(Control))
            connect(a, &QAction::triggered, this, run);
    } else if (Event == QLatin1String("OnPopup")) {
        // The signal comes just before the menu is shown, which leaves the handler time to adjust
        // its entries.
        if (auto *m = qobject_cast<QMenu *>(Control))
            connect(m, &QMenu::aboutToShow, this, run);
    } else if (Event == QLatin1String("OnClick")) {
        if (auto *p = qobject_cast<TPanel *>(Control))
            connect(p, &TPanel::Clicked, this, run);
        else if (auto *b = qobject_cast<QAbstractButton *>(Control))
            connect(b, &QAbstractButton::clicked, this, run);
    } else if (Event == QLatin1String("OnDblClick")) {
        if (auto *p = qobject_cast<TPanel *>(Control))
            connect(p, &TPanel::DblClicked, this, run);
        else if (auto *t = qobject_cast<QTreeWidget *>(Control))
            connect(t, &QTreeWidget::itemDoubleClicked, this, run);
    } else if (Event == QLatin1String("OnChange")) {
        // These signals also fire when the program itself changes the tab, the current item or the
        // value, not just on user input.
        if (auto *tabs = qobject_cast<QTabWidget *>(Control))
            connect(tabs, &QTabWidget::currentChanged, this, run);
        else if (auto *t = qobject_cast<QTreeWidget *>(Control))
            connect(t, &QTreeWidget::currentItemChanged, this, run);
        else if (auto *sp = qobject_cast<QSpinBox *>(Control))
            connect(sp, &QSpinBox::valueChanged, this, run);
    } else if (Event == QLatin1String("OnTracking")) {
        // Moved by the user (mouse or keys), not by the program; the handler
        // sees the new position.
        if (auto *sl = qobject_cast<QAbstractSlider *>(Control))
            connect(sl, &QAbstractSlider::actionTriggered, this, run, Qt::QueuedConnection);
    } else if (Event == QLatin1String("OnSelectItem")) {
        if (auto *t = qobject_cast<QTreeWidget *>(Control))
            connect(t, &QTreeWidget::itemSelectionChanged, this, run);
    } else if (Event == QLatin1String("OnExpanded")) {
        // The node goes along in the call, since the expanded or collapsed node need not be the
        // current one.
        if (auto *t = qobject_cast<QTreeWidget *>(Control))
            connect(t, &QTreeWidget::itemExpanded, this,
                    [this, Control, h](QTreeWidgetItem *I) { FHandlerTable.Run(h, THandlerCall{Control, 0, false, I}); });
    } else if (Event == QLatin1String("OnCollapsed")) {
        if (auto *t = qobject_cast<QTreeWidget *>(Control))
            connect(t, &QTreeWidget::itemCollapsed, this,
                    [this, Control, h](QTreeWidgetItem *I) { FHandlerTable.Run(h, THandlerCall{Control, 0, false, I}); });
    } else if (Event == QLatin1String("OnKeyPress")) {
        Control->installEventFilter(new THandlerEventFilter(this, Control, Event, HandlerName));
    } else if (Event == QLatin1String("OnDragDrop") || Event == QLatin1String("OnDragOver")) {
        // Item views receive drag events on their viewport, so the filter must sit there. The
        // filter installed last runs first, so the handler decides before the view does. The call
        // still names Control as sender, not the viewport.
        QObject *target = Control;
        if (auto *view = qobject_cast<QAbstractItemView *>(Control))
            target = view->viewport();
        target->installEventFilter(new THandlerEventFilter(this, Control, Event, HandlerName));
    }
}
