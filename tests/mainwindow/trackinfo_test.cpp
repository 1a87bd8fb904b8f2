// The "#EXTINF" line of a local file from its own tags: files made with
// ffmpeg at test time with their metadata, in three formats.
#include "../audio/audiofixtures.h"
#include "core/entrykinds.h"
#include "mainwindow/audio/rules/audiopart.h"
#include "mainwindow/audio/rules/trackinfo.h"

#include <QFileInfo>
#include <functional>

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

// ---- from a part of the file (head and tail) ------------------------------

namespace {
// Reads a local file in pieces as a file session would, counting the bytes.
struct TPartReader {
    QString File;
    qint64 Bytes = 0;
    bool operator()(qint64 Offset, qint64 Count, QByteArray &Data) {
        QFile f(File);
        if (!f.open(QIODevice::ReadOnly) || !f.seek(Offset))
            return false;
        Data = f.read(Count);
        Bytes += Data.size();
        return true;
    }
};
} // namespace

// A file the server holds: its line from head and tail equals the line from
// the whole file, while far less than the file was read. A tag with a big
// picture ahead of the audio makes the head grow as far as the tag reaches.
TEST_F(TrackInfo, APartGivesTheLineTheWholeFileGives) {
    const QString pic = Dir.filePath(QStringLiteral("cover.png"));
    QString out;
    ASSERT_TRUE(RunTool(QStringLiteral("ffmpeg"),
                        {"-v", "error", "-y", "-f", "lavfi", "-i", "nullsrc=s=600x600,geq=lum='random(1)*255':cb=128:cr=128",
                         "-frames:v", "1", pic}, &out)) << out.toStdString();
    ASSERT_GT(QFileInfo(pic).size(), 300 * 1024);
    struct Case {
        const char *File;
        QStringList Extra; // after the sine and the tags
        bool Picture;
        const char *Line;
    } cases[] = {
        {"pic.mp3", {"-b:a", "128k", "-id3v2_version", "3"}, true, "#EXTINF:93,Anna - Morgen"},
        {"vbr.mp3", {"-q:a", "4"}, false, "#EXTINF:93,Anna - Morgen"},
        {"pic.flac", {"-disposition:v", "attached_pic"}, true, "#EXTINF:93,Anna - Morgen"},
        {"song.ogg", {"-c:a", "libvorbis", "-q:a", "9"}, false, "#EXTINF:93,Anna - Morgen"},
        // ffmpeg writes no tags TagLib reads into a WAV file: the server file's name.
        {"song.wav", {}, false, "#EXTINF:93,song -"},
    };
    for (const Case &c : cases) {
        const QString file = Dir.filePath(QLatin1String(c.File));
        // Noise, so that even a variable bit rate makes a file far larger than head and tail.
        QStringList args{"-v", "error", "-y", "-f", "lavfi", "-i",
                         "anoisesrc=duration=93.2:sample_rate=44100:amplitude=0.2:color=pink"};
        if (c.Picture)
            args << "-i" << pic << "-map" << "0:a" << "-map" << "1:v" << "-c:v" << "copy";
        args << "-metadata" << "artist=Anna" << "-metadata" << "title=Morgen" << c.Extra << file;
        ASSERT_TRUE(RunTool(QStringLiteral("ffmpeg"), args, &out)) << c.File << out.toStdString();
        const qint64 size = QFileInfo(file).size();
        QString whole;
        int img = ImgSong;
        const QString original = QStringLiteral("E:\\Musik\\") + QLatin1String(c.File);
        ASSERT_TRUE(TrackInfoFromFile(file, whole, img, original, QStringLiteral("K"))) << c.File;
        EXPECT_EQ(whole, QLatin1String(c.Line)) << c.File;

        TPartReader reader{file};
        const QString part = Dir.filePath(QStringLiteral("part-") + QLatin1String(c.File));
        ASSERT_TRUE(WriteAudioPart(std::ref(reader), size, part)) << c.File;
        EXPECT_EQ(QFileInfo(part).size(), size) << c.File;
        // The head covers the picture (and the first frames), nothing more.
        const qint64 limit = AudioHeadBytes + AudioTailBytes + (c.Picture ? QFileInfo(pic).size() + 128 * 1024 : 0);
        EXPECT_LE(reader.Bytes, limit) << c.File;
        EXPECT_LT(reader.Bytes, size / 2) << c.File;
        QString line;
        img = ImgSong;
        ASSERT_TRUE(TrackInfoFromPart(part, line, img, original, QStringLiteral("K"))) << c.File;
        EXPECT_EQ(line, whole) << c.File;
    }
}

// Formats whose length is not in head or tail: the part is refused and the
// caller reads the whole file.
TEST_F(TrackInfo, APartIsRefusedWhereOnlyTheWholeFileTellsTheLength) {
    struct Case {
        const char *File;
        QStringList Extra;
        bool Writes; // the head qualifies, the length does not
    } cases[] = {
        // Without a Xing header only the bit rate would guess the length.
        {"noxing.mp3", {"-q:a", "4", "-write_xing", "0"}, true},
        {"song.m4a", {"-c:a", "aac"}, false},
        {"song.mka", {"-c:a", "libvorbis"}, false},
    };
    for (const Case &c : cases) {
        const QString file = Dir.filePath(QLatin1String(c.File));
        QString out;
        QStringList args{"-v", "error", "-y", "-f", "lavfi", "-i", "anoisesrc=duration=60:sample_rate=44100:amplitude=0.2"};
        args << "-metadata" << "title=Morgen" << c.Extra << file;
        ASSERT_TRUE(RunTool(QStringLiteral("ffmpeg"), args, &out)) << c.File << out.toStdString();
        TPartReader reader{file};
        const QString part = Dir.filePath(QStringLiteral("part-") + QLatin1String(c.File));
        EXPECT_EQ(WriteAudioPart(std::ref(reader), QFileInfo(file).size(), part), c.Writes) << c.File;
        if (!c.Writes)
            continue;
        QString line = QStringLiteral("old");
        int img = ImgSong;
        EXPECT_FALSE(TrackInfoFromPart(part, line, img, QString(), QStringLiteral("K"))) << c.File;
        EXPECT_EQ(line, QStringLiteral("old")) << c.File;
    }
    // A small file is never worth reading in parts.
    TPartReader reader{Dir.filePath(QStringLiteral("noxing.mp3"))};
    EXPECT_FALSE(WriteAudioPart(std::ref(reader), AudioHeadBytes + AudioTailBytes, Dir.filePath("small")));
    EXPECT_EQ(reader.Bytes, 0);
}

// The head's own rules: every ID3v2 tag, FLAC block and Ogg header packet
// counted; starts that are no listed format refused.
TEST(AudioHead, TagsAndHeadersDecideHowFarTheHeadReaches) {
    const auto id3 = [](int Size, bool Footer = false) {
        QByteArray b("ID3\x04\x00", 5);
        b += char(Footer ? 0x10 : 0);
        for (int shift : {21, 14, 7, 0})
            b += char((Size >> shift) & 0x7F);
        return b + QByteArray(Size + (Footer ? 10 : 0), 'x');
    };
    const QByteArray frame("\xFF\xFB\x90\x00", 4);
    const auto block = [](int Type, int Size, bool Last) {
        QByteArray b;
        b += char((Last ? 0x80 : 0) | Type);
        b += char(Size >> 16);
        b += char(Size >> 8);
        b += char(Size);
        return b + QByteArray(Size, 'b');
    };
    const qint64 room = 64 * 1024;
    // ID3v2 tags before the frames, one after the other, a footer counted.
    EXPECT_EQ(AudioHeadNeeded(frame + QByteArray(20, 0)), room);
    EXPECT_EQ(AudioHeadNeeded(id3(1000) + frame + QByteArray(20, 0)), 1010 + room);
    EXPECT_EQ(AudioHeadNeeded(id3(1000, true) + id3(50) + frame + QByteArray(20, 0)), 1020 + 60 + room);
    // A tag larger than what was read asks for more.
    EXPECT_EQ(AudioHeadNeeded(id3(300000).left(4096)), 300010 + 12 + room);
    // FLAC: the blocks up to the last one.
    const QByteArray flac = "fLaC" + block(0, 34, false) + block(6, 500000, false) + block(4, 100, true);
    EXPECT_EQ(AudioHeadNeeded(flac), flac.size() + room);
    EXPECT_GT(AudioHeadNeeded(flac.left(5000)), 500000);
    // WAV: the chunks up to the data chunk.
    QByteArray wav("RIFF\0\0\0\0WAVEfmt \x10\0\0\0", 20);
    wav += QByteArray(16, 1);
    wav += QByteArray("LIST\x05\0\0\0abcde\0data\0\0\0\0", 22);
    EXPECT_EQ(AudioHeadNeeded(wav), 36 + 14 + 8 + room);
    // Ogg Vorbis: three header packets, the comments spanning pages.
    const auto page = [](const QByteArray &Body, QList<int> Laces) {
        QByteArray p("OggS", 4);
        p += QByteArray(22, 0);
        p += char(Laces.size());
        for (int l : Laces)
            p += char(l);
        return p + Body;
    };
    const QByteArray ident = QByteArray("\x01vorbis", 7) + QByteArray(23, 0);
    const QByteArray p1 = page(ident, {30});
    const QByteArray p2 = page(QByteArray(255 * 2, 'c'), {255, 255});          // comments go on
    const QByteArray p3 = page(QByteArray(10 + 40, 'c'), {10, 40});            // comments end, set-up ends
    EXPECT_EQ(AudioHeadNeeded(p1 + p2 + p3), (p1 + p2 + p3).size() + room);
    EXPECT_GT(AudioHeadNeeded(p1 + p2), (p1 + p2).size());
    // Refused: MP4, text, an ID3 size that is not syncsafe.
    EXPECT_EQ(AudioHeadNeeded(QByteArray("\0\0\0\x20" "ftypM4A ", 12) + QByteArray(100, 0)), -1);
    EXPECT_EQ(AudioHeadNeeded(QByteArray("#EXTM3U\r\nE:\\a.mp3\r\n")), -1);
    EXPECT_EQ(AudioHeadNeeded(QByteArray("ID3\x04\x00\x00\x80\x00\x00\x00", 10) + QByteArray(100, 0)), -1);
}
