#include "platform/audio/audiotags.h"

#include <QFile>
#include <taglib/fileref.h>
#include <taglib/tag.h>
#include <taglib/tstring.h>

namespace {
QString Text(const TagLib::String &S) { return QString::fromStdWString(S.toWString()); }
} // namespace

TAudioTags ReadAudioTags(const QString &FileName)
{
    TAudioTags T;
    const QByteArray Name = QFile::encodeName(FileName);
    // Audio properties are not read here: the length comes from the decoder,
    // which counts exact frames.
    TagLib::FileRef F(Name.constData(), false);
    if (F.isNull() || !F.tag())
        return T;
    const TagLib::Tag *Tag = F.tag();
    T.Read = true;
    T.Artist = Text(Tag->artist());
    T.Title = Text(Tag->title());
    T.Album = Text(Tag->album());
    T.Genre = Text(Tag->genre());
    T.Comment = Text(Tag->comment());
    T.Year = Tag->year();
    return T;
}
