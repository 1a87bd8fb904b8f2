#pragma once
// Keys every dialog of the program shares: Enter on a focused button presses
// it, as Space does. The dialogs keep their buttons from being default
// buttons (Enter in a field must not close or save), so Qt would leave the
// key to the dialog, which then does nothing or presses another button.

class QWidget;

// For Dialog and every control it holds now or gets later.
void InstallDialogKeys(QWidget *Dialog);
