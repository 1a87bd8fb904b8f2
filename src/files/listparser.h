#pragma once
// Parsers of FTP folder listings: MLSD facts and the LIST forms of Unix and
// DOS/Windows servers. Times are taken as UTC.

#include "ftptypes.h"

#include <QByteArray>

// One MLSD line ("fact=value;...; name"). False for lines without a name.
bool ParseMlsdLine(const QString &Line, TRemoteEntry &Entry);
// One LIST line in Unix or DOS form. NowUtc fixes the year of Unix lines that
// give a time instead of a year. False for "total" lines and anything unknown.
bool ParseListLine(const QString &Line, const QDateTime &NowUtc, TRemoteEntry &Entry);
// A whole listing (UTF-8, CR LF or LF); "." and ".." entries are dropped.
// Unread (when given) gets the number of lines that could not be read (not
// counting empty and "total" lines), lines that are not UTF-8 among them: a
// name there is missing from the result.
TRemoteEntries ParseListing(const QByteArray &Data, bool Mlsd, const QDateTime &NowUtc, int *Unread = nullptr);
// The same; Gaps (when given) gets those lines.
TRemoteEntries ParseListing(const QByteArray &Data, bool Mlsd, const QDateTime &NowUtc, TListingGaps *Gaps);
