#pragma once
// Where the program lives and where it may keep temporary files.

#include <QString>

namespace AppDirs {
// The running executable's full path (from /proc/self/exe).
QString ExePath();
// The program folder (the executable's folder), without a trailing slash.
QString ProgramDir();
// The program folder with a trailing slash, as the classic ExtractFilePath gives it.
QString ProgramDirSlash();
// The main INI file: the executable's path + ".ini".
QString MainIniPath();
// Tests run the program's code from a test binary; they point the program
// folder and executable name at a folder of their own.
void SetExePathForTests(const QString &Path);

// A private temporary folder for this user (mode 0700, owned by us), the
// stand-in for the system temporary folder. Created on first use. Empty
// when no safe folder can be had.
QString PrivateTempDir();
// This running instance's own folder: PrivateTempDir() +
// "/Orvanta/Kalvora/run-" + the process id, created on first use; the
// first use also clears the folders of instances that have ended.
QString KalvoraTempDir();
void SetTempRootForTests(const QString &Path);
}
