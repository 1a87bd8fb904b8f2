#pragma once
// The choice of the MySQL client library, process-wide. A server profile
// names the library that worked for it ("SQL-Lib"); when the server refuses
// the one in use for its authentication method the next one is tried. The
// files are looked for in the program folder.
//
// On Linux Qt's MySQL driver is linked against one client library when the
// plugin loads; the choice is kept here (index, file, log lines and the
// profile's write-back) and MySQLVendorLib() names the file the driver is to
// use.

#include <QString>
#include <QStringList>

constexpr int MySQLClientLibCount = 3;
// In this order: two MySQL client generations, then MariaDB's.
const QStringList &MySQLClientLibs();

// -1: the driver's default library.
int MySQLLibIndex();
// Full path of the selected library, empty for the driver default.
QString MySQLVendorLib();

// Selects the library a profile names; empty, unknown or missing: the default.
void DBSetClientLib(const QString &Name);
// File name of the library in use, empty for the driver default.
QString DBClientLibName();

// Internals, public for the tests.
bool ApplyMySQLLib(int Index);
bool NextMySQLClientLib(int FailedIndex);
void ResetMySQLLibForTests();
