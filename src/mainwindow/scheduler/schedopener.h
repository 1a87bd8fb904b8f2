#pragma once
// The scheduler window's opener in the main window: "ShowSchedForm" (F9 and
// the program menu's item).

class TMainForm;

// Registers the handler and adds the menu item; called once while the window is built.
void InstallSchedOpener(TMainForm &Form);
