/*
 * GoogleTest finds these overloads by argument-dependent lookup, so they stay in the global
 * namespace with the Qt types; a list of a and b prints as [a|b].
 */
#pragma once
// Readable Qt values in test failure messages.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <ostream>

inline void PrintTo(const QString &S, std::ostream *Os) { *Os << '"' << S.toStdString() << '"'; }
inline void PrintTo(const QStringList &L, std::ostream *Os) { *Os << '[' << L.join(QStringLiteral("|")).toStdString() << ']'; }
inline void PrintTo(const QDateTime &D, std::ostream *Os) { *Os << D.toString(Qt::ISODateWithMs).toStdString(); }
inline void PrintTo(const QTime &T, std::ostream *Os) { *Os << T.toString(QStringLiteral("HH:mm:ss")).toStdString(); }
