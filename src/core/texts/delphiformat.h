#pragma once
// Our own formatter for the texts of the language files. It understands the
// placeholder grammar the texts have always used:
//   "%" [index ":"] ["-"] [width] ["." precision] type
// with type d, u, e, f, g, n, m, p, s or x (any case); "%%" is one percent sign;
// index, width and precision may be "*" (taken from the arguments). Texts come
// from files, so nothing here ever reaches printf: every argument is checked
// against its placeholder, and a mismatch is reported instead of guessed.

#include <QLocale>
#include <QString>
#include <QVariant>

struct TFormatResult {
    bool Ok = false;
    QString Text;  // the formatted text when Ok
    QString Error; // what did not fit when not Ok
};

// Locale of the number forms e, f, g, n and m (decimal and group separators,
// currency). Default: the program's default QLocale.
TFormatResult DelphiFormat(const QString &Fmt, const QVariantList &Args, const QLocale &Locale = QLocale());
