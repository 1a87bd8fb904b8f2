#pragma once
// The macro menu of the wizards and inserting a macro into an edit.

#include <QString>
#include <functional>

class QAction;
class QLineEdit;
class QMenu;
class QObject;

// Refills Menu with one item per macro (the whole-line macros only when
// WithExtended); each item's data is its table row.
void FillMacroMenu(QMenu *Menu, QObject *Owner, const std::function<void(QAction *)> &OnClick, bool WithExtended);
// Replaces Edit's selection (or inserts at the caret) with the macro of row
// Index and says so; nothing for a missing edit or a row outside the table.
void InsertMacro(QLineEdit *Edit, int Index);
