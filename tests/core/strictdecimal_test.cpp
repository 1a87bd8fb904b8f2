// Typed numbers: decimal digits with an optional "-", into 64 bits.
#include "core/strictdecimal.h"

#include <gtest/gtest.h>
#include <limits>

TEST(StrictDecimal, OnlyDecimalDigitsIntoSixtyFourBits) {
    constexpr qint64 most = std::numeric_limits<qint64>::max();
    constexpr qint64 least = std::numeric_limits<qint64>::min();
    const struct {
        const char *Text;
        TDecimalParse Kind;
        // Compared for dpNumber rows alone; the 0 in the other rows is a filler.
        qint64 Value;
    } cases[] = {
        {"0", dpNumber, 0},
        {" 42 ", dpNumber, 42},
        {"-7", dpNumber, -7},
        {"007", dpNumber, 7},
        {"-0", dpNumber, 0},
        {"9223372036854775807", dpNumber, most},
        {"-9223372036854775808", dpNumber, least},
        {"9223372036854775808", dpTooLarge, 0},
        {"-9223372036854775809", dpTooLarge, 0},
        {"99999999999999999999999999", dpTooLarge, 0},
        {"", dpNotNumber, 0},
        {"  ", dpNotNumber, 0},
        {"-", dpNotNumber, 0},
        {"+5", dpNotNumber, 0},
        {"--5", dpNotNumber, 0},
        {"5-", dpNotNumber, 0},
        {"1 2", dpNotNumber, 0},
        {"0x1F", dpNotNumber, 0},
        {"$1F", dpNotNumber, 0},
        {"1e3", dpNotNumber, 0},
        {"1.5", dpNotNumber, 0},
        {"\xd9\xa1\xd9\xa2", dpNotNumber, 0}, // Arabic-Indic digits
    };
    for (const auto &c : cases) {
        // No row holds 12345, so a parse that fails but still writes to v is noticed.
        qint64 v = 12345;
        EXPECT_EQ(ParseDecimal(QString::fromUtf8(c.Text), v), c.Kind) << c.Text;
        EXPECT_EQ(v, c.Kind == dpNumber ? c.Value : 12345) << c.Text; // untouched unless a number
        // The fallback -1 is no row's value either, so a returned -1 can only mean that the text
        // was refused, whether as too large or as no number.
        EXPECT_EQ(DecimalOr(QString::fromUtf8(c.Text), -1), c.Kind == dpNumber ? c.Value : -1) << c.Text;
    }
}
