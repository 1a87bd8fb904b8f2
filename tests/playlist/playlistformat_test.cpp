/*
 * Checks how playlist bytes become entries, entries become editor rows and rows become bytes
 * again. ParsePlaylistFile works out the encoding from the byte order mark, while
 * ParsePlaylistText starts from text already decoded; both give entries that hold a path or
 * command line and its EXTINF line. MakePlaylistRow turns an entry into caption, folder and image,
 * and BuildPlaylistFile writes a list of rows. The tests share no state, and the expected values
 * are literal bytes or tables, so a change to the written format shows up here.
 */
#include "core/entrykinds.h"
#include "files/playlist/playlistformat.h"

#include <gtest/gtest.h>

namespace {
QByteArray Utf8Bom(const char *Text) { return QByteArray("\xEF\xBB\xBF") + QByteArray(Text); }
}

TEST(PlaylistFormat, ThreeLineFileRoundTripsByteForByte) {
    const QByteArray file = Utf8Bom("#EXTM3U\r\n#EXTINF:200,A - B\r\nE:\\music\\b.mp3\r\n");
    const auto entries = ParsePlaylistFile(file);
    ASSERT_EQ(entries.size(), 1);
    const TPlaylistRow row = MakePlaylistRow(entries[0], "", "Kalvora");
    EXPECT_EQ(row.Caption, "b.mp3");
    EXPECT_EQ(row.Folder, "E:\\music\\");
    EXPECT_EQ(row.ExtInf, "#EXTINF:200,A - B");
    EXPECT_EQ(row.Image, ImgSong);
    // Only the row goes in, so the byte order mark, the header and the CR LF line ends have to
    // come from BuildPlaylistFile itself.
    EXPECT_EQ(BuildPlaylistFile({row}), file);
}

TEST(PlaylistFormat, PairingTable) {
    struct Case {
        const char *Text;
        QStringList ExtInfs;
    };
    // ExtInfs has one item per expected entry, and an empty string means that the entry was found
    // but has no EXTINF line. In the fifth case first.mp3 therefore gives "" and b.mp3 gives
    // "#EXTINF:2,b".
    const Case cases[] = {
        {"#EXTM3U\n#EXTINF:1,a\n\nE:\\a.mp3\n", {"#EXTINF:1,a"}},               // one blank line skipped, LF only
        {"#EXTM3U\n#EXTINF:1,a\n\n\nE:\\a.mp3\n", {""}},                        // two blank lines do not pair
        {"#EXTM3U\r\nE:\\a.mp3\r\n", {""}},                                     // the header is no EXTINF
        {"#EXTM3U\r\n#EXTVLCOPT:x\r\nE:\\a.mp3\r\n", {""}},                     // nor is another directive
        {"E:\\first.mp3\r\n#EXTINF:2,b\r\nE:\\b.mp3", {"", "#EXTINF:2,b"}},     // entry on line 1, no final CR LF
        {"#EXTM3U\r\n   \r\n#EXTINF:3,c\r\nstop.command\r\n", {"#EXTINF:3,c"}},
    };
    for (const auto &c : cases) {
        const auto entries = ParsePlaylistText(QString::fromUtf8(c.Text));
        // The sizes must agree before the loop below indexes both lists, hence ASSERT and not
        // EXPECT.
        ASSERT_EQ(entries.size(), c.ExtInfs.size()) << c.Text;
        for (int i = 0; i < entries.size(); ++i)
            EXPECT_EQ(entries[i].ExtInf, c.ExtInfs[i]) << c.Text;
    }
}

TEST(PlaylistFormat, EncodingsByByteOrderMark) {
    const QString expected = QString::fromUtf8("E:\\Musik\\Grüße – €.mp3");
    // UTF-16 LE and BE with their marks.
    QByteArray le("\xFF\xFE"), be("\xFE\xFF");
    const QString text = "#EXTM3U\r\n" + expected + "\r\n";
    // Every character here fits in one UTF-16 unit, so two bytes each are enough. The euro sign,
    // U+20AC, goes out as AC 20 in little endian and as 20 AC in big endian.
    for (const QChar ch : text) {
        le.append(char(ch.unicode() & 0xFF)).append(char(ch.unicode() >> 8));
        be.append(char(ch.unicode() >> 8)).append(char(ch.unicode() & 0xFF));
    }
    // value(0) gives a default entry when nothing was parsed, so a failed decode shows as a wrong
    // line and not as an index out of range.
    EXPECT_EQ(ParsePlaylistFile(le).value(0).Line, expected);
    EXPECT_EQ(ParsePlaylistFile(be).value(0).Line, expected);
    // No mark: Windows-1252 (0x96 is the en dash, 0x80 the euro sign).
    const QByteArray cp1252("#EXTM3U\r\nE:\\Musik\\Gr\xFC\xDF" "e \x96 \x80.mp3\r\n");
    EXPECT_EQ(ParsePlaylistFile(cp1252).value(0).Line, expected);
    // The literal is split before the "e" because a hex escape takes in all hex digits that
    // follow, and "\x9Fe" would be read as one escape.
    EXPECT_EQ(ParsePlaylistFile(Utf8Bom("#EXTM3U\r\nE:\\Musik\\Gr\xC3\xBC\xC3\x9F" "e \xE2\x80\x93 \xE2\x82\xAC.mp3\r\n"))
                  .value(0).Line,
              expected);
}

TEST(PlaylistFormat, RowImagesTable) {
    struct Case {
        const char *ExtInf, *Line, *RelayRoot;
        int Image;
        const char *Caption, *Folder;
    };
    // The first three cases differ in the relay root: another host or an empty root gives
    // ImgRelayCommand, the same host gives ImgCommand even in capitals. The station name is also
    // found in the EXTINF text regardless of case. Only a backslash ends the folder, so
    // "E:\a/b.mp3" keeps "a/b.mp3" as its caption.
    const Case cases[] = {
        {"#EXTINF:0,", "relaystart http://other/live.command", "http://relay", ImgRelayCommand,
         "relaystart http://other/live.command", ""},
        {"#EXTINF:0,", "relaystart http://RELAY/x.command", "http://relay", ImgCommand,
         "relaystart http://RELAY/x.command", ""},
        {"#EXTINF:0,", "relaystart x.command", "", ImgRelayCommand, "relaystart x.command", ""},
        {"#EXTINF:10,kalvora Jingle", "E:\\j\\id.mp3", "", ImgJingle, "id.mp3", "E:\\j\\"},
        {"", "http://stream/x", "", ImgStream, "http://stream/x", ""},
        {"", "E:\\Lists\\Morning", "", ImgFolder, "Morning", "E:\\Lists\\"},
        {"", "E:\\a/b.mp3", "", ImgSong, "a/b.mp3", "E:\\"},
    };
    for (const auto &c : cases) {
        const TPlaylistRow r = MakePlaylistRow({c.ExtInf, c.Line}, c.RelayRoot, "Kalvora");
        EXPECT_EQ(r.Image, c.Image) << c.Line;
        EXPECT_EQ(r.Caption, c.Caption) << c.Line;
        EXPECT_EQ(r.Folder, c.Folder) << c.Line;
    }
    // The folder category adjusts the image of rows that are not the station's own.
    const TPlaylistRow r = MakePlaylistRow({"#EXTINF:5,x", "E:\\Drops\\d.mp3"}, "", "Kalvora",
                                           [](const QString &Folder, int &Image) {
                                               // The EXTINF text "x" lacks the station name, so
                                               // ImgJingle can only come from this callback, which
                                               // changes the image through its reference.
                                               if (Folder.contains("Drops"))
                                                   Image = ImgJingle;
                                           });
    EXPECT_EQ(r.Image, ImgJingle);
}

TEST(PlaylistFormat, EntriesWithoutExtInfAreSavedWithEmptyLines) {
    const auto entries = ParsePlaylistText("E:\\a.mp3\r\nE:\\b.mp3\r\n");
    QList<TPlaylistRow> rows;
    for (const auto &e : entries)
        rows << MakePlaylistRow(e, "", "Kalvora");
    // An entry without EXTINF still takes two lines, the first one empty. Reading skips a single
    // blank line, so the pairs stay aligned.
    EXPECT_EQ(BuildPlaylistFile(rows), Utf8Bom("#EXTM3U\r\n\r\nE:\\a.mp3\r\n\r\nE:\\b.mp3\r\n"));
}

// A saved playlist reads back with the entries it was saved from, and saving
// that again gives the same file.
TEST(PlaylistFormat, SaveAndReadAgainGiveTheSameEntriesTable) {
    struct Case {
        const char *Text;
        QStringList Lines; // the entries of the first read
    };
    // Lines come back without their surrounding blanks, so "\t#x.mp3" is expected as "#x.mp3".
    const Case cases[] = {
        {"#EXTM3U\r\n  #EXTINF:1,a\r\n", {"#EXTINF:1,a"}},                     // blanks before "#": an entry
        {"#EXTM3U\r\n\t#x.mp3\r\nE:\\b.mp3\r\n", {"#x.mp3", "E:\\b.mp3"}},
        {"#EXTM3U\r\n#EXTINF:2,b\r\n #E:\\c.mp3\r\n", {"#E:\\c.mp3"}},           // paired, then kept
        {" #a\r\n  #b\r\n#EXTINF:3,c\r\n  #c\r\n", {"#a", "#b", "#c"}},
        {"#EXTM3U\r\n   x.mp3  \r\n", {"x.mp3"}},
    };
    for (const auto &c : cases) {
        const auto first = ParsePlaylistText(QString::fromUtf8(c.Text));
        QStringList lines;
        QList<TPlaylistRow> rows;
        for (const auto &e : first) {
            lines << e.Line;
            rows << MakePlaylistRow(e, "", "Kalvora");
        }
        EXPECT_EQ(lines, c.Lines) << c.Text;
        const QByteArray saved = BuildPlaylistFile(rows);
        const auto second = ParsePlaylistFile(saved);
        // An entry such as "#x.mp3" is the risk here: written at the very start of a line it would
        // read back as a directive and vanish, leaving fewer entries than before.
        ASSERT_EQ(second.size(), first.size()) << c.Text;
        QList<TPlaylistRow> rows2;
        for (int i = 0; i < first.size(); ++i) {
            EXPECT_EQ(second[i].Line, first[i].Line) << c.Text;
            EXPECT_EQ(second[i].ExtInf, first[i].ExtInf) << c.Text;
            rows2 << MakePlaylistRow(second[i], "", "Kalvora");
        }
        // The comparison is with the first saved file, not with c.Text, because the first read has
        // already dropped blanks and unpaired lines.
        EXPECT_EQ(BuildPlaylistFile(rows2), saved) << c.Text;
    }
}
