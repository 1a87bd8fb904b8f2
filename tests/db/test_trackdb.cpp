// Track lookups on the test server, the net-length rule, the analysis time
// check and the "#EXTINF" line.
#include "core/db/trackdb.h"
#include "core/entrykinds.h"
#include "dbtestutil.h"

namespace {

// Mix is measured back from the end of the track, while In and Out count from its start. In the
// first row the end is 240000 - 8000 = 232000, and taking off the cue-in of 1500 leaves 230500.
// Cue points of 0 or -1 change nothing, and -1 as the result stands for no usable length.
TEST(TrackDb, NetLength) {
    struct Case {
        int Len, In, Out, Mix, Net;
    } cases[] = {
        {240000, 1500, -1, 8000, 230500},   // mix point sets the end, then the cue-in is taken off
        {240000, 1500, 300000, -1, 238500}, // cue-out beyond the length is ignored
        {240000, -1, 200000, 50000, 190000}, // the earlier of cue-out and mix point wins
        {240000, -1, 150000, 50000, 150000},
        {240000, 0, 0, 0, 240000},
        {240000, -1, -1, 240000, 240000},   // mix point at the start: ignored
        {0, -1, -1, -1, -1},
        {-5, -1, -1, -1, -1},
        {240000, 250000, -1, -1, -1},       // cue-in beyond the end
        {240000, 240000, -1, -1, -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NetLength(c.Len, c.In, c.Out, c.Mix), c.Net) << c.Len << " " << c.In << " " << c.Out << " " << c.Mix;
}

// Times are in days, so one second is 1/86400. A difference of up to two seconds matches, and so
// does one of exactly an hour either way, which is reported in Shift as 1 or -1. At 3603 seconds
// the file is three seconds off the full hour, so it fails just as three seconds alone do.
TEST(TrackDb, FileTimeMatches) {
    const double base = 45650.5; // some day at noon
    const double sec = 1.0 / 86400.0;
    struct Case {
        double File, Stored;
        bool Match;
        int Shift;
    } cases[] = {
        {base, base, true, 0},
        {base + 2 * sec, base, true, 0},
        {base - 2 * sec, base, true, 0},
        {base + 3 * sec, base, false, 0},
        {base + 3600 * sec, base, true, 1},
        {base - 3600 * sec, base, true, -1},
        {base + 3603 * sec, base, false, 0},
        {0, base, false, 0},
        {base, -1, false, 0},
    };
    for (const Case &c : cases) {
        // 99 is a value that no row expects, so a call that returned without setting shift would
        // fail here, also on the rows that do not match.
        int shift = 99;
        // On a failure the message gives the difference in seconds, as the rows themselves are
        // written.
        EXPECT_EQ(FileTimeMatches(c.File, c.Stored, shift), c.Match) << (c.File - c.Stored) * 86400;
        EXPECT_EQ(shift, c.Shift) << (c.File - c.Stored) * 86400;
    }
}

TEST(TrackDb, MakeExtInf) {
    // Only the fields that shape the line are filled in. The length stays at its default because
    // MakeExtInf gets the net length as an argument of its own.
    auto track = [](const QString &Artist, const QString &Title, const QString &Genre) {
        TDBTrack t;
        t.Found = true;
        t.Artist = Artist;
        t.Title = Title;
        t.Genre = Genre;
        return t;
    };
    // With no artist and title the file name without its extension is used. A name that already
    // holds " - " stays as it is; otherwise a jingle gets the station name in front and other
    // entries get " -" behind. Genres are compared without regard to case or outer blanks. A
    // "Drop" genre writes 0 seconds even when the length is known, so 240000 ms gives "#EXTINF:0".
    struct Case {
        TDBTrack Track;
        int NetMs;
        QString Path;
        int ImageIn;
        QString Line;
        int ImageOut;
    } cases[] = {
        {track("Queen", "Bohemian Rhapsody", "Rock"), 354000, "D:\\Music\\q.mp3", ImgSong,
         "#EXTINF:354,Queen - Bohemian Rhapsody", ImgSong},
        {track(QString("Qu") + QChar(127) + "een", "Title", ""), 1000, "D:\\q.mp3", ImgSong, "#EXTINF:1,Queen - Title",
         ImgSong},
        {track("  ", "Only Title", ""), 215499, "D:\\x.mp3", ImgSong, "#EXTINF:215,Only Title", ImgSong},
        {track("", "Only Title", ""), 215500, "D:\\x.mp3", ImgSong, "#EXTINF:216,Only Title", ImgSong},
        {track("", "", "Jingle"), 5000, "D:\\Jingles\\Station ID.mp3", ImgSong, "#EXTINF:5,Kalvora - Station ID",
         ImgJingle},
        {track("", "", " JINGLE "), 5000, "D:\\Jingles\\Top - Hour.mp3", ImgSong, "#EXTINF:5,Top - Hour", ImgJingle},
        {track("", "", "Pop"), 180000, "D:\\Music\\Some Song.flac", ImgSong, "#EXTINF:180,Some Song -", ImgSong},
        {track("", "", ""), 180000, "D:\\Music\\Artist - Song.mp3", ImgSong, "#EXTINF:180,Artist - Song", ImgSong},
        {track("A", "B", "Drop"), 240000, "D:\\d.mp3", ImgSong, "#EXTINF:0,A - B", ImgJingle},
        {track("A", "B", "dROP in"), -1, "D:\\d.mp3", ImgSong, "#EXTINF:0,A - B", ImgJingle},
        {track("A", "B", "Jingle"), 7400, "D:\\j.mp3", ImgSong, "#EXTINF:7,A - B", ImgJingle},
        {track("A", "B", "Promo"), 30000, "D:\\p.mp3", ImgSong, "#EXTINF:30,A - B", ImgJingle},
        {track("A", "B", "Voicetrack"), 30000, "D:\\v.mp3", ImgSong, "#EXTINF:30,A - B", ImgJingle},
        {track("A", "B", ""), -1, "D:\\u.mp3", ImgSong, "#EXTINF:0,A - B", ImgSong}, // unknown length: never "-0"
        {track("", "", ""), -1, "D:\\Song.mp3", ImgPlaylist, "#EXTINF:0,Song -", ImgPlaylist},
        {track("", "", ""), 1000, "D:\\Ad.mp3", ImgJingle, "#EXTINF:1,Kalvora - Ad", ImgJingle}, // caller's jingle image
    };
    for (const Case &c : cases) {
        QString line;
        // The image goes in and comes out through the same variable, so it is set anew for each
        // row. A genre such as "Promo" turns ImgSong into ImgJingle; without one the caller's
        // value stays.
        int image = c.ImageIn;
        MakeExtInf(c.Track, c.NetMs, c.Path, QStringLiteral("Kalvora"), line, image);
        EXPECT_EQ(line, c.Line) << c.Path.toStdString() << " " << c.Track.Genre.toStdString();
        EXPECT_EQ(image, c.ImageOut) << c.Path.toStdString() << " " << c.Track.Genre.toStdString();
    }
}

class TrackLookup : public ::testing::Test {
protected:
    void SetUp() override {
        KV_REQUIRE_RIG("KV_MYSQL_HOST");
        // A failed assertion here ends SetUp, and the test body is then not run, so no test works
        // on a closed connection.
        ASSERT_TRUE(RigConnect(Conn));
        RigTempTables(Conn);
        // Backslashes are escaped twice, for C++ and for SQL: four in the source are one in the
        // stored path. The doubled quote in track 4 is stored as a single one.
        RigExec(Conn, QStringLiteral(
            "INSERT INTO tracks2 (track_id, fn, cuein, cueout, mixpoint) VALUES "
            "(1, 'D:\\\\Music\\\\Full.mp3', 1500, 200000, 8000),"
            "(2, 'D:\\\\Music\\\\NoTags.mp3', NULL, NULL, NULL),"
            "(3, 'D:\\\\Music\\\\NullTags.mp3', NULL, NULL, NULL),"
            "(4, 'D:\\\\Jingles\\\\O''Neil\\\\Band 100%.mp3', 0, NULL, 500)"));
        // Track 2 is left out on purpose. It has no tag row, whereas track 3 has one full of
        // NULLs, and the lookup must find both.
        RigExec(Conn, QStringLiteral(
            "INSERT INTO taginfo (track_id, length, modified_len, artist, title, genre) VALUES "
            "(1, 240000, 45650.25, 'Queen', 'Bohemian Rhapsody', 'Rock'),"
            "(3, NULL, NULL, NULL, NULL, NULL),"
            "(4, 5000, 45000.5, '', 'Station', 'Jingle')"));
    }
    // Declared before Conn, so it is destroyed after it, and the folder outlives the connection.
    TProgramDir Dir;
    TDBConnection Conn;
};

TEST_F(TrackLookup, ReadsRowsWithNullColumns) {
    TDBTrack t;
    ASSERT_TRUE(DBTrackLookup(&Conn, QStringLiteral("D:\\Music\\Full.mp3"), t));
    EXPECT_TRUE(t.Found);
    EXPECT_EQ(t.LengthMs, 240000);
    EXPECT_EQ(t.CueIn, 1500);
    EXPECT_EQ(t.CueOut, 200000);
    EXPECT_EQ(t.MixPoint, 8000);
    EXPECT_DOUBLE_EQ(t.ModLen, 45650.25);
    EXPECT_EQ(t.Artist, QStringLiteral("Queen"));
    EXPECT_EQ(t.Title, QStringLiteral("Bohemian Rhapsody"));
    EXPECT_EQ(t.Genre, QStringLiteral("Rock"));
    // The mix point would end the track at 232000, but the cue-out at 200000 comes first; less the
    // cue-in of 1500 that is 198500.
    EXPECT_EQ(NetLength(t.LengthMs, t.CueIn, t.CueOut, t.MixPoint), 198500);

    // No tag row at all, and a tag row of NULLs: the defaults.
    for (const char *path : {"D:\\Music\\NoTags.mp3", "D:\\Music\\NullTags.mp3"}) {
        // The same t is used again and still holds the values of the track before, so the checks
        // below also prove that a lookup clears what it does not find.
        ASSERT_TRUE(DBTrackLookup(&Conn, QString::fromUtf8(path), t)) << path;
        EXPECT_TRUE(t.Found);
        EXPECT_EQ(t.LengthMs, 0);
        EXPECT_EQ(t.CueIn, -1);
        EXPECT_EQ(t.CueOut, -1);
        EXPECT_EQ(t.MixPoint, -1);
        EXPECT_EQ(t.ModLen, 0.0);
        EXPECT_TRUE(t.Artist.isEmpty() && t.Title.isEmpty() && t.Genre.isEmpty());
        QString line;
        int image = ImgSong;
        // A length of 0 makes NetLength return -1, which must come out as 0 seconds in the line.
        MakeExtInf(t, NetLength(t.LengthMs, t.CueIn, t.CueOut, t.MixPoint), QString::fromUtf8(path),
                   QStringLiteral("Kalvora"), line, image);
        // chopped(4) takes off ".mp3", so the first path gives "#EXTINF:0,NoTags -".
        EXPECT_EQ(line, QStringLiteral("#EXTINF:0,") + WinExtractFileName(QString::fromUtf8(path)).chopped(4) +
                            QStringLiteral(" -"));
    }

    // The path is matched exactly, quotes, backslashes and "%" included.
    ASSERT_TRUE(DBTrackLookup(&Conn, QStringLiteral("D:\\Jingles\\O'Neil\\Band 100%.mp3"), t));
    EXPECT_EQ(t.Genre, QStringLiteral("Jingle"));
    EXPECT_EQ(t.CueIn, 0);
    QString line;
    int image = ImgSong;
    // The mix point of 500 leaves 4500 of 5000 ms. As the title is set, neither the path "x" nor
    // the station name "K" may show up in the line, even though the artist is empty.
    MakeExtInf(t, NetLength(t.LengthMs, t.CueIn, t.CueOut, t.MixPoint), QStringLiteral("x"), QStringLiteral("K"),
               line, image);
    EXPECT_EQ(line, QStringLiteral("#EXTINF:5,Station")); // 4500 ms rounds half away from zero
    EXPECT_EQ(image, ImgJingle);
    EXPECT_EQ(Dir.ReadText(QStringLiteral("Kalvora.log")).count(QStringLiteral("[ERROR]")), 0);
}

TEST_F(TrackLookup, NoRowOrNoConnectionGivesFalse) {
    TDBTrack t;
    // Old values are put in first, to show that a failed lookup resets the record and does not
    // just return false.
    t.Found = true;
    t.Artist = QStringLiteral("stale");
    EXPECT_FALSE(DBTrackLookup(&Conn, QStringLiteral("D:\\Music\\Missing.mp3"), t));
    EXPECT_FALSE(t.Found);
    EXPECT_TRUE(t.Artist.isEmpty());
    EXPECT_EQ(t.CueIn, -1);
    EXPECT_FALSE(DBTrackLookup(&Conn, QStringLiteral("D:\\Music\\%.mp3"), t));     // no wildcards
    EXPECT_FALSE(DBTrackLookup(&Conn, QStringLiteral("  "), t));
    EXPECT_FALSE(DBTrackLookup(nullptr, QStringLiteral("D:\\Music\\Full.mp3"), t));
    TDBConnection never;
    EXPECT_FALSE(DBTrackLookup(&never, QStringLiteral("D:\\Music\\Full.mp3"), t));
    // A missing track, a blank path and an absent connection are ordinary results and must not be
    // logged as errors.
    EXPECT_EQ(Dir.ReadText(QStringLiteral("Kalvora.log")).count(QStringLiteral("[ERROR]")), 0);
}

TEST_F(TrackLookup, DatabaseErrorIsLogged) {
    // A tag table without the genre column makes the statement fail.
    RigExec(Conn, QStringLiteral("ALTER TABLE taginfo DROP COLUMN genre"));
    TDBTrack t;
    // The return value is the same as for an unknown track; only the log tells the two apart.
    EXPECT_FALSE(DBTrackLookup(&Conn, QStringLiteral("D:\\Music\\Full.mp3"), t));
    const QString log = Dir.ReadText(QStringLiteral("Kalvora.log"));
    EXPECT_EQ(log.count(QStringLiteral("[ERROR] TrackDur.DBTrackLookup: ")), 1);
    // The literal stands for two backslashes at each separator, so the log holds the path in its
    // escaped form, not as it was passed in.
    EXPECT_TRUE(log.contains(QStringLiteral("| D:\\\\Music\\\\Full.mp3"))) << log.toStdString();
}

} // namespace
