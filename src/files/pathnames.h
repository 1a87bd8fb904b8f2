#pragma once
// Checks for names and paths that come from users or servers before they
// become a path, and the text-only normalisation of server paths.

#include <QString>

// A single name that may be joined to a folder: not empty, not "." or "..",
// without "/", "\" or control characters.
bool IsSafeEntryName(const QString &Name);
// A server path that may be sent in a command: no control characters (a line
// break would start a command of its own).
bool IsSafeServerPath(const QString &Path);
// True when one of the "/"-separated segments is "..".
bool HasParentSegment(const QString &Path);
// Absolute server form: leading "/", no empty or "." segments, ".." taken
// away with its folder (never above "/"), no trailing "/" except for "/".
// A relative Path is taken relative to Base.
QString CleanServerPath(const QString &Path, const QString &Base = QStringLiteral("/"));
// Folder of a server path and its last name.
QString ServerParent(const QString &Path);
QString ServerName(const QString &Path);
