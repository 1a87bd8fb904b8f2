#pragma once
// Kinds of playlist lines and files, their icons and spoken names, and the
// percent-encoding used in playout requests. Paths here are the playout
// system's Windows paths: "\" and ":" end a name, "/" does not.

#include <QString>

enum TEntryKind {
    ekSong, ekList, ekFolder, ekCommand, ekStream, ekLineIn, ekSayTime, ekComment, ekHourMarker, ekTTS, ekTeaser,
    ekContainer
};

// Image indexes of the main window's image list.
enum : int {
    ImgSlot1 = 1, ImgSlot2 = 2, ImgSlot3 = 3,
    ImgPresetRoot = 9, ImgPlaylist = 10, ImgPresetRootOpen = 23,
    ImgSongInvalid = 50, ImgPlaying = 51, ImgSong = 52,
    ImgRelayCommand = 73, ImgCommand = 74, ImgFolderOpen = 77, ImgFolder = 78,
    ImgJingle = 80, ImgFile = 85, ImgPlayed = 86,
    ImgCuePrev = 93, ImgCueNext = 101,
    ImgTextFile = 107, ImgSayTime = 108, ImgTTS = 109, ImgLineIn = 110, ImgStream = 111, ImgComment = 112,
    ImgTeaser = 113, ImgContainer = 114, ImgHourMarker = 115,
};

inline const QString AudioExts = QStringLiteral(".mp3,.ogg,.wav,.flac,.aac,.m4a,.opus,.wma,.webm,.snd");
inline const QString PlaylistExts = QStringLiteral(".m3u8,.m3u,.pls,.asx");

// Extension of a Windows path ("" when none): from the last "." to the end,
// provided no "\" or ":" follows it.
QString WinExtractFileExt(const QString &FileName);
// The name part of a Windows path (after the last "\", "/" or ":").
QString WinExtractFileName(const QString &FileName);
// The folder part including its final delimiter.
QString WinExtractFilePath(const QString &FileName);
// The playout system's own split of an entry: the name after the last "\" or
// ":" (a "/" belongs to the name), and the folder part before it.
QString DriveNamePart(const QString &FileName);
QString DriveFolderPart(const QString &FileName);

bool ExtInList(const QString &FileName, const QString &List);
bool IsAudioFile(const QString &FileName);
bool IsPlaylistFile(const QString &FileName);
bool IsTextFileExt(const QString &FileName);
int FileImageIndex(const QString &FileName);
QString StripEntryNumber(const QString &Line);
TEntryKind EntryKind(const QString &Line);
int EntryImageIndex(TEntryKind Kind);
bool IsFileEntry(TEntryKind Kind);
bool IsEntryImage(int Index);
// The spoken-name key of an on-air row: its first sub-item followed by its caption.
QString EntryKindKey(const QString &FirstSubItem, const QString &Caption);
QString EntryKindKeyOf(TEntryKind Kind);
QString URLEncodeUTF8(const QString &Text);
