/*
 * Fetches a file's length, cue points and tags with one joined query, and holds the arithmetic and
 * text rules applied to such values. DBTrackLookup leaves unset cue points at -1, which NetLength
 * treats as not set, and MakeExtInf in turn accepts NetLength's -1. Only the lookup touches the
 * database; the other functions work on their arguments alone.
 */
#include "trackdb.h"

#include "core/entrykinds.h"
#include "core/log.h"
#include "dbconnection.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cmath>

namespace {
const QString Unit = QStringLiteral("TrackDur");

// NULL becomes Default, so a stored cue point of 0 stays distinct from one that was not set.
int IntOr(const QVariant &V, int Default) { return V.isNull() ? Default : V.toInt(); }
} // namespace

bool DBTrackLookup(TDBConnection *Connection, const QString &ADrivePath, TDBTrack &Track) {
    Track = TDBTrack();
    if (!Connection || ADrivePath.trimmed().isEmpty() || !DBEnsureConnected(*Connection))
        return false;

    // The left join keeps a track that has no tag row: Found is then true with length 0 and empty
    // texts. The values are read by position below, so the order of the fields here must match the
    // q.value indexes.
    const QString t = TblTagInfo, k = TblTracks;
    const TSQLText sql =
        SqlSelect + SQLFieldRef(QStringLiteral("length"), t, QString(), sjComma) +
        SQLFieldRef(QStringLiteral("modified_len"), t, QString(), sjComma) +
        SQLFieldRef(QStringLiteral("artist"), t, QString(), sjComma) +
        SQLFieldRef(QStringLiteral("title"), t, QString(), sjComma) +
        SQLFieldRef(QStringLiteral("genre"), t, QString(), sjComma) +
        SQLFieldRef(QStringLiteral("cuein"), k, QString(), sjComma) +
        SQLFieldRef(QStringLiteral("cueout"), k, QString(), sjComma) + SQLFieldRef(QStringLiteral("mixpoint"), k) +
        SqlFrom + SQLTable(k) + QStringLiteral(" left join ") + SQLTable(t) + QStringLiteral(" on ") +
        SQLFieldRef(QStringLiteral("track_id"), t, QString(), sjEq) + SQLFieldRef(QStringLiteral("track_id"), k) +
        SqlWhere + SQLCondition(QStringLiteral("fn"), ADrivePath, ftString, soEq, k) + SqlLimit + QStringLiteral("1");

    QSqlQuery q;
    QString error;
    if (!DBExec(*Connection, sql, q, &error)) {
        WriteLog(false, Unit, QStringLiteral("DBTrackLookup"), error, ADrivePath);
        return false;
    }
    // A file without a row is an ordinary result and is not logged; only a failed fetch is.
    if (!q.next()) {
        if (q.lastError().isValid())
            WriteLog(false, Unit, QStringLiteral("DBTrackLookup"), q.lastError().text(), ADrivePath);
        return false;
    }
    Track.Found = true;
    Track.LengthMs = IntOr(q.value(0), 0);
    Track.ModLen = q.value(1).isNull() ? 0.0 : q.value(1).toDouble();
    Track.Artist = q.value(2).toString();
    Track.Title = q.value(3).toString();
    Track.Genre = q.value(4).toString();
    Track.CueIn = IntOr(q.value(5), -1);
    Track.CueOut = IntOr(q.value(6), -1);
    Track.MixPoint = IntOr(q.value(7), -1);
    return true;
}

int NetLength(int LengthMs, int CueIn, int CueOut, int MixPoint) {
    if (LengthMs <= 0)
        return -1;
    // With length 200000, cue-out 190000, mix point 15000 and cue-in 2000, end goes from 190000 to
    // 185000, and 183000 is returned. The earlier of the two end marks wins.
    int end = (CueOut > 0 && CueOut < LengthMs) ? CueOut : LengthMs;
    if (MixPoint > 0 && LengthMs - MixPoint > 0 && LengthMs - MixPoint < end)
        end = LengthMs - MixPoint;
    if (CueIn > 0)
        end -= CueIn;
    return end > 0 ? end : -1;
}

bool FileTimeMatches(double FileTime, double StoredTime, int &ShiftHours) {
    ShiftHours = 0;
    if (FileTime <= 0 || StoredTime <= 0)
        return false;
    // A file time 3601 s after the stored one misses at shift 0, but leaves 1 s at shift 1, so
    // ShiftHours becomes 1.
    for (const int shift : {0, 1, -1}) {
        // Compared in seconds so that exactly 2 s is not lost to rounding of day fractions.
        const double diffSec = (FileTime - StoredTime) * 86400.0 - shift * 3600.0;
        if (std::fabs(diffSec) <= 2.0 + 1e-6) {
            ShiftHours = shift;
            return true;
        }
    }
    return false;
}

void MakeExtInf(const TDBTrack &Track, int NetMs, const QString &ADrivePath, const QString &StationID,
                QString &Line, int &ImageIndex) {
    const QString genre = Track.Genre.trimmed().toLower();
    QString text;
    if (!Track.Artist.trimmed().isEmpty())
        text = QString(Track.Artist).remove(QChar(127)) + QStringLiteral(" - ") + Track.Title;
    else
        text = Track.Title;
    // Must come before the fallback text below, which tests ImageIndex; a jingle image passed in
    // by the caller counts there too.
    if (genre.contains(QLatin1String("jingle")) || genre.contains(QLatin1String("drop")) ||
        genre.contains(QLatin1String("promo")) || genre.contains(QLatin1String("voice")))
        ImageIndex = ImgJingle;
    if (text.trimmed().isEmpty()) {
        const QString file = WinExtractFileName(ADrivePath);
        const QString name = file.left(file.size() - WinExtractFileExt(file).size());
        // A name that already holds " -" is taken as it is; otherwise a dash is added, so "Song"
        // becomes "Song -", or the station's ID goes in front for jingles.
        if (name.contains(QLatin1String(" -")))
            text = name;
        else if (ImageIndex == ImgJingle)
            text = StationID + QStringLiteral(" - ") + name;
        else
            text = name + QStringLiteral(" -");
    }
    // NetMs is ignored for drops.
    if (genre.contains(QLatin1String("drop"))) {
        Line = QStringLiteral("#EXTINF:0,") + text;
        return;
    }
    // Whole seconds, half away from zero; an unknown length (-1) is 0, never "-0".
    const long long secs = std::llround(NetMs / 1000.0);
    Line = QStringLiteral("#EXTINF:") + QString::number(secs == 0 ? 0 : secs) + QLatin1Char(',') + text;
}
