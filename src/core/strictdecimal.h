#pragma once
// Numbers typed by a user or sent by a peer: an optional "-" and decimal
// digits only (after trimming), read into 64 bits. No "+", no hexadecimal,
// no blanks inside; a text of digits too long for 64 bits is told apart from
// one that is no number at all, so a caller can say "too large".

#include <QString>
#include <QtGlobal>

enum TDecimalParse { dpNotNumber, dpNumber, dpTooLarge };

TDecimalParse ParseDecimal(const QString &Text, qint64 &Value);
// The number, or Default when the text is no number or too large.
qint64 DecimalOr(const QString &Text, qint64 Default);
