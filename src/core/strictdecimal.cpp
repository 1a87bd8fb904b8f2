/*
 * Reads trimmed decimal text in two passes, checking the characters first and building the number
 * second; Value is written only on dpNumber.
 */
#include "strictdecimal.h"

#include <limits>

TDecimalParse ParseDecimal(const QString &Text, qint64 &Value) {
    const QString t = Text.trimmed();
    qsizetype i = 0;
    const bool negative = t.startsWith(u'-');
    if (negative)
        i = 1;
    if (i >= t.size())
        return dpNotNumber;
    for (qsizetype k = i; k < t.size(); ++k)
        if (t.at(k) < u'0' || t.at(k) > u'9')
            return dpNotNumber;
    // Accumulated towards the negative side, which holds one more value.
    constexpr qint64 lowest = std::numeric_limits<qint64>::min();
    qint64 v = 0;
    for (; i < t.size(); ++i) {
        const int digit = t.at(i).unicode() - u'0';
        // The division truncates towards zero: at v = -922337203685477580 a digit 8 still fits and
        // gives the lowest value, while a 9 is refused before the multiplication could overflow.
        if (v < (lowest + digit) / 10)
            return dpTooLarge;
        v = v * 10 - digit;
    }
    if (!negative) {
        if (v == lowest)
            return dpTooLarge;
        v = -v;
    }
    Value = v;
    return dpNumber;
}

qint64 DecimalOr(const QString &Text, qint64 Default) {
    qint64 v = 0;
    return ParseDecimal(Text, v) == dpNumber ? v : Default;
}
