/*
 * Formats a text by walking it once from left to right. The parser keeps one read position and one
 * argument position; literal stretches are copied as they are, and at each percent sign the
 * placeholder's numbers are read, the next argument is checked against the type letter, and its
 * text is padded and appended. The number helpers let Qt write plain digits with a dot and then
 * put in the locale's separators. The first placeholder that does not fit ends the run, and the
 * caller gets an error in place of the text.
 */
#include "delphiformat.h"

#include <QMetaType>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace {

// Bool and Char are not in the list, so a flag or a character given to d, u or x is refused rather
// than shown as a number.
bool IsIntegerType(const QVariant &V) {
    switch (V.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool IsUnsignedType(const QVariant &V) {
    switch (V.typeId()) {
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

// 32-bit values show their 32-bit two's complement with u and x, as always.
bool IsWideType(const QVariant &V) {
    const int t = V.typeId();
    return t == QMetaType::LongLong || t == QMetaType::ULongLong || (t == QMetaType::Long && sizeof(long) == 8) ||
           (t == QMetaType::ULong && sizeof(unsigned long) == 8);
}

bool IsFloatType(const QVariant &V) {
    // Integers are accepted for the float forms too: the value is exact.
    return V.typeId() == QMetaType::Double || V.typeId() == QMetaType::Float || IsIntegerType(V);
}

bool IsStringType(const QVariant &V) {
    const int t = V.typeId();
    return t == QMetaType::QString || t == QMetaType::QByteArray || t == QMetaType::QChar || t == QMetaType::Char;
}

QString StringOf(const QVariant &V) {
    // Byte arrays are read as UTF-8; the other string types go through QVariant's own conversion.
    if (V.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(V.toByteArray());
    return V.toString();
}

QString Digits(quint64 Magnitude, int Base) { return QString::number(Magnitude, Base).toUpper(); }

// Exponent text: sign always, at least MinDigits digits.
QString ExponentText(int Exp, int MinDigits, bool PlusSign) {
    // The digits are made without a sign, so that the zeros land between sign and digits: 5 with
    // three digits and PlusSign gives "+005", -5 without a minimum gives "-5".
    QString d = QString::number(std::abs(Exp));
    while (d.size() < MinDigits)
        d.prepend(QLatin1Char('0'));
    if (Exp < 0)
        return QLatin1Char('-') + d;
    return PlusSign ? QLatin1Char('+') + d : d;
}

QString WithDecimal(QString S, const QLocale &L) {
    // QString::number writes a dot whatever the locale is, and at most one, so a single
    // replacement is enough.
    const int dot = S.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        S.replace(dot, 1, L.decimalPoint());
    return S;
}

// Scientific: one digit, the decimal separator, Precision-1 digits, "E", sign, at least 3 digits.
QString SciText(double V, int Precision, const QLocale &L) {
    if (Precision < 1)
        Precision = 1;
    if (Precision > 18)
        Precision = 18;
    QString s = QString::number(V, 'e', Precision - 1); // "-1.2345e+05"
    const int e = s.indexOf(QLatin1Char('e'));
    const QString mant = s.left(e);
    // toInt takes the sign and the leading zeros of Qt's exponent. 123450 with Precision 5 comes
    // as "1.2345e+05", is split into "1.2345" and 5, and ends as "1.2345E+005" where the locale
    // has a decimal point.
    const int exp = s.mid(e + 1).toInt();
    return WithDecimal(mant, L) + QLatin1Char('E') + ExponentText(exp, 3, true);
}

QString FixedText(double V, int Precision, const QLocale &L) {
    if (Precision > 18)
        Precision = 18;
    return WithDecimal(QString::number(V, 'f', Precision), L);
}

// General: the shortest of fixed and scientific with Precision significant
// digits, no trailing zeros.
QString GeneralText(double V, int Precision, const QLocale &L) {
    // Out of range means the default of 15 here, not the nearest bound as in the other forms; an
    // absent precision arrives as -1 and takes this way too.
    if (Precision < 1 || Precision > 18)
        Precision = 15;
    // Also catches negative zero, which would otherwise keep its minus.
    if (V == 0)
        return QStringLiteral("0");
    QString s = QString::number(V, 'g', Precision);
    const int e = s.indexOf(QLatin1Char('e'));
    // Without an exponent Qt chose the fixed form. With one, it is written short: 1e+20 becomes
    // "1E20", 1e-05 becomes "1E-5".
    if (e < 0)
        return WithDecimal(s, L);
    const QString mant = s.left(e);
    const int exp = s.mid(e + 1).toInt();
    return WithDecimal(mant, L) + QLatin1Char('E') + ExponentText(exp, 0, false);
}

QString GroupedText(double V, int Precision, const QLocale &L) {
    if (Precision > 18)
        Precision = 18;
    // The sign is left off until the end, so that the grouping below counts digits only.
    QString s = QString::number(std::fabs(V), 'f', Precision);
    const int dot = s.indexOf(QLatin1Char('.'));
    QString whole = dot < 0 ? s : s.left(dot);
    const QString frac = dot < 0 ? QString() : s.mid(dot + 1);
    const QString group = L.groupSeparator();
    // Works from the right, so an insertion does not shift the places still to come: "1234567"
    // gets a separator at 4, then at 1, which gives 1.234.567 with a dot as separator. At i = 0 it
    // stops, so none stands in front.
    for (int i = whole.size() - 3; i > 0; i -= 3)
        whole.insert(i, group);
    QString out = whole;
    if (!frac.isEmpty())
        out += L.decimalPoint() + frac;
    // The minus is set only if a digit other than zero is left after rounding: -0.001 with two
    // decimals shows as zero without a sign.
    if (V < 0 && out.contains(QRegularExpression(QStringLiteral("[1-9]"))))
        out.prepend(QLatin1Char('-'));
    return out;
}

// State of one run over one text. The format, arguments and locale are held by reference, so they
// must outlive the parser; DelphiFormat keeps it as a local for that reason.
struct TParser {
    TParser(const QString &F, const QVariantList &A, const QLocale &L) : Fmt(F), Args(A), Locale(L) {}
    const QString &Fmt;
    const QVariantList &Args;
    const QLocale &Locale;
    int Pos = 0;
    // The argument the next placeholder or "*" takes. An explicit index moves it for good: after
    // "%1:s" a plain "%s" takes argument 2.
    int ArgIndex = 0;
    QString Out;
    QString Error;

    // Returns false so that a caller can pass it straight on. The error quotes the text from the
    // percent sign up to and including the character at Pos: "%5q" is quoted whole, as reading
    // stopped at the q.
    bool Fail(int Start) {
        Error = QStringLiteral("Format '%1' invalid or incompatible with argument").arg(Fmt.mid(Start, Pos - Start + 1));
        return false;
    }

    // Widths, precisions and indexes above this are refused: a text from a file
    // must not make us allocate without bound.
    static constexpr int MaxNumber = 100000;

    // A number or "*" (taken from the arguments); -1 when absent.
    bool Number(int &Value, int Start) {
        Value = -1;
        if (Pos < Fmt.size() && Fmt[Pos] == QLatin1Char('*')) {
            ++Pos;
            if (ArgIndex >= Args.size() || !IsIntegerType(Args[ArgIndex]))
                return Fail(Start);
            const QVariant &a = Args[ArgIndex++];
            // The same cap as a written number; below zero counts as absent.
            if (IsUnsignedType(a) ? a.toULongLong() > quint64(MaxNumber) : a.toLongLong() > MaxNumber)
                return Fail(Start);
            // Unsigned and signed values are read apart, so a large unsigned one cannot turn
            // negative on the way. Every negative value becomes -1.
            Value = IsUnsignedType(a) ? int(a.toULongLong()) : int(std::max<qint64>(a.toLongLong(), -1));
            return true;
        }
        int v = -1;
        // isDigit also accepts the digits of other scripts, for which subtracting '0' gives no
        // digit value; the bound of 128 keeps to ASCII. The cap is checked after each digit, so v
        // cannot overflow however long the number is.
        while (Pos < Fmt.size() && Fmt[Pos].isDigit() && Fmt[Pos].unicode() < 128) {
            v = (v < 0 ? 0 : v) * 10 + (Fmt[Pos].unicode() - '0');
            if (v > MaxNumber)
                return Fail(Start);
            ++Pos;
        }
        Value = v;
        return true;
    }

    bool Placeholder() {
        const int start = Pos; // at '%'
        ++Pos;
        if (Pos >= Fmt.size())
            return Fail(start);
        if (Fmt[Pos] == QLatin1Char('%')) {
            Out += QLatin1Char('%');
            ++Pos;
            return true;
        }
        int first;
        // The first number may be an index or a width; only a following ":" tells. In "%1:-8s" it
        // is index 1 and the width 8 comes later, in "%8s" it is the width itself, and in "%-8s"
        // it is absent and the width follows the minus.
        if (!Number(first, start))
            return false;
        int width = -1;
        bool left = false;
        if (Pos < Fmt.size() && Fmt[Pos] == QLatin1Char(':')) {
            if (first < 0)
                return Fail(start);
            // Set before the width is read, since a "*" takes its value from here on: "%0:*d" has
            // its width in argument 0 and its value in argument 1.
            ArgIndex = first;
            ++Pos;
            if (Pos < Fmt.size() && Fmt[Pos] == QLatin1Char('-')) {
                left = true;
                ++Pos;
            }
            if (!Number(width, start))
                return false;
        } else if (first >= 0) {
            width = first;
        } else {
            if (Pos < Fmt.size() && Fmt[Pos] == QLatin1Char('-')) {
                left = true;
                ++Pos;
            }
            if (!Number(width, start))
                return false;
        }
        int precision = -1;
        if (Pos < Fmt.size() && Fmt[Pos] == QLatin1Char('.')) {
            ++Pos;
            if (!Number(precision, start))
                return false;
            // A dot without a number counts as precision 0, not as the type's default.
            if (precision < 0)
                precision = 0;
        }
        if (Pos >= Fmt.size())
            return Fail(start);
        const QChar type = Fmt[Pos].toLower();
        if (ArgIndex >= Args.size() || ArgIndex < 0)
            return Fail(start);
        const QVariant &arg = Args[ArgIndex];
        QString text;
        switch (type.unicode()) {
        case 'd':
        case 'u':
        case 'x': {
            if (!IsIntegerType(arg))
                return Fail(start);
            bool negative = false;
            quint64 mag;
            if (IsUnsignedType(arg)) {
                mag = arg.toULongLong();
            } else {
                const qint64 v = arg.toLongLong();
                if (type == QLatin1Char('d')) {
                    negative = v < 0;
                    // Negated as unsigned, because the lowest 64-bit value has no positive
                    // counterpart in qint64.
                    mag = negative ? quint64(0) - quint64(v) : quint64(v);
                } else {
                    // Narrow types are cut to 32 bits, so -1 as an int gives FFFFFFFF with x,
                    // while a 64-bit -1 gives sixteen Fs.
                    mag = IsWideType(arg) ? quint64(v) : quint64(quint32(qint32(v)));
                }
            }
            text = Digits(mag, type == QLatin1Char('x') ? 16 : 10);
            if (precision >= 0)
                while (text.size() < precision)
                    text.prepend(QLatin1Char('0'));
            // The minus comes after the zeros and does not count as a digit: -42 with "%.4d" gives
            // "-0042".
            if (negative)
                text.prepend(QLatin1Char('-'));
            break;
        }
        case 'e':
        case 'f':
        case 'g':
        case 'n':
        case 'm': {
            if (!IsFloatType(arg))
                return Fail(start);
            const double v = arg.toDouble();
            // NaN and infinity are sorted out first, as the helpers below expect digits they can
            // take apart.
            if (std::isnan(v)) {
                text = QStringLiteral("NAN");
            } else if (std::isinf(v)) {
                text = v < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
            } else if (type == QLatin1Char('e')) {
                text = SciText(v, precision < 0 ? 15 : precision, Locale);
            } else if (type == QLatin1Char('f')) {
                text = FixedText(v, precision < 0 ? 2 : precision, Locale);
            } else if (type == QLatin1Char('g')) {
                text = GeneralText(v, precision, Locale);
            } else if (type == QLatin1Char('n')) {
                text = GroupedText(v, precision < 0 ? 2 : precision, Locale);
            } else {
                text = Locale.toCurrencyString(v, Locale.currencySymbol(), precision < 0 ? 2 : precision);
            }
            break;
        }
        case 'p': {
            if (arg.typeId() == QMetaType::VoidStar)
                text = QString::number(quintptr(arg.value<void *>()), 16).toUpper();
            else if (IsIntegerType(arg))
                text = QString::number(arg.toULongLong(), 16).toUpper();
            else
                return Fail(start);
            while (text.size() < int(sizeof(void *) * 2))
                text.prepend(QLatin1Char('0'));
            break;
        }
        case 's': {
            if (!IsStringType(arg))
                return Fail(start);
            text = StringOf(arg);
            // For strings the precision is a maximum length: "%.3s" makes "abc" of "abcdef".
            if (precision >= 0 && text.size() > precision)
                text.truncate(precision);
            break;
        }
        default:
            return Fail(start);
        }
        ++ArgIndex;
        // The width is a minimum: a longer text is never cut, and an absent width (-1) pads
        // nothing.
        if (width > text.size()) {
            const QString pad(width - text.size(), QLatin1Char(' '));
            text = left ? text + pad : pad + text;
        }
        Out += text;
        ++Pos;
        return true;
    }

    bool Run() {
        Out.reserve(Fmt.size());
        while (Pos < Fmt.size()) {
            const int next = Fmt.indexOf(QLatin1Char('%'), Pos);
            if (next < 0) {
                Out += QStringView(Fmt).mid(Pos);
                break;
            }
            Out += QStringView(Fmt).mid(Pos, next - Pos);
            Pos = next;
            // A placeholder that succeeds has moved Pos past itself, so the loop comes to an end.
            if (!Placeholder())
                return false;
        }
        return true;
    }
};

} // namespace

// Arguments left over at the end are no error. On failure Text stays empty: what was formatted up
// to there is dropped.
TFormatResult DelphiFormat(const QString &Fmt, const QVariantList &Args, const QLocale &Locale) {
    TFormatResult r;
    TParser p(Fmt, Args, Locale);
    if (p.Run()) {
        r.Ok = true;
        r.Text = p.Out;
    } else {
        r.Error = p.Error;
    }
    return r;
}
