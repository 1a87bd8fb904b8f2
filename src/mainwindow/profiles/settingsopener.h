#pragma once
// Opens the settings dialog on a server profile. The main window's settings
// action re-applies everything after OK; the profile manager only needs to
// know whether it closed with OK.

#include <QString>

class TMainForm;

// Shows the settings dialog modally on the profile Name; true when it saved.
bool ShowSettingsDialog(TMainForm &Form, const QString &Name);
