#pragma once
// The mapping between the three forms of a path: server form ("/" separated,
// as the file server shows it), drive form (the playout system's Windows
// path) and local form (a folder on this computer in local mode; "/"
// separated on this platform). Pure text work.

#include "core/kvxshared.h"

#include <QReadWriteLock>
#include <QStringList>

class TIniFile;

enum TRootColumn { rcFtp = 0, rcDrive = 1, rcLocal = 2 };

// The rows of the active profile. Written on the main thread when a profile
// loads; workers only read them.
TRootMaps RootMapsCopy();
void SetRootMaps(const TRootMaps &Rows);

// Reads the rows of a profile section. Without "Root-Count" (or 0) one row
// is made of the single-root values the profile loading read just before.
TRootMaps ReadRoots(const TIniFile &Ini, const QString &Section, const QString &FtpRoot,
                    const QString &DriveRoot, const QString &FtpHost);
void LoadRoots(const TIniFile &Ini, const QString &Section, const QString &FtpRoot, const QString &DriveRoot,
               const QString &FtpHost);

// Index of the row whose root in Column is the longest case-insensitive
// prefix of Path (equal length: the earlier row); -1 when none.
int FindRoot(const TRootMaps &Rows, const QString &Path, int Column);
QString MapPath(const TRootMaps &Rows, const QString &Path, int From, int To);

// The same over the active profile's rows.
int FindRoot(const QString &Path, int Column);
QStringList FtpRoots();
QString FtpRootOf(const QString &ServerPath);
QString FtpToDrive(const QString &ServerPath);
QString DriveToFtp(const QString &DrivePath);
QString FtpToLocal(const QString &ServerPath);
QString LocalToFtp(const QString &LocalPath);
