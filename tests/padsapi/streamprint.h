#pragma once
// Qt texts in the messages of failed expectations (EXPECT_...() << Text).

#include <QByteArray>
#include <QString>
#include <ostream>

inline std::ostream &operator<<(std::ostream &O, const QString &S) { return O << S.toStdString(); }
inline std::ostream &operator<<(std::ostream &O, const QByteArray &B) { return O << B.toStdString(); }
