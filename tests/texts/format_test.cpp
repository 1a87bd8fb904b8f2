// The formatter of the language texts: every placeholder form the texts use,
// and the texts that must fail rather than guess.
#include "core/texts/delphiformat.h"

#include <gtest/gtest.h>

namespace {

// One row of the table: a format, its arguments and the expected text. The type of each argument
// matters as much as its value, since a number for "%s" or a string for "%d" must fail.
struct FmtCase {
    const char *Fmt;
    QVariantList Args;
    const char *Want; // nullptr: must fail
};

TEST(DelphiFormat, PlaceholderTable) {
    // A fixed locale, so that "1,234,567.89" and "$3.50" don't depend on the machine's settings.
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    // Some rows pin rules that are easy to miss. An index moves the position for what follows: in
    // "%1:s %0:s %s" the last placeholder comes after argument 0 and so takes argument 1, giving
    // "b a b". For "%e" the precision counts all digits, so "%.3e" of -0.00123 has three:
    // "-1.23E-003". A negative width from "*" pads nothing, and a negative precision cuts the
    // string to nothing.
    const QList<FmtCase> cases = {
        {"plain", {}, "plain"},
        {"100 %%", {}, "100 %"},
        {"%d Titel", {12}, "12 Titel"},
        {"%5d|%-5d|", {42, 42}, "   42|42   |"},
        {"%.4d", {-12}, "-0012"},
        {"%d", {qint64(-9000000000)}, "-9000000000"},
        {"%u", {-1}, "4294967295"},
        {"%x", {255}, "FF"},
        {"%.4x", {255}, "00FF"},
        {"%X", {-1}, "FFFFFFFF"},
        {"%s und %s", {QStringLiteral("A"), QStringLiteral("B")}, "A und B"},
        {"%1:s %0:s %s", {QStringLiteral("a"), QStringLiteral("b")}, "b a b"},
        {"[%6s][%-6s][%.2s]", {QStringLiteral("abc"), QStringLiteral("abc"), QStringLiteral("abc")}, "[   abc][abc   ][ab]"},
        {"%*d", {4, 7}, "   7"},
        {"%f", {3.14159}, "3.14"},
        {"%.1f", {2.26}, "2.3"},
        {"%.3f", {2}, "2.000"},
        {"%e", {1234.5}, "1.23450000000000E+003"},
        {"%.3e", {-0.00123}, "-1.23E-003"},
        {"%g", {0.5}, "0.5"},
        {"%g", {1e20}, "1E20"},
        {"%n", {1234567.891}, "1,234,567.89"},
        {"%.0n", {-1234.4}, "-1,234"},
        {"%m", {3.5}, "$3.50"},
        {"%d%%", {50}, "50%"},
        {"%s", {QByteArray("utf8 \xc3\xa4")}, "utf8 \xc3\xa4"},
        // failures: missing arguments, wrong types, broken placeholders
        {"%d von %d", {1}, nullptr},
        {"%d", {QStringLiteral("7")}, nullptr},
        {"%s", {7}, nullptr},
        {"%d", {1.5}, nullptr},
        {"%f", {QStringLiteral("1.5")}, nullptr},
        {"50%", {}, nullptr},
        {"50% sicher", {}, nullptr},
        {"%q", {1}, nullptr},
        {"%3:s", {QStringLiteral("a")}, nullptr},
        {"%d", {true}, nullptr},
        // a width or precision from "*" has the cap of a written one
        {"%100001s", {QStringLiteral("x")}, nullptr},
        {"%*s", {100001, QStringLiteral("x")}, nullptr},
        {"%*s", {100000000, QStringLiteral("x")}, nullptr},
        {"%-*s", {2000000000, QStringLiteral("x")}, nullptr},
        {"%.*d", {qint64(1) << 40, 1}, nullptr},
        {"%*.*s", {3, 4294967295u, QStringLiteral("x")}, nullptr},
        {"%*s|", {-4, QStringLiteral("x")}, "x|"},
        {"%.*s|", {-4, QStringLiteral("abc")}, "|"},
        {"%*.*s|", {4u, 2, QStringLiteral("abc")}, "  ab|"},
    };
    // EXPECT instead of ASSERT lets the remaining rows run after a mismatch; each message carries
    // the format, or an error text, to tell the rows apart.
    for (const FmtCase &c : cases) {
        const TFormatResult r = DelphiFormat(QString::fromUtf8(c.Fmt), c.Args, en);
        if (c.Want) {
            EXPECT_TRUE(r.Ok) << c.Fmt << " " << r.Error.toStdString();
            EXPECT_EQ(r.Text, QString::fromUtf8(c.Want)) << c.Fmt;
        } else {
            EXPECT_FALSE(r.Ok) << c.Fmt << " gave " << r.Text.toStdString();
            // A failure must also explain itself: the error has to open with these words, not
            // merely be non-empty.
            EXPECT_TRUE(r.Error.startsWith(QStringLiteral("Format '"))) << r.Error.toStdString();
        }
    }
}

// The separators come from the locale passed in: the same kind of placeholder that gives
// "1,234,567.89" in the table gives "1.234,50" here. Rounding is unaffected, so -3.26 with one
// decimal becomes "-3,3".
TEST(DelphiFormat, GermanSeparators) {
    const QLocale de(QLocale::German, QLocale::Germany);
    EXPECT_EQ(DelphiFormat(QStringLiteral("%.1f dB"), {-3.26}, de).Text, QStringLiteral("-3,3 dB"));
    EXPECT_EQ(DelphiFormat(QStringLiteral("%n"), {1234.5}, de).Text, QStringLiteral("1.234,50"));
}

// Inserted text must not be scanned again. If it were, the "%d" in this file name would ask for an
// argument that isn't there and the call would fail.
TEST(DelphiFormat, PercentSignsInArgumentsAreNotPlaceholders) {
    const TFormatResult r = DelphiFormat(QStringLiteral("Datei %s"), {QStringLiteral("%d%s%n.mp3")});
    ASSERT_TRUE(r.Ok);
    EXPECT_EQ(r.Text, QStringLiteral("Datei %d%s%n.mp3"));
}

} // namespace
