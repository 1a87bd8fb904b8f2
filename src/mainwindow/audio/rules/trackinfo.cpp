#include "trackinfo.h"

#include "core/entrykinds.h"
#include "core/threadwatch.h"
#include "platform/audio/audiodecoder.h"

#include <QFileInfo>
#include <cmath>

namespace {
// The name without its extension; only the trailing one goes ("a.mp3.mp3"
// keeps "a.mp3", "Best.mp3 Mix.mp3" keeps "Best.mp3 Mix").
QString WithoutExt(const QString &Name)
{
    const QString ext = WinExtractFileExt(Name);
    return ext.isEmpty() ? Name : Name.left(Name.size() - ext.size());
}

bool JingleLike(const QString &Genre)
{
    for (const char *w : {"jingle", "drop", "promo", "voice"})
        if (Genre.contains(QLatin1String(w)))
            return true;
    return false;
}
} // namespace

QString ExtInfFromTags(const TAudioTags &Tags, double Seconds, int &ImgIdx, const QString &LocalFile,
                       const QString &OriginalName, const QString &StationID)
{
    const QString genre = Tags.Genre.trimmed().toLower();
    QString title;
    if (!Tags.Artist.trimmed().isEmpty()) {
        QString artist = Tags.Artist;
        artist.remove(QChar(127));
        title = artist + QStringLiteral(" - ") + Tags.Title;
    } else {
        title = Tags.Title;
    }
    if (JingleLike(genre))
        ImgIdx = ImgJingle;
    if (title.trimmed().isEmpty()) {
        if (!OriginalName.isEmpty()) {
            title = WithoutExt(WinExtractFileName(OriginalName));
            // Every display title has an artist part.
            if (!title.contains(QLatin1String(" -")))
                title = ImgIdx == ImgJingle ? StationID + QStringLiteral(" - ") + title : title + QStringLiteral(" -");
        } else {
            title = WithoutExt(QFileInfo(LocalFile).fileName());
        }
    }
    if (genre.contains(QLatin1String("drop")))
        return QStringLiteral("#EXTINF:0,") + title; // drops are listed without a length
    const long long secs = Seconds > 0 ? std::llround(Seconds) : 0;
    return QStringLiteral("#EXTINF:") + QString::number(secs) + QLatin1Char(',') + title;
}

bool TrackInfoFromFile(const QString &LocalFile, QString &ExtInf, int &ImgIdx, const QString &OriginalName,
                       const QString &StationID)
{
    // A length without a header that states it means counting every frame of
    // the file, from a network mount as well: never on the window's thread.
    TBlockingCall mark("TrackInfoFromFile");
    double seconds = 0;
    {
        TAudioDecoder dec;
        if (!dec.Open(LocalFile)) {
            ExtInf = QStringLiteral("#EXTINF:0,");
            return false;
        }
        const TAudioFileInfo &info = dec.Info();
        if (info.Frames > 0 && info.Rate > 0)
            seconds = double(info.Frames) / info.Rate;
    }
    ExtInf = ExtInfFromTags(ReadAudioTags(LocalFile), seconds, ImgIdx, LocalFile, OriginalName, StationID);
    return true;
}
