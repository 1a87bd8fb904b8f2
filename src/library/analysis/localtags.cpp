/*
 * Collects the tags of a local file as rows for the editor. ReadAudioTags supplies the common ones
 * and ReadBpm opens the file a second time through TagLib for the tempo; values that are blank
 * after trimming produce no row.
 */
#include "localtags.h"

#include "core/texts/texts.h"
#include "platform/audio/audiotags.h"

#include <QFile>
#include <taglib/fileref.h>
#include <taglib/tpropertymap.h>

namespace {
// The tempo tag (ID3 TBPM, the Vorbis comment BPM, MP4 tmpo): the one tag
// the shared reader does not give.
QString ReadBpm(const QString &FileName)
{
    const QByteArray Name = QFile::encodeName(FileName);
    // The false skips reading the audio properties, which are not needed for a tag.
    TagLib::FileRef F(Name.constData(), false);
    if (F.isNull() || !F.file())
        return {};
    const TagLib::PropertyMap P = F.file()->properties();
    const auto It = P.find("BPM");
    if (It == P.end() || It->second.isEmpty())
        return {};
    // A tag can hold several values; the first one counts.
    return QString::fromStdWString(It->second.front().toWString()).trimmed();
}
} // namespace

QList<TLocalTagRow> LocalTagRows(const QString &LocalFile)
{
    QList<TLocalTagRow> Rows;
    if (LocalFile.isEmpty())
        return Rows;
    const TAudioTags T = ReadAudioTags(LocalFile);
    auto Add = [&](const char *Name, const QString &Value, int Table, bool ReadOnly) {
        const QString V = Value.trimmed();
        if (!V.isEmpty())
            Rows.append({QString::fromLatin1(Name), V, Table, ReadOnly});
    };
    if (T.Read) {
        Add("artist", T.Artist, 1, false);
        Add("title", T.Title, 1, false);
        Add("album", T.Album, 1, false);
        // A year of 0 or below becomes an empty text, which Add drops.
        Add("year", T.Year > 0 ? QString::number(T.Year) : QString(), 1, false);
        Add("genre", T.Genre, 1, false);
        Add("comment", T.Comment, 1, false);
    }
    // Outside the test of T.Read, so a tempo can be listed even when the other tags could not be
    // read.
    Add("bpm", ReadBpm(LocalFile), 0, true);
    return Rows;
}

QString LocalTagsStatusText(int RowsSet)
{
    return RowsSet > 0 ? Tr(QStringLiteral("Tags-Fetch-OK")) : Tr(QStringLiteral("Tags-Fetch-None"));
}
