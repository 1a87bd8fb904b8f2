// Titles from metadata queries and Vorbis comments, and the cast-title encoding.

#include "backend/nowplaying/npprotocol.h"
#include "support/qtprint.h"

#include <gtest/gtest.h>

namespace {
// One Vorbis comment as it lies in the stream: 32-bit little-endian length, then the text.
QByteArray Comment(const QByteArray &Text, qint64 Len = -1) {
    const quint32 n = quint32(Len < 0 ? Text.size() : Len);
    QByteArray b;
    b.append(char(n & 0xFF)).append(char((n >> 8) & 0xFF)).append(char((n >> 16) & 0xFF)).append(char(n >> 24));
    return b + Text;
}
} // namespace

TEST(NPProtocol, MetadataQueries) {
    const struct {
        const char *Line, *Title;
    } cases[] = {
        {"GET /admin/metadata?mode=updinfo&mount=/live&song=Hello+World%2B HTTP/1.0", "Hello World+"},
        {"GET /admin/metadata?song=S&artist=A&title=T HTTP/1.1", "A - T"},
        {"GET /admin/metadata?song=S&TITLE=T HTTP/1.1", "T"},
        {"GET /admin/metadata?song=S&artist=A HTTP/1.1", "A"},
        {"GET /admin/metadata?song=%C3%84rzte%20%26%20Co HTTP/1.1", "Ärzte & Co"},
        {"GET /admin/metadata HTTP/1.0", ""},
        {"GET /admin/metadata?mode=updinfo HTTP/1.0", ""},
        {"GET /admin/metadata?songs=x&song=y HTTP/1.0", "y"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MetadataTitle(QString::fromUtf8(c.Line)), QString::fromUtf8(c.Title)) << c.Line;
    EXPECT_EQ(GetQueryParam(QStringLiteral("a=1&A=2"), QStringLiteral("a")), QStringLiteral("1"));
    EXPECT_EQ(GetQueryParam(QStringLiteral("a=1"), QStringLiteral("b")), QString());
}

TEST(NPProtocol, VorbisComments) {
    const QByteArray vendor = Comment("Lavf59.27.100");
    auto scan = [](const QByteArray &B) { return ScanVorbisComments(B); };

    TVorbisTitle t = scan(vendor + Comment("ARTIST=Die \xC3\x84rzte") + Comment("TITLE=Lied"));
    EXPECT_EQ(t.Artist, QStringLiteral("Die Ärzte"));
    EXPECT_EQ(t.Joined(), QStringLiteral("Die Ärzte - Lied"));
    EXPECT_EQ(scan(vendor + Comment("title=nur Titel")).Joined(), QStringLiteral("nur Titel"));
    EXPECT_EQ(scan(vendor + Comment("Artist=nur Artist")).Joined(), QStringLiteral("nur Artist"));
    // A length field beyond 4096, one that does not cover the key, or a value
    // that runs past the data: no match.
    EXPECT_EQ(scan(Comment("TITLE=x", 5000) + QByteArray(5000, 'x')).Joined(), QString());
    EXPECT_EQ(scan(Comment("TITLE=x", 6)).Joined(), QString());
    EXPECT_EQ(scan(Comment("TITLE=abc", 50)).Joined(), QString());
    EXPECT_EQ(scan(QByteArray("TITLE=x")).Joined(), QString());
    // "SUBTITLE=" holds "TITLE=" without a length before it; a bad later match
    // must not erase the good title found before.
    EXPECT_EQ(scan(Comment("TITLE=Gut") + Comment("SUBTITLE=Nebensache")).Joined(), QStringLiteral("Gut"));
    EXPECT_EQ(scan(Comment("TITLE=Gut") + QByteArray("\xFF\xFF\xFF\x7FTITLE=kaputt")).Joined(), QStringLiteral("Gut"));
    // A later good match replaces the earlier one.
    EXPECT_EQ(scan(Comment("TITLE=Alt") + Comment("TITLE=Neu")).Joined(), QStringLiteral("Neu"));
    EXPECT_EQ(scan(QByteArray()).Joined(), QString());
}

TEST(NPProtocol, CastTitleEncoding) {
    const struct {
        const char *In, *Out;
    } cases[] = {
        {"AC/DC - Back in Black", "AC%2FDC+-+Back+in+Black"},
        {"Rock & Roll #1", "Rock+%26+Roll+%231"},
        {"!$'()*-.@_", "!$'()*-.@_"},
        {"\xC3\x84rzte", "%C3%84rzte"},
        {"a+b=c%", "a%2Bb%3Dc%25"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(EncodeCastTitle(QString::fromUtf8(c.In)), QString::fromLatin1(c.Out)) << c.In;
}
