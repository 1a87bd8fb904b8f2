#pragma once
// Pop-up menus in the accessibility tree. Qt lists the application's
// top-level windows as its children but leaves pop-up windows out, so a
// screen reader that walks the tree never finds an open menu (it only hears
// the focus moving). A window marked here lists each menu it opened (its own
// pop-ups and their submenus) as children after its own, while they are shown.

class QWidget;

void ListPopupsAsChildren(QWidget *Window);
