/*
 * Builds the pieces a list dialog is assembled from and handles the keys of its list. The makers
 * create widgets owned by the parent they are given and install the caller's filter object on the
 * list and the buttons; the dialog's event filter then passes what it receives to HandleListKeys.
 * MakeButtonColumn has to run before WidenButtonColumn, which works from the width it returns.
 * MakeInsertMenu fills a TInsertActions, whose Update sets captions and states just before the
 * menu shows.
 */
#include "dialogparts.h"

#include "core/texts/texts.h"
#include "widgets/dialoglook.h"
#include "widgets/focusannounce.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>

using namespace ReqMsgLayout;

QTreeWidget *MakeRowList(QWidget *Parent, const QString &Name, const QStringList &Headers, const QList<int> &Widths,
                         const QString &Hint, QObject *Filter) {
    auto *list = new QTreeWidget(Parent);
    list->setObjectName(Name);
    list->setColumnCount(int(Headers.size()));
    list->setHeaderLabels(Headers);
    for (int i = 0; i < Widths.size(); ++i)
        list->setColumnWidth(i, Widths.at(i));
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setToolTip(Hint);
    list->setAccessibleDescription(Hint);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    list->installEventFilter(Filter);
    return list;
}

int FirstSelectedRow(const QTreeWidget *List) {
    for (int i = 0; i < List->topLevelItemCount(); ++i)
        if (List->topLevelItem(i)->isSelected())
            return i;
    return -1;
}

// The width starts at BtnWidth, so with short captions, or no buttons, the result is 174 and
// WidenButtonColumn leaves the dialog alone. Each new button is also written through Ptr into the
// caller's own pointer.
int MakeButtonColumn(QWidget *Right, const QList<TColumnButton> &Buttons, QObject *Filter) {
    int widest = BtnWidth;
    for (const TColumnButton &b : Buttons) {
        auto *btn = new QPushButton(b.Cap, Right);
        btn->setObjectName(QLatin1String(b.Name));
        btn->setToolTip(b.Hnt);
        btn->setAccessibleDescription(b.Hnt);
        // Push buttons in a QDialog are auto-default, so Enter could press one of them from
        // elsewhere in the dialog.
        btn->setAutoDefault(false);
        btn->setGeometry(BtnLeft, b.Top, BtnWidth, BtnHeight);
        LookFitButton(btn, BtnWidth, 400);
        widest = qMax(widest, btn->width());
        btn->installEventFilter(Filter);
        *b.Ptr = btn;
    }
    return widest;
}

// The dialog grows by what the column gains, so the list keeps its width. With Widest 200 the
// dialog gets 26 pixels wider, the right side 216 (200 + 16, as 190 is 174 + 16) and each button
// 200; tops stay where they are.
void WidenButtonColumn(QWidget *Dialog, QWidget *Right, const QList<QPushButton *> &Buttons, int Widest) {
    if (Widest <= BtnWidth)
        return;
    Dialog->resize(Dialog->width() + Widest - BtnWidth, Dialog->height());
    Right->setFixedWidth(Widest + 16);
    for (QPushButton *b : Buttons)
        b->setGeometry(BtnLeft, b->y(), Widest, BtnHeight);
}

// With an empty BeforeText the four captions stay as they were; the enabled states and the
// visibility of Next are set either way.
void TInsertActions::Update(const TInsertMenu &M) const {
    // Each item names where it puts the entries (on air or the playlist, beside which row).
    if (!M.BeforeText.isEmpty()) {
        Before->setText(M.BeforeText);
        After->setText(M.AfterText);
        Next->setText(M.NextText);
        End->setText(M.EndText);
    }
    Before->setEnabled(M.Before);
    After->setEnabled(M.After);
    Next->setEnabled(M.Next);
    Next->setVisible(M.NextVisible);
    End->setEnabled(M.End);
}

QMenu *MakeInsertMenu(QWidget *Parent, const QString &Name, TInsertActions &Items, std::function<void(int)> Insert,
                      std::function<void()> Update) {
    auto *menu = new QMenu(Parent);
    menu->setObjectName(Name);
    struct TItem {
        QAction **Ptr;
        const char *Name, *Cap;
        int Tag;
    };
    const TItem items[] = {{&Items.Before, "MiBefore", "Menu-Trk-AddB-Capt", ipBefore},
                           {&Items.After, "MiAfter", "Menu-Trk-AddA-Capt", ipAfter},
                           {&Items.Next, "MiNext", "Menu-Trk-AddN-Capt", ipNext},
                           {&Items.End, "MiEnd", "Menu-Trk-Apnd-Capt", ipEnd}};
    for (const TItem &it : items) {
        QAction *a = menu->addAction(Tr(QLatin1String(it.Cap)));
        a->setObjectName(QLatin1String(it.Name));
        a->setData(it.Tag);
        const int tag = it.Tag;
        // Parent is the context object, so the connection ends with it and Insert is not called on
        // a dialog that is gone.
        QObject::connect(a, &QAction::triggered, Parent, [Insert, tag] { Insert(tag); });
        *it.Ptr = a;
    }
    QObject::connect(menu, &QMenu::aboutToShow, Parent, std::move(Update));
    return menu;
}

// A focus event is never taken, so the widget still does its own focus handling. When SayWaiting
// speaks for the list, the list goes through FormFieldEnter like other controls instead of
// speaking a selection.
bool HandleListKeys(const TListKeys &Keys, QObject *Watched, QEvent *Event) {
    if (Event->type() == QEvent::FocusIn) {
        if (Watched == Keys.List && !(Keys.SayWaiting && Keys.SayWaiting()))
            Keys.SpeakSelected();
        else if (auto *w = qobject_cast<QWidget *>(Watched))
            FormFieldEnter(w);
        return false;
    }
    if (Event->type() != QEvent::KeyPress || Watched != Keys.List)
        return false;
    auto *k = static_cast<QKeyEvent *>(Event);
    // Keypad keys carry KeypadModifier, so the keypad's Enter must pass here too; Shift, Ctrl and
    // Alt combinations stay with the tree.
    if (k->modifiers() != Qt::NoModifier && k->modifiers() != Qt::KeypadModifier)
        return false;
    switch (k->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (Keys.SayWaiting && Keys.SayWaiting())
            return true;
        break;
    default: break;
    }
    if (k->key() == Qt::Key_Delete) {
        Keys.DeleteSelected();
        return true;
    }
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
        QTreeWidgetItem *it = Keys.List->currentItem();
        // The current row can be unselected, for instance after Ctrl+click. No menu opens then,
        // but Enter is still taken.
        if (it && it->isSelected()) {
            const QRect r = Keys.List->visualItemRect(it);
            Keys.Popup->popup(Keys.List->viewport()->mapToGlobal(QPoint(8, r.bottom())));
        }
        return true;
    }
    return false;
}
