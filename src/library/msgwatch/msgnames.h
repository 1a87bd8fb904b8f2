#pragma once
// The conventions of the listener-message folder, without a session: which
// files are messages, the time in their names, newness by name, the
// subfolder names taken from the settings and the name a message gets when
// its own name is taken in a subfolder.

#include <QDateTime>
#include <QString>
#include <QStringList>

// A message file: a single plain name (no "/" or "\", no control character,
// not "." or "..") with one of the audio extensions.
bool IsMessageName(const QString &Name);
// The messages among the names of a folder listing, in the list's order
// (letter case ignored, ties by code unit).
QStringList MessageNames(const QStringList &Listing);
void SortMessageNames(QStringList &Names);

// The time in a message's name: after the first "_" of the name without its
// extension, at least 20 characters, year 1-4, month 6-7, day 9-10, hour
// 13-14, minute 16-17, second 19-20 (1-based). Invalid when there is none.
QDateTime MsgFileTime(const QString &FileName);
// That time as the short date and short time of the locale, or "".
QString MsgFileTimeText(const QString &FileName);

// Newness is decided by code-unit order of the names (the order messages
// arrive in), never by the list's case-insensitive order.
bool MsgIsNewer(const QString &Name, const QString &LastSeen);
// The name that is greatest in that order ("" for an empty list).
QString MsgNewest(const QStringList &Names);

// A subfolder name from the settings: every "/" and "\" removed, trimmed;
// Default when nothing is left or only "." or "..".
QString MsgSubfolderName(const QString &Value, const QString &Default);
// The message folder from the settings: trimmed, without trailing "/" (the
// root stays "/").
QString MsgFolderName(const QString &Value);
// Folder + "/" + Name (no double "/" at the root).
QString MsgJoin(const QString &Folder, const QString &Name);
// The name of a message whose own name is taken in the target folder: the
// name without extension, "_", Now as "yyyyMMddhhmmss", the extension.
QString MsgClashName(const QString &FileName, const QDateTime &Now);
// The poll interval in main-timer ticks (100 ms): Value x 300, Value limited
// to 1..60.
int MsgIntervalTicks(int Value);
