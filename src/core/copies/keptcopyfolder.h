#pragma once
// The folder the copies lie in: "Kopien" in the program's folder. A copy
// that was opened and saved, or whose offer was declined twice (counted
// across starts), goes to "Kopien/alt". The folder's record ("Kopien.ini")
// keeps what a copy's bytes do not say: the place of the document it was
// kept of, and how often its offer was declined. Main thread only.

#include "keptcopykind.h"

#include <QList>
#include <QString>

QString KeptCopyFolder();
// Where copies that are done with go ("Kopien/alt").
QString KeptCopyOldFolder();

// The copy at CopyPath was kept of the document at Target (a server path).
void NoteKeptCopyTarget(const QString &CopyPath, const QString &Target);
// A copy as it lies: its name without the date in front, its target, its bytes.
TKeptCopyFile ReadKeptCopyFile(const QString &Path);
// The copies waiting in the folder (not those in "alt"), each recognised
// by a registered kind, oldest first.
QList<TKeptCopy> WaitingKeptCopies();

// The offer of a copy may be declined this often before it goes to "alt".
constexpr int KeptCopyDeclinesToOld = 2;
int KeptCopyDeclines(const QString &Path);
// The offer of Path was declined once more: true when that was the last,
// and the copy went to "Kopien/alt".
bool DeclineKeptCopy(const QString &Path);
// Path goes to "Kopien/alt", its record with it; false when it could not be
// moved (logged; it stays where it was).
bool KeptCopyToOld(const QString &Path);
