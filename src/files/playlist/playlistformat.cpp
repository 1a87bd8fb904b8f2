/*
 * Turns the bytes of a playlist file into entries, entries into editor rows, and rows back into
 * bytes. Reading decodes the whole text first and then pairs each path or command with the
 * "#EXTINF" line above it. MakePlaylistRow splits a file entry into folder and caption, which
 * SavedPath joins again when the file is built. The functions keep no state between calls.
 */
#include "playlistformat.h"

#include "core/entrykinds.h"

#include <QStringDecoder>

QString FromWindows1252(const QByteArray &Data) {
    // 0x80..0x9F differ from Latin-1; 0 marks the five bytes Windows leaves undefined.
    static const char16_t high[32] = {
        0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    QString out;
    out.reserve(Data.size());
    for (const char ch : Data) {
        const auto b = static_cast<unsigned char>(ch);
        // Only this range needs the table: 0x80 becomes U+20AC, the undefined 0x81 becomes U+FFFD,
        // and 0xE9 outside it keeps its value.
        if (b >= 0x80 && b <= 0x9F)
            out += QChar(high[b - 0x80] ? high[b - 0x80] : char16_t(0xFFFD));
        else
            out += QChar(char16_t(b));
    }
    return out;
}

QString DecodePlaylistText(const QByteArray &Data) {
    if (Data.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(Data.mid(3));
    // The mark is cut off before decoding, as the decoder is already told the byte order.
    if (Data.startsWith("\xFF\xFE")) {
        QStringDecoder d(QStringDecoder::Utf16LE);
        return d.decode(Data.mid(2));
    }
    if (Data.startsWith("\xFE\xFF")) {
        QStringDecoder d(QStringDecoder::Utf16BE);
        return d.decode(Data.mid(2));
    }
    return FromWindows1252(Data);
}

QList<TPlaylistEntry> ParsePlaylistText(const QString &Text) {
    QStringList lines = Text.split(QLatin1Char('\n'));
    for (QString &l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    auto isExtInf = [](const QString &L) { return L.startsWith(QLatin1String("#EXTINF")); };
    QList<TPlaylistEntry> r;
    for (int i = 0; i < lines.size(); ++i) {
        const QString &line = lines[i];
        // The "#" test looks at the untrimmed line, so " #1.mp3" is an entry and "#1.mp3" a
        // comment.
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        TPlaylistEntry e;
        e.Line = line.trimmed();
        if (i > 0) {
            // For "#EXTINF:5", blank, "a.mp3" the second case looks two lines up; with two blank
            // lines the entry gets no text.
            if (isExtInf(lines[i - 1]))
                e.ExtInf = lines[i - 1];
            else if (i > 1 && lines[i - 1].trimmed().isEmpty() && isExtInf(lines[i - 2]))
                e.ExtInf = lines[i - 2];
        }
        r.append(e);
    }
    return r;
}

QList<TPlaylistEntry> ParsePlaylistFile(const QByteArray &Data) { return ParsePlaylistText(DecodePlaylistText(Data)); }

QByteArray BuildPlaylistFile(const QList<TPlaylistRow> &Rows) {
    QString text = QStringLiteral("#EXTM3U\r\n");
    for (const auto &row : Rows) {
        // A row without the text still writes its empty line, which reads back as blank and leaves
        // the entry without one.
        text += row.ExtInf + QStringLiteral("\r\n");
        // An entry read from " #..." is "#..." once trimmed; written like that it
        // would read back as a comment, so it keeps a blank in front.
        const QString path = row.SavedPath();
        if (path.startsWith(QLatin1Char('#')))
            text += QLatin1Char(' ');
        text += path + QStringLiteral("\r\n");
    }
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

TPlaylistRow MakePlaylistRow(const TPlaylistEntry &Entry, const QString &RelayRoot, const QString &StationID,
                             const std::function<void(const QString &, int &)> &Category) {
    TPlaylistRow row;
    row.ExtInf = Entry.ExtInf;
    const TEntryKind kind = EntryKind(Entry.Line);
    row.Image = EntryImageIndex(kind);
    if (IsFileEntry(kind)) {
        row.Caption = DriveNamePart(Entry.Line);
        row.Folder = DriveFolderPart(Entry.Line);
    } else {
        // Folder stays empty here, so SavedPath gives the command back whole.
        row.Caption = Entry.Line;
        if (kind == ekCommand && Entry.Line.startsWith(QLatin1String("relaystart"), Qt::CaseInsensitive) &&
            (RelayRoot.isEmpty() || !Entry.Line.contains(RelayRoot, Qt::CaseInsensitive)))
            row.Image = ImgRelayCommand;
    }
    // The station's own mark goes before the category: when it matches, Category is not called and
    // cannot change the image.
    if (!StationID.isEmpty() && row.ExtInf.contains(StationID, Qt::CaseInsensitive))
        row.Image = ImgJingle;
    else if (Category)
        Category(row.Folder, row.Image);
    return row;
}
