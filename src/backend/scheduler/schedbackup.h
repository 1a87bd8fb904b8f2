#pragma once
// Backups of the complete scheduler list, written before every change.

#include <QDateTime>
#include <QString>

// The folder "Backups" next to the executable.
QString SchedBackupDir();
// "-", digits, A-Z, a-z and "_" stay; every other character becomes "_".
QString SchedSafeProfileName(const QString &Profile);
// "SchedBackup_" + safe profile + "_" + yyyymmdd_hhnnss + ".xml".
QString SchedBackupBaseName(const QString &Profile, const QDateTime &When);
// Writes Answer unchanged (UTF-8 with BOM) to a new file in SchedBackupDir.
// A second backup in the same second gets "_2", "_3" ... before ".xml", so
// no backup ever replaces another. Path receives the file written (or tried).
bool SchedWriteBackup(const QString &Answer, const QString &Profile, QString *Path, QString *Error);
