#pragma once
// One-line storage of texts that may hold line breaks: "\" becomes "\\",
// CR "\r" and LF "\n". Unescaping leaves unknown sequences as they are.

#include <QString>

QString LineEscape(const QString &S);
QString LineUnescape(const QString &S);
