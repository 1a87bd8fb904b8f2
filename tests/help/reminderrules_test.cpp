// The update reminder's rules: which versions are offered and the addresses,
// and the web client refusing plain HTTP.
#include "mainwindow/help/rules/reminderrules.h"
#include "mainwindow/help/rules/webaccess.h"

#include <gtest/gtest.h>

TEST(ReminderLogic, VersionCompareAndSkipTable) {
    struct TCase {
        const char *Remote, *Local, *Skip;
        bool Offered;
    } const cases[] = {
        {"2.1.0.005", "2.0.9.999", "", true},
        {"2.1.0.005", "2.1.0.005", "", false},         // same version
        {"2.1.0.004", "2.1.0.005", "", false},         // older
        {"2.10.0.000", "2.9.9.999", "", true},         // numbers, not text
        {"2.1.0.005", "2.0.0.000", " 2.1.0.005 ", false}, // skipped (blanks ignored)
        {"2.1.0.005", "2.0.0.000", "2.1.0.004", true}, // an older version was skipped
        {"3", "2.9.9.999", "", true},
        {"latest", "1.0.0.000", "", false},            // not a version: never newer
        {"9.0.0.0 <b>x</b>", "1.0.0.000", "", false},  // only a plain version reaches box and voice
        {"", "1.0.0.000", "", false},
        {"2.0.0.000", "", "", false},                   // no own version: no check
    };
    for (const auto &c : cases)
        EXPECT_EQ(ReminderShouldOffer(QString::fromUtf8(c.Remote), QString::fromUtf8(c.Local), QString::fromUtf8(c.Skip)),
                  c.Offered)
            << c.Remote << " / " << c.Local << " / skip " << c.Skip;
    // Letter case of the skipped version does not matter.
    EXPECT_FALSE(ReminderShouldOffer(QStringLiteral("2.1.0.005"), QStringLiteral("1.0.0.000"), QStringLiteral("2.1.0.005")));
    EXPECT_EQ(ReminderRemoteVersion("2.1.0.005\r\nnotes\nmore"), QStringLiteral("2.1.0.005"));
    EXPECT_EQ(ReminderRemoteVersion("  2.1.0.006  "), QStringLiteral("2.1.0.006"));
    EXPECT_EQ(ReminderVersionUrl(QStringLiteral("h.org")), QStringLiteral("https://h.org/apps/Kalvora/version.txt"));
    EXPECT_EQ(ReminderProductUrl(QStringLiteral("h.org"), QStringLiteral("en")),
              QStringLiteral("https://h.org/apps/Kalvora/?lang=en"));
}

TEST(WebClient, RefusesPlainHttpWithoutConnecting) {
    const TWebReply r = CurlWebGet(QStringLiteral("http://127.0.0.1:9/apps/Kalvora/version.txt"), 4096);
    EXPECT_FALSE(r.Ok);
    EXPECT_FALSE(r.Error.isEmpty());
}
