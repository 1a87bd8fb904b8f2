/*
 * Menu items carry their macro's table row as data, so a click handler can pass that number on to
 * the insertion into an edit.
 */
#include "macromenu.h"

#include "commands/filemacros.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>

void FillMacroMenu(QMenu *Menu, QObject *Owner, const std::function<void(QAction *)> &OnClick, bool WithExtended) {
    if (!Menu)
        return;
    for (QAction *a : Menu->actions()) {
        Menu->removeAction(a);
        // An action with another parent only leaves the menu and lives on. deleteLater keeps an
        // action alive whose own triggered handler is refilling the menu.
        if (a->parent() == Owner || a->parent() == Menu)
            a->deleteLater();
    }
    for (int i = 0; i < FileMacroCount; ++i) {
        if (IsExtendedMacro(i) && !WithExtended)
            continue;
        auto *a = new QAction(MacroItemCaption(i), Owner ? Owner : Menu);
        a->setData(i);
        // With the action as context too, the connection ends with it.
        if (OnClick)
            QObject::connect(a, &QAction::triggered, a, [a, OnClick] { OnClick(a); });
        Menu->addAction(a);
    }
}

void InsertMacro(QLineEdit *Edit, int Index) {
    if (!Edit || Index < 0 || Index >= FileMacroCount)
        return;
    const QString macro = FileMacroAt(Index).Macro;
    Edit->insert(macro);
    if (Edit->isEnabled() && Edit->isVisible())
        Edit->setFocus();
    StatusNew(TransLang(QStringLiteral("Mac-Ins-Msg"), {macro}));
}
