#pragma once
// Tells the user when a settings file cannot be saved: once per file (again
// only after it could be saved in between), in the status bar and the log.
// The file on disk stays as it was; the changes are kept in memory.

#include "platform/inifile.h"

// The status text for a failed save of FileName.
QString IniSaveErrorText(const QString &FileName, TIniSaveError Error);
// Installs the report on Ini (nullptr: nothing).
void WatchIniSaves(TIniFile *Ini);
