// The titles of internet streams as the player reads them: ICY metadata
// blocks, HLS "#EXTINF" lines and playlists, Vorbis comments.
#include "platform/audio/hlsplaylist.h"
#include "platform/audio/streammeta.h"

#include <gtest/gtest.h>

// A title may contain the pair that normally closes it, as in the Salt case, so the first quote
// and semicolon are not enough to find the end. Without a closing quote the rest of the block is
// the title. An empty title counts as found, a missing one does not. 4080 bytes is 255 * 16, the
// longest block that a one-byte length can announce.
TEST(StreamTitles, IcyBlocks)
{
    struct TCase {
        QByteArray Meta;
        bool Found;
        QByteArray Title;
    } Cases[] = {
        {"StreamTitle='A - B';StreamUrl='';", true, "A - B"},
        // The URL may come first; padding to 16 bytes is not part of anything.
        {QByteArray("StreamUrl='http://radio.example/x';StreamTitle='C - D';\0\0\0", 58), true, "C - D"},
        // A ";" or a quote inside the title belongs to it.
        {"StreamTitle='Rock;Roll - Live; Take 2';StreamUrl='';", true, "Rock;Roll - Live; Take 2"},
        {"StreamTitle='Guns N' Roses - Don't Cry';", true, "Guns N' Roses - Don't Cry"},
        {"StreamTitle='Salt';N';Pepa - Push It';StreamUrl='x';", true, "Salt';N';Pepa - Push It"},
        {"StreamTitle='Motörhead - Ace of Spades';", true, "Motörhead - Ace of Spades"},
        {"StreamTitle='';", true, ""},
        {"StreamTitle='No end", true, "No end"},
        {"StreamUrl='x';", false, ""},
        {"", false, ""},
        {QByteArray(4080, 'x'), false, ""},
    };
    for (const TCase &C : Cases) {
        // Starts as the opposite of what is expected, so the function has to set it in both cases.
        bool Found = !C.Found;
        EXPECT_EQ(IcyStreamTitle(C.Meta, &Found), C.Title) << C.Meta.toStdString();
        EXPECT_EQ(Found, C.Found) << C.Meta.toStdString();
    }
}

// The byte F6 followed by "r" is not valid UTF-8, so that text is read as Windows-1252. There 80
// is the euro sign, while in Latin-1 it would be a control character, which tells the two apart.
TEST(StreamTitles, TextIsUtf8ElseWindows1252)
{
    EXPECT_EQ(StreamText("Motörhead"), QStringLiteral(u"Motörhead"));
    EXPECT_EQ(StreamText("Mot\xf6rhead \x80"), QStringLiteral(u"Motörhead €"));
    EXPECT_EQ(StreamText("plain"), QStringLiteral("plain"));
}

// The title starts after the comma that ends the duration and its attributes, and later commas
// belong to it. An empty title and a missing comma give the same empty result. VorbisTitle puts
// the dash in only when both parts are there.
TEST(StreamTitles, ExtinfAndVorbis)
{
    EXPECT_EQ(HlsExtinfTitle(QStringLiteral("#EXTINF:10.0,Artist - Song, Part 2")),
              QStringLiteral("Artist - Song, Part 2"));
    EXPECT_EQ(HlsExtinfTitle(QStringLiteral("#EXTINF:-1 tvg-id=\"x\",Morning Show")), QStringLiteral("Morning Show"));
    EXPECT_EQ(HlsExtinfTitle(QStringLiteral("#EXTINF:10,")), QString());
    EXPECT_EQ(HlsExtinfTitle(QStringLiteral("#EXTINF:10")), QString());
    EXPECT_EQ(VorbisTitle(QStringLiteral("A"), QStringLiteral("Song")), QStringLiteral("A - Song"));
    EXPECT_EQ(VorbisTitle(QString(), QStringLiteral("Song")), QStringLiteral("Song"));
    EXPECT_EQ(VorbisTitle(QStringLiteral("A"), QString()), QStringLiteral("A"));
}

// The media playlist begins with a UTF-8 byte order mark and uses CRLF, and neither may disturb
// the parsing. Segments count up from the media sequence, 41 then 42. The map stays in force for
// later segments, but a title does not: the second is empty rather than "First - One". A key with
// METHOD=NONE is no encryption.
TEST(StreamTitles, HlsPlaylists)
{
    const THlsPlaylist Media = ParseHlsPlaylist("\xEF\xBB\xBF#EXTM3U\r\n#EXT-X-TARGETDURATION:6\r\n"
                                                "#EXT-X-MEDIA-SEQUENCE:41\r\n#EXT-X-MAP:URI=\"init.mp4\"\r\n"
                                                "#EXTINF:6.0,First - One\r\nseg41.ts\r\n"
                                                "#EXT-X-KEY:METHOD=NONE\r\n#EXTINF:6.0,\r\nseg42.ts\r\n"
                                                "#EXT-X-ENDLIST\r\n");
    ASSERT_TRUE(Media.Valid);
    EXPECT_FALSE(Media.Master);
    EXPECT_FALSE(Media.Encrypted);
    EXPECT_TRUE(Media.EndList);
    EXPECT_EQ(Media.TargetDuration, 6.0);
    // Fatal on failure, because the lines below index into the list.
    ASSERT_EQ(Media.Segments.size(), 2);
    EXPECT_EQ(Media.Segments[0].Uri, QStringLiteral("seg41.ts"));
    EXPECT_EQ(Media.Segments[0].Title, QStringLiteral("First - One"));
    EXPECT_EQ(Media.Segments[0].Sequence, 41);
    EXPECT_EQ(Media.Segments[1].Sequence, 42);
    EXPECT_EQ(Media.Segments[1].Title, QString());
    EXPECT_EQ(Media.Segments[1].MapUri, QStringLiteral("init.mp4"));

    const THlsPlaylist Master = ParseHlsPlaylist("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=64000,CODECS=\"mp4a.40.2\"\n"
                                                 "low/index.m3u8\n#EXT-X-STREAM-INF:BANDWIDTH=128000\nhigh.m3u8\n");
    EXPECT_TRUE(Master.Master);
    // Variants keep the order of the playlist and are not sorted by bandwidth.
    EXPECT_EQ(Master.Variants, QStringList({QStringLiteral("low/index.m3u8"), QStringLiteral("high.m3u8")}));

    EXPECT_TRUE(ParseHlsPlaylist("#EXTM3U\n#EXT-X-KEY:METHOD=AES-128,URI=\"k\"\n#EXTINF:1,\na.ts\n").Encrypted);
    // Data without the #EXTM3U line, here the start of an ID3 tag, is no playlist.
    EXPECT_FALSE(ParseHlsPlaylist("ID3\x03...").Valid);
}
