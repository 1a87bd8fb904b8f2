#pragma once
// The admin menu's five actions: a short opener each for the admin tools
// (library/admin/ui/admintools.h), registered under their handler names.

class TMainForm;

// Registers the admin actions' handlers; the tools' host lives beside the
// window as its child.
void InstallAdminTools(TMainForm &Form);
