/*
 * Sorts playlist lines and file names into kinds by their text alone, without looking at the disk,
 * and turns a kind into an icon index or a spoken-name key. A line goes through StripEntryNumber
 * and WinExtractFileExt into EntryKind, and the kind then feeds EntryImageIndex, IsFileEntry or
 * EntryKindKeyOf. Extensions carry their dot and are lower-cased before they are compared. The
 * path splitters differ in one point: the WinExtractFileName pair also splits at "/", the Drive
 * pair and the extension search do not.
 */
#include "entrykinds.h"

#include <QRegularExpression>
#include <QStringMatcher>

// Scans back from the end, so "a.tar.gz" gives ".gz" and a lone final dot gives ".". The scan
// stops at "\" or ":", so the dot of a folder name never counts: "C:\v1.2\song" gives "".
QString WinExtractFileExt(const QString &FileName) {
    for (int i = FileName.size() - 1; i >= 0; --i) {
        const QChar c = FileName[i];
        if (c == QLatin1Char('.'))
            return FileName.mid(i);
        if (c == QLatin1Char('\\') || c == QLatin1Char(':'))
            break;
    }
    return QString();
}

QString WinExtractFileName(const QString &FileName) {
    for (int i = FileName.size() - 1; i >= 0; --i) {
        const QChar c = FileName[i];
        if (c == QLatin1Char('\\') || c == QLatin1Char('/') || c == QLatin1Char(':'))
            return FileName.mid(i + 1);
    }
    return FileName;
}

// Takes whatever the name part leaves over, so path plus name always gives the input again.
// Without a delimiter the result is empty.
QString WinExtractFilePath(const QString &FileName) {
    return FileName.left(FileName.size() - WinExtractFileName(FileName).size());
}

namespace {
// lastIndexOf gives -1 for a missing delimiter, so a text with neither starts at 0 and is all
// name. In "C:\a/b" the last "\" is at 2, so the name starts at 3 and is "a/b".
int DriveNameStart(const QString &FileName) {
    return int(qMax(FileName.lastIndexOf(QLatin1Char('\\')), FileName.lastIndexOf(QLatin1Char(':')))) + 1;
}
} // namespace

QString DriveNamePart(const QString &FileName) { return FileName.mid(DriveNameStart(FileName)); }

QString DriveFolderPart(const QString &FileName) { return FileName.left(DriveNameStart(FileName)); }

bool ExtInList(const QString &FileName, const QString &List) {
    const QString ext = WinExtractFileExt(FileName).toLower();
    // Without this test the search would be for ",,", which an empty list contains once it is
    // wrapped in commas.
    if (ext.isEmpty())
        return false;
    // Commas around both sides let only whole items match; otherwise ".m3" would be found inside
    // ".m3u".
    return (QLatin1Char(',') + List.toLower() + QLatin1Char(',')).contains(QLatin1Char(',') + ext + QLatin1Char(','));
}

bool IsAudioFile(const QString &FileName) { return ExtInList(FileName, AudioExts); }
bool IsPlaylistFile(const QString &FileName) { return ExtInList(FileName, PlaylistExts); }

bool IsTextFileExt(const QString &FileName) {
    const QString ext = WinExtractFileExt(FileName).toLower();
    return ext == QLatin1String(".txt") || ext == QLatin1String(".csv") || ext == QLatin1String(".cue") ||
           ext == QLatin1String(".tag");
}

// A name that no test claims, also one without an extension, gets ImgFile.
int FileImageIndex(const QString &FileName) {
    if (IsAudioFile(FileName))
        return ImgSong;
    const QString ext = WinExtractFileExt(FileName).toLower();
    if (ext == QLatin1String(".m3u") || ext == QLatin1String(".m3u8"))
        return ImgPlaylist;
    if (ext == QLatin1String(".command"))
        return ImgCommand;
    if (IsTextFileExt(FileName))
        return ImgTextFile;
    return ImgFile;
}

// Takes a trailing " #number" off: in "song.mp3 #12" the "#" is at 9 with a space before it and
// "12" is a number, which leaves "song.mp3". Trailing spaces are gone from the result even when
// there is no number.
QString StripEntryNumber(const QString &Line) {
    QString s = Line;
    while (!s.isEmpty() && s.back() == QLatin1Char(' '))
        s.chop(1);
    const int hash = s.lastIndexOf(QLatin1Char('#'));
    // Covers a missing "#" (-1) and one at the very start (0), where reading the character before
    // it would leave the string. "Track#5" keeps its number because no space comes before the "#".
    if (hash <= 0 || s[hash - 1] != QLatin1Char(' '))
        return s;
    static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]+$"));
    // The whole rest must be a number, so "Take #1.mp3" stays as it is.
    if (!number.match(s.mid(hash + 1)).hasMatch())
        return s;
    QString r = s.left(hash);
    while (!r.isEmpty() && r.back() == QLatin1Char(' '))
        r.chop(1);
    return r;
}

TEntryKind EntryKind(const QString &Line) {
    const QString t = Line.trimmed();
    // An empty line has no extension either and would otherwise end as ekFolder.
    if (t.isEmpty())
        return ekSong;
    // The number has to go first, or "x.command #3" would have the extension ".command #3" and
    // match nothing.
    const QString ext = WinExtractFileExt(StripEntryNumber(t)).toLower();
    if (ext == QLatin1String(".command"))
        return ekCommand;
    if (ext == QLatin1String(".comment"))
        return ekComment;
    if (ext == QLatin1String(".hourmarker"))
        return ekHourMarker;
    if (ext == QLatin1String(".in"))
        return ekLineIn;
    if (t.startsWith(QLatin1String("tts="), Qt::CaseInsensitive))
        return ekTTS;
    if (t.startsWith(QLatin1String("teaser="), Qt::CaseInsensitive))
        return ekTeaser;
    if (t.startsWith(QLatin1String("container="), Qt::CaseInsensitive))
        return ekContainer;
    // Matchers made once: a list of thousands of entries is sorted into kinds
    // on every refresh, and a plain search is slow for every entry.
    static const QStringMatcher sayTime(QStringLiteral("saytime"), Qt::CaseInsensitive);
    static const QStringMatcher scheme(QStringLiteral("://"));
    // Searched anywhere in the line and before "://", so a line holding both is ekSayTime.
    if (sayTime.indexIn(t) >= 0)
        return ekSayTime;
    if (scheme.indexIn(t) >= 0)
        return ekStream;
    if (ext == QLatin1String(".m3u") || ext == QLatin1String(".m3u8") || ext == QLatin1String(".pls") ||
        ext == QLatin1String(".asx"))
        return ekList;
    if (ext.isEmpty())
        return ekFolder;
    return ekSong;
}

// There is no default case, so a compiler can warn when a new kind is left out. The return after
// the switch serves values outside the enum.
int EntryImageIndex(TEntryKind Kind) {
    switch (Kind) {
    case ekSong: return ImgSong;
    case ekList: return ImgPlaylist;
    case ekFolder: return ImgFolder;
    case ekCommand: return ImgCommand;
    case ekStream: return ImgStream;
    case ekLineIn: return ImgLineIn;
    case ekSayTime: return ImgSayTime;
    case ekComment: return ImgComment;
    case ekHourMarker: return ImgHourMarker;
    case ekTTS: return ImgTTS;
    case ekTeaser: return ImgTeaser;
    case ekContainer: return ImgContainer;
    }
    return ImgSong;
}

bool IsFileEntry(TEntryKind Kind) {
    return Kind == ekSong || Kind == ekList || Kind == ekFolder || Kind == ekLineIn || Kind == ekSayTime;
}

// Not the exact counterpart of EntryImageIndex: ImgJingle and ImgRelayCommand count although no
// kind maps to them, and ImgFolder does not.
bool IsEntryImage(int Index) {
    switch (Index) {
    case ImgSong: case ImgJingle: case ImgCommand: case ImgPlaylist: case ImgRelayCommand: case ImgStream:
    case ImgLineIn: case ImgSayTime: case ImgComment: case ImgHourMarker: case ImgTTS: case ImgTeaser:
    case ImgContainer:
        return true;
    default:
        return false;
    }
}

QString EntryKindKeyOf(TEntryKind Kind) {
    // Indexed by the enum value without a range check, so the order and length must follow
    // TEntryKind. ekStream is 4 and gives "FEnt-OAL-Strm".
    static const char *const names[] = {"Song", "List", "Fold", "Comm", "Strm", "LinI",
                                        "STim", "Cmnt", "HrMk", "TTSp", "Teas", "Ctnr"};
    return QStringLiteral("FEnt-OAL-") + QLatin1String(names[Kind]);
}

// The two texts are joined without a separator, so a prefix such as "tts=" is recognised when it
// stands in the first sub-item.
QString EntryKindKey(const QString &FirstSubItem, const QString &Caption) {
    return EntryKindKeyOf(EntryKind(FirstSubItem + Caption));
}

// Escapes "/", ":" and "&" as well, so it suits a single value and not a whole URL. "ü" is C3 BC
// in UTF-8 and becomes "%C3%BC".
QString URLEncodeUTF8(const QString &Text) {
    if (Text.isEmpty())
        return QString();
    const QByteArray utf8 = Text.toUtf8();
    QString out;
    // Three characters for each byte is the most that can come out, so the string does not grow
    // again.
    out.reserve(utf8.size() * 3);
    static const char hex[] = "0123456789ABCDEF";
    for (const char ch : utf8) {
        // Plain char may be signed; a byte from 80 up would then be negative and index outside the
        // hex table.
        const auto b = static_cast<unsigned char>(ch);
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' || b == '.' ||
            b == '_' || b == '~') {
            out += QLatin1Char(char(b));
        } else {
            out += QLatin1Char('%');
            out += QLatin1Char(hex[b >> 4]);
            out += QLatin1Char(hex[b & 15]);
        }
    }
    return out;
}
