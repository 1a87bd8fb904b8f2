#pragma once
// The choice of the MySQL client library. A server profile names the
// library that worked for it ("SQL-Lib"), looked for in the program folder.
//
// On this platform Qt's MySQL driver is bound to one client library when the
// plugin loads; no other library can be loaded at run time. A named library
// is therefore never switched to: the driver's own library stays in use, a
// server refusing its authentication method is tried once and the log says
// plainly that the library cannot be switched here, and "SQL-Lib" is left as
// the user wrote it.

#include <QString>
#include <QStringList>

constexpr int MySQLClientLibCount = 3;
// In this order: two MySQL client generations, then MariaDB's.
const QStringList &MySQLClientLibs();

// The library in use: always -1, the driver's own.
int MySQLLibIndex();

// Takes note of the library a profile names (an INFO line when it exists
// and would have to be switched to); the driver's own stays in use.
void DBSetClientLib(const QString &Name);
// File name of the library in use: empty, the driver's own.
QString DBClientLibName();

// Internals, public for the tests. ApplyMySQLLib succeeds only for the
// driver's own library (-1); NextMySQLClientLib logs that no other library
// can be tried and returns False.
bool ApplyMySQLLib(int Index);
bool NextMySQLClientLib(int FailedIndex);
