// The "#EXTINF" line of a local file from its own tags: files made with
// ffmpeg at test time with their metadata, in three formats.
#include "../audio/audiofixtures.h"
#include "core/entrykinds.h"
#include "mainwindow/audio/rules/trackinfo.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
class TrackInfo : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveTool(QStringLiteral("ffmpeg")))
            GTEST_FAIL() << "ffmpeg is missing (tools/install-deps installs it)";
    }
    // A sine of Seconds with the given tags; empty values are left out.
    QString Make(const QString &Name, double Seconds, const QString &Artist, const QString &Title,
                 const QString &Genre) {
        const QString path = Dir.filePath(Name);
        QStringList args{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                         QStringLiteral("lavfi"), QStringLiteral("-i"),
                         QStringLiteral("sine=frequency=440:sample_rate=44100:duration=%1").arg(Seconds)};
        if (path.endsWith(QLatin1String(".ogg")))
            args << QStringLiteral("-c:a") << QStringLiteral("libvorbis");
        const std::pair<const char *, QString> tags[] = {{"artist", Artist}, {"title", Title}, {"genre", Genre}};
        for (const auto &t : tags)
            if (!t.second.isEmpty())
                args << QStringLiteral("-metadata") << QLatin1String(t.first) + QLatin1Char('=') + t.second;
        args << path;
        QString out;
        EXPECT_TRUE(RunTool(QStringLiteral("ffmpeg"), args, &out)) << out.toStdString();
        return path;
    }
    QTemporaryDir Dir;
};
} // namespace

TEST_F(TrackInfo, TaggedFilesGiveLengthAndTitle) {
    struct Case {
        const char *File;
        double Seconds;
        const char *Artist, *Title, *Genre;
        const char *Line;
        int Img;
    } cases[] = {
        // Lengths are rounded to the nearest second.
        {"song.mp3", 2.6, "Anna", "Morgen", "Pop", "#EXTINF:3,Anna - Morgen", ImgSong},
        {"song.flac", 2.4, "Anna", "Abend", "Rock", "#EXTINF:2,Anna - Abend", ImgSong},
        {"song.ogg", 3.5, "Bert", "Nacht", "", "#EXTINF:4,Bert - Nacht", ImgSong},
        // The artist loses its DEL characters; a title alone stands alone.
        {"del.mp3", 1.2, "Ca\x7fro", "Eins", "", "#EXTINF:1,Caro - Eins", ImgSong},
        {"onlytitle.flac", 1.2, "", "Nur Titel", "", "#EXTINF:1,Nur Titel", ImgSong},
        // Jingle-like genres, in any case, mark the row; drops have no length.
        {"drop.ogg", 2.6, "Station", "Drop 1", "DROP", "#EXTINF:0,Station - Drop 1", ImgJingle},
        {"jingle.mp3", 2.6, "Station", "Kennung", "Jingle", "#EXTINF:3,Station - Kennung", ImgJingle},
        {"promo.flac", 1.6, "Station", "Promo", "Sender-Promo", "#EXTINF:2,Station - Promo", ImgJingle},
        {"voice.mp3", 1.6, "Mod", "Ansage", "voice track", "#EXTINF:2,Mod - Ansage", ImgJingle},
    };
    for (const Case &c : cases) {
        const QString f = Make(QLatin1String(c.File), c.Seconds, QString::fromUtf8(c.Artist), QString::fromUtf8(c.Title),
                               QString::fromUtf8(c.Genre));
        QString line;
        int img = ImgSong;
        EXPECT_TRUE(TrackInfoFromFile(f, line, img, QString(), QStringLiteral("Kalvora"))) << c.File;
        EXPECT_EQ(line, QString::fromUtf8(c.Line)) << c.File;
        EXPECT_EQ(img, c.Img) << c.File;
    }
}

TEST_F(TrackInfo, FilesWithoutTitleTakeTheirName) {
    const QString plain = Make(QStringLiteral("notags.mp3"), 2.4, {}, {}, {});
    const QString jingle = Make(QStringLiteral("notags.flac"), 2.4, {}, {}, QStringLiteral("Jingle"));
    struct Case {
        QString File, Original, Line;
        int Img;
    } cases[] = {
        // A temporary copy of a server file: named after the server file,
        // with an artist part always.
        {jingle, QStringLiteral("E:\\Jingles\\Intro.mp3"), QStringLiteral("#EXTINF:2,Radio Test - Intro"), ImgJingle},
        {plain, QStringLiteral("E:\\Musik\\Song.mp3"), QStringLiteral("#EXTINF:2,Song -"), ImgSong},
        {plain, QStringLiteral("E:\\Musik\\Band - Lied.MP3"), QStringLiteral("#EXTINF:2,Band - Lied"), ImgSong},
        // Only the trailing extension goes.
        {plain, QStringLiteral("E:\\Musik\\Best.mp3 Mix.mp3"), QStringLiteral("#EXTINF:2,Best.mp3 Mix -"), ImgSong},
        {plain, QStringLiteral("E:\\Musik\\a.mp3.mp3"), QStringLiteral("#EXTINF:2,a.mp3 -"), ImgSong},
        // The file itself (dropped): its own name, nothing added.
        {plain, QString(), QStringLiteral("#EXTINF:2,notags"), ImgSong},
    };
    for (const Case &c : cases) {
        QString line;
        int img = ImgSong;
        EXPECT_TRUE(TrackInfoFromFile(c.File, line, img, c.Original, QStringLiteral("Radio Test"))) << c.Original.toStdString();
        EXPECT_EQ(line, c.Line) << c.Original.toStdString();
        EXPECT_EQ(img, c.Img) << c.Original.toStdString();
    }
    // A local name with a second extension inside keeps it.
    const QString twice = Dir.filePath(QStringLiteral("a.mp3.flac"));
    ASSERT_TRUE(QFile::copy(jingle, twice));
    QString line;
    int img = ImgSong;
    EXPECT_TRUE(TrackInfoFromFile(twice, line, img, QString(), QStringLiteral("Radio Test")));
    EXPECT_EQ(line, QStringLiteral("#EXTINF:2,a.mp3"));
}

TEST_F(TrackInfo, FilesThatAreNoAudioFailWithTheBareLine) {
    const QString text = Dir.filePath(QStringLiteral("liste.mp3"));
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#EXTM3U\r\nnot audio at all\r\n");
    f.close();
    for (const QString &file : {text, Dir.filePath(QStringLiteral("missing.mp3"))}) {
        QString line = QStringLiteral("old");
        int img = ImgSong;
        EXPECT_FALSE(TrackInfoFromFile(file, line, img, QStringLiteral("E:\\x.mp3"), QStringLiteral("K")));
        EXPECT_EQ(line, QStringLiteral("#EXTINF:0,"));
        EXPECT_EQ(img, ImgSong);
    }
}
