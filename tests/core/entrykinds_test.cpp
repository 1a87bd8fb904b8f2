/*
 * Checks how the text of an entry line becomes a kind, and how that kind leads to an image and a
 * spoken key. EntryKind works from the text, and EntryImageIndex sees only the resulting kind, so
 * a wrong kind also gives a wrong image. FileImageIndex starts from a file name instead and may
 * choose differently for the same name. The remaining tests cover number stripping, URL encoding
 * and path splitting; the tests share no state and can run in any order.
 */
#include "core/entrykinds.h"

#include <gtest/gtest.h>

TEST(EntryKinds, LineToKindAndImageTable) {
    struct Case {
        const char *Line;
        TEntryKind Kind;
        int Image;
    };
    // Several rows pin which rule wins: "tts=ends with.command" begins like a TTS line, yet its
    // extension makes it a command. Blank lines count as songs, not as folders without an
    // extension.
    const Case cases[] = {
        {"", ekSong, ImgSong},
        {"   ", ekSong, ImgSong},
        {"E:\\Music\\Rock", ekFolder, ImgFolder},
        {"E:\\Music\\SONG.MP3 #3", ekSong, ImgSong},
        {"E:\\Music\\song.mp3 #12a", ekSong, ImgSong},
        {"E:\\Music\\v1.0\\Rock", ekFolder, ImgFolder},          // "\" ends the extension search
        {"C:file", ekFolder, ImgFolder},                          // so does ":"
        {"http://stream.example/list.m3u", ekStream, ImgStream}, // "://" before the list rule
        {"http://stream.example/live.in", ekLineIn, ImgLineIn},  // extension rules come first
        {"TTS=Guten Morgen", ekTTS, ImgTTS},
        {"tts=ends with.command", ekCommand, ImgCommand},
        {"teaser=E:\\x.mp3", ekTeaser, ImgTeaser},
        {"CONTAINER=abc", ekContainer, ImgContainer},
        {"E:\\Jingles\\SayTime-de.mp3", ekSayTime, ImgSayTime},
        {"E:\\Lists\\morning.m3u8", ekList, ImgPlaylist},
        {"E:\\Lists\\morning.PLS", ekList, ImgPlaylist},
        {"stop.command", ekCommand, ImgCommand},
        {"note.comment", ekComment, ImgComment},
        {"hour.hourmarker", ekHourMarker, ImgHourMarker},
        {"mic1.in", ekLineIn, ImgLineIn},
        {"E:/Music/a.b/track.flac", ekSong, ImgSong},             // "/" does not end the search
    };
    for (const auto &c : cases) {
        EXPECT_EQ(EntryKind(QString::fromUtf8(c.Line)), c.Kind) << c.Line;
        EXPECT_EQ(EntryImageIndex(EntryKind(QString::fromUtf8(c.Line))), c.Image) << c.Line;
    }
}

TEST(EntryKinds, StripEntryNumber) {
    EXPECT_EQ(StripEntryNumber("a.mp3 #12"), "a.mp3");
    EXPECT_EQ(StripEntryNumber("a.mp3 #-4  "), "a.mp3");
    EXPECT_EQ(StripEntryNumber("a.mp3#12"), "a.mp3#12");
    // The number must reach the end of the text: the "a" after 12 makes "#12a" part of the name,
    // so nothing is cut.
    EXPECT_EQ(StripEntryNumber("a.mp3 #12a"), "a.mp3 #12a");
    EXPECT_EQ(StripEntryNumber("#12"), "#12");
    EXPECT_EQ(StripEntryNumber("a.mp3   "), "a.mp3");
}

TEST(EntryKinds, FileKindsAndImages) {
    EXPECT_TRUE(IsAudioFile("x.OPUS"));
    EXPECT_FALSE(IsAudioFile("x.mp4"));
    // The empty item between the two commas must not match a name whose extension is empty too.
    EXPECT_FALSE(ExtInList("noext", ".mp3,,.wav"));
    EXPECT_TRUE(IsPlaylistFile("a.asx"));
    EXPECT_TRUE(IsTextFileExt("a.CUE"));
    // A .pls file gets the plain file image here, although the same name as an entry is a list.
    EXPECT_EQ(FileImageIndex("a.pls"), ImgFile);
    EXPECT_EQ(EntryKind("a.pls"), ekList);
    EXPECT_EQ(FileImageIndex("a.M3U8"), ImgPlaylist);
    EXPECT_EQ(FileImageIndex("a.command"), ImgCommand);
    EXPECT_EQ(FileImageIndex("a.tag"), ImgTextFile);
    EXPECT_EQ(FileImageIndex("a.flac"), ImgSong);
    EXPECT_TRUE(IsFileEntry(ekSayTime));
    EXPECT_FALSE(IsFileEntry(ekStream));
    EXPECT_TRUE(IsEntryImage(ImgJingle));
    EXPECT_FALSE(IsEntryImage(ImgPlayed));
}

TEST(EntryKinds, SpokenKeys) {
    EXPECT_EQ(EntryKindKey("E:\\Music\\", "a.mp3"), "FEnt-OAL-Song");
    EXPECT_EQ(EntryKindKey("", "http://x/y"), "FEnt-OAL-Strm");
    EXPECT_EQ(EntryKindKeyOf(ekContainer), "FEnt-OAL-Ctnr");
}

TEST(EntryKinds, UrlEncodeUtf8) {
    // "Ä" is two bytes in UTF-8, so it becomes two escapes, and a blank becomes %20, not "+".
    EXPECT_EQ(URLEncodeUTF8(QString::fromUtf8("Ä b")), "%C3%84%20b");
    EXPECT_EQ(URLEncodeUTF8(""), "");
    EXPECT_EQ(URLEncodeUTF8("a-._~Z9"), "a-._~Z9");
    EXPECT_EQ(URLEncodeUTF8("&#+%*"), "%26%23%2B%25%2A");
}

TEST(EntryKinds, WindowsPathParts) {
    EXPECT_EQ(WinExtractFileName("E:\\Music\\a.mp3"), "a.mp3");
    EXPECT_EQ(WinExtractFilePath("E:\\Music\\a.mp3"), "E:\\Music\\");
    EXPECT_EQ(WinExtractFileExt("E:\\v1.0\\file"), "");
    // The entry split keeps a "/" in the name.
    EXPECT_EQ(DriveNamePart("E:\\a/b.mp3"), "a/b.mp3");
    // Only the last "\" or ":" ends the folder, so "E:\" and "a/b.mp3" joined give the whole entry
    // back.
    EXPECT_EQ(DriveFolderPart("E:\\a/b.mp3"), "E:\\");
    EXPECT_EQ(DriveNamePart("C:x.mp3"), "x.mp3");
    EXPECT_EQ(DriveFolderPart("plain.mp3"), "");
}
