/*
 * Checks the text functions that build, mask and name request addresses; no request is sent. A
 * request address is put together from the site, the credentials and the command, with the
 * credentials encoded value by value before they are joined. The whole-address encoder treats "&",
 * "=" and valid escapes as structure and leaves them, while the value encoder turns them into
 * plain content. Masking and trace names work on the finished address, so they depend on that
 * encoding having been done.
 */
#include "simsupport/playoutsim.h"

#include "backend/bossadapter.h"
#include "backend/bosstrace.h"
#include "backend/bossurl.h"

#include <gtest/gtest.h>

// Text is encoded byte by byte as UTF-8, so "ä" becomes "%C3%A4". A percent sign is kept only if
// two hex digits follow: "%41" stays, while "%4g" becomes "%254g". An address that is already
// encoded therefore passes through without being escaped twice.
TEST(RequestUrl, EncoderTable) {
    const struct {
        const char *In, *Out;
    } cases[] = {
        {"http://h:8000/?cmd=play 3", "http://h:8000/?cmd=play%203"},
        {"http://h/?t=\xC3\xA4\xE2\x82\xAC", "http://h/?t=%C3%A4%E2%82%AC"},
        {"http://h/?t=%41%4a", "http://h/?t=%41%4a"},       // existing escapes stay
        {"http://h/?t=%4g%2", "http://h/?t=%254g%252"},     // broken ones do not
        {"http://h/?cmd=a#b&c=d", "http://h/?cmd=a"},       // a fragment is never sent
        {"http://h/?a=1&b=2+3=4?x", "http://h/?a=1&b=2+3=4?x"},
        {"http://h/?t=*<>\"{}|\\^[]`", "http://h/?t=%2A%3C%3E%22%7B%7D%7C%5C%5E%5B%5D%60"},
        {"http://h/?t='()!$@~,;:/", "http://h/?t='()!$@~,;:/"},
        {"http://h/a+b c?x=+", "http://h/a%2Bb%20c?x=+"}, // plus only in the path
        {"http://h/?t=\t\x7F", "http://h/?t=%09%7F"},
    };
    // Both columns are read as UTF-8 because the second row holds raw bytes outside ASCII.
    for (const auto &c : cases)
        EXPECT_EQ(EncodeRequestUrl(QString::fromUtf8(c.In)), QString::fromUtf8(c.Out)) << c.In;
}

TEST(RequestUrl, CredentialsAreEncodedInBothForms) {
    const TBossInstance inst{QStringLiteral("http://127.0.0.1:9"), QStringLiteral("dj one"),
                             QString::fromUtf8("p&w#d+%41*\xC3\xA4")};
    // The password contains the literal text "%41", which has to arrive as those three characters
    // and so becomes "%2541". The whole-address encoder would keep it as an escape, which is why
    // credentials cannot be left to it.
    const QString creds = QStringLiteral("user=dj%20one&pass=p%26w%23d%2B%2541%2A%C3%A4&");
    // The first flag is true for a plain command and false for one already encoded; the second
    // asks for the masked form. Credentials come out the same whichever way the first flag stands.
    EXPECT_EQ(BOSS_RequestUrl(QStringLiteral("action=x"), inst, true, false),
              QStringLiteral("http://127.0.0.1:9/?") + creds + QStringLiteral("action=x"));
    EXPECT_EQ(BOSS_RequestUrl(QStringLiteral("action=x"), inst, false, false),
              QStringLiteral("http://127.0.0.1:9/?") + creds + QStringLiteral("action=x"));
    // Traced and logged forms carry "***" built from the fields.
    EXPECT_EQ(BOSS_RequestUrl(QStringLiteral("cmd=play 3"), inst, true, true),
              QStringLiteral("http://127.0.0.1:9/?user=***&pass=***&cmd=play%203"));
    EXPECT_EQ(BOSS_RequestUrl(QStringLiteral("action=x&fn=a%20b"), inst, false, true),
              QStringLiteral("http://127.0.0.1:9/?user=***&pass=***&action=x&fn=a%20b"));
}

// Without a user the parameter is dropped altogether, not sent as "user=", and the masked form
// leaves it out too, so a log shows which parts were really sent.
TEST(RequestUrl, EmptyUserLeavesOutUserPart) {
    const TBossInstance inst{QStringLiteral("http://h"), QString(), QStringLiteral("pw")};
    EXPECT_EQ(BOSS_RequestUrl(QStringLiteral("action=x"), inst, true, false), QStringLiteral("http://h/?pass=pw&action=x"));
    EXPECT_EQ(BOSS_RequestUrl(QStringLiteral("action=x"), inst, false, true), QStringLiteral("http://h/?pass=***&action=x"));
}

TEST(RequestUrl, MaskCredentials) {
    // Names are matched in any case and keep their spelling. A value ends at the next "&", so of
    // "Pass=se&cret" only "se" is replaced.
    EXPECT_EQ(MaskCredentials(QStringLiteral("http://h/?USER=bob&Pass=se&cret&cmd=x")),
              QStringLiteral("http://h/?USER=***&Pass=***&cret&cmd=x"));
    // An empty password is masked as well, so the output does not show that there was none.
    EXPECT_EQ(MaskCredentials(QStringLiteral("http://h/?pass=")), QStringLiteral("http://h/?pass=***"));
    // With the password percent-encoded, "&" inside it no longer leaks a tail.
    const TBossInstance inst{QStringLiteral("http://h"), QStringLiteral("u"), QStringLiteral("se&cret")};
    const QString sent = BOSS_RequestUrl(QStringLiteral("action=x"), inst, true, false);
    // The address was built unmasked. Its password reads "se%26cret", holds no "&" any more and is
    // replaced as a whole.
    EXPECT_EQ(MaskCredentials(sent), QStringLiteral("http://h/?user=***&pass=***&action=x"));
}

TEST(RequestUrl, CommandValueIsOneParameter) {
    // Everything that could end or split the parameter is escaped: "&" to "%26", "#" to "%23", "+"
    // to "%2B", "=" to "%3D" and "%" to "%25". The peer thus gets the command as one value.
    EXPECT_EQ(EncodeQueryValue(QStringLiteral("say a&b #c+d=e 100%")),
              QStringLiteral("say%20a%26b%20%23c%2Bd%3De%20100%25"));
    // Ordinary command lines look as the URL encoder makes them.
    for (const QString &cmd : {QStringLiteral("play 3"), QStringLiteral("setvol 50,1"),
                               QStringLiteral("playfile D:\\Music\\x.mp3"), QStringLiteral("relay on")}) {
        // The two encoders agree as long as a command has none of the signs that mean something in
        // an address. Both turn the blank into "%20" and the backslash into "%5C", and both keep
        // the comma and the colon.
        const QString viaEncoder = EncodeRequestUrl(QStringLiteral("http://h/?cmd=") + cmd);
        EXPECT_EQ(QStringLiteral("http://h/?cmd=") + EncodeQueryValue(cmd), viaEncoder) << cmd.toStdString();
    }
}

// After the "#EXTINF:" mark, in any case, the title is all that follows the first comma, trimmed;
// later commas belong to it, so "#EXTINF:5,a,b" gives "a,b". With the mark but no comma there is
// no title, and a line without the mark is itself the title.
TEST(RequestUrl, CastTitleFromExtInf) {
    const struct {
        const char *In, *Out;
    } cases[] = {{"#extinf:123, Artist - Title ", "Artist - Title"},
                 {"#EXTINF:0", ""},
                 {"  plain title ", "plain title"},
                 {"#EXTINF:5,a,b", "a,b"}};
    for (const auto &c : cases)
        EXPECT_EQ(CastTitleFromExtInf(QString::fromUtf8(c.In)), QString::fromUtf8(c.Out)) << c.In;
}

// The name is the action's value, with the type added for a schedule request, or the first word of
// cmd, cut at the encoded blank: "play%203" gives "play". An address with neither still gets a
// name, "req".
TEST(RequestUrl, TraceShortNames) {
    EXPECT_EQ(TraceShortName(QStringLiteral("http://h/?pass=x&action=getplaylist2")), QStringLiteral("getplaylist2"));
    EXPECT_EQ(TraceShortName(QStringLiteral("http://h/?pass=x&action=schedule&type=list")),
              QStringLiteral("schedule-list"));
    EXPECT_EQ(TraceShortName(QStringLiteral("http://h/?pass=x&cmd=play%203")), QStringLiteral("play"));
    EXPECT_EQ(TraceShortName(QStringLiteral("http://h/?pass=x")), QStringLiteral("req"));
}
