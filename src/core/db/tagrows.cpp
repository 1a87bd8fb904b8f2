/*
 * Reads the tags of one track, found by its path, as rows for a grid. A first query on tracks2
 * gives the track's id and a few columns, and a second on taginfo uses that id. False means no
 * path, no connection or a failed statement; an unknown track gives true with TrackId -1 and no
 * rows.
 */
#include "tagrows.h"

#include "core/log.h"
#include "dbconnection.h"
#include "sqltext.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {
const QString Unit = QStringLiteral("TagRows");

// Numbers reach the grid in the C locale's form, whatever the workstation's.
QString Text(const QVariant &V) {
    if (V.isNull())
        return QString();
    switch (V.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        // 17 significant digits let a double be read back unchanged, so 0.1 appears as
        // "0.10000000000000001".
        return QString::number(V.toDouble(), 'g', 17);
    default:
        return V.toString();
    }
}
} // namespace

bool DBReadTagRows(TDBConnection &Connection, const QString &ADrivePath, QList<TTagRow> &Rows, int &TrackId) {
    // Reset before any exit, so no earlier track's data survives. If the second query fails,
    // TrackId is already set while Rows is still empty.
    Rows.clear();
    TrackId = -1;
    if (ADrivePath.trimmed().isEmpty() || !DBEnsureConnected(Connection))
        return false;
    QString error;
    QSqlQuery q;
    const TSQLText tracks = SqlSelect + QStringLiteral("*") + SqlFrom + SQLTable(TblTracks) + SqlWhere +
                            SQLCondition(QStringLiteral("fn"), ADrivePath, ftString, soEq, TblTracks) + SqlLimit +
                            QStringLiteral("1");
    if (!DBExec(Connection, tracks, q, &error)) {
        WriteLog(false, Unit, QStringLiteral("DBReadTagRows"), error, ADrivePath);
        return false;
    }
    if (!q.next())
        return true;
    // Held back so that these rows can follow those of taginfo.
    QList<TTagRow> numeric;
    const QSqlRecord r = q.record();
    for (int i = 0; i < r.count(); ++i) {
        const QString f = r.fieldName(i);
        if (f == QLatin1String("track_id"))
            TrackId = q.value(i).toInt();
        else if (f == QLatin1String("bpm") || f == QLatin1String("rating") || f == QLatin1String("gender") ||
                 f == QLatin1String("language"))
            numeric.append({f, Text(q.value(i)), 0, f == QLatin1String("bpm")});
    }
    // Releases the first result before the next statement runs on the same connection.
    q.finish();
    if (TrackId < 0)
        return true;
    const TSQLText tags = SqlSelect + QStringLiteral("*") + SqlFrom + SQLTable(TblTagInfo) + SqlWhere +
                          SQLCondition(QStringLiteral("track_id"), QString::number(TrackId), ftInteger, soEq);
    QSqlQuery t;
    if (!DBExec(Connection, tags, t, &error)) {
        WriteLog(false, Unit, QStringLiteral("DBReadTagRows"), error, ADrivePath);
        return false;
    }
    // This order is the order of the rows, whatever the column order in the table.
    static const char *const kTagNames[] = {"title",   "artist",       "album",        "year",
                                            "comment", "genre",        "replaygain_t", "replaygain_a",
                                            "bpm",     "modified_tag"};
    // A track without a taginfo row still gets its rows from tracks2.
    if (t.next()) {
        const QSqlRecord tr = t.record();
        for (const char *n : kTagNames) {
            const QString name = QLatin1String(n);
            // Looked up by name because of the "*"; a column the table lacks is left out.
            const int i = tr.indexOf(name);
            if (i < 0)
                continue;
            // True for bpm, replaygain_t, replaygain_a and modified_tag.
            const bool ro = name == QLatin1String("bpm") || name.startsWith(QLatin1String("replaygain_")) ||
                            name.startsWith(QLatin1String("modified_"));
            Rows.append({name, Text(t.value(i)), 1, ro});
        }
    }
    // "bpm" can appear twice, from taginfo with 1 as the third value and from tracks2 with 0.
    Rows += numeric;
    return true;
}
