/*
 * Finds tracks with empty tag columns, reads the missing values from a local copy of the file and
 * builds the SQL that stores them. The count and the scan share one selection, so they apply the
 * same condition. For each scanned row the database path is mapped to a local one, the file's tags
 * fill an entry for the empty columns, and the entry becomes an update statement. The order given
 * by TagFillColumns ties these steps together: the scan's result columns, the entry's values and
 * the update follow it by position.
 */
#include "tagfill.h"

#include "platform/audio/audiotags.h"

#include <QDate>
#include <QFileInfo>

namespace {
const QString FldTrackId = QStringLiteral("track_id");
const QString FldFn = QStringLiteral("fn");
const QString FldStamp = QStringLiteral("modified_tag");

// Ends in WHERE, so a condition has to follow directly. The inner join leaves out tracks that have
// no row in the tag table.
TSQLText FromJoin() {
    return SqlFrom + SQLTable(TblTracks) + SqlInnerJoin + SQLTable(TblTagInfo) + SqlOn +
           SQLFieldRef(FldTrackId, TblTracks) + SqlEq + SQLFieldRef(FldTrackId, TblTagInfo) + SqlWhere;
}
} // namespace

bool TTagFillEntry::IsEmpty() const {
    return NewTitle.isEmpty() && NewArtist.isEmpty() && NewAlbum.isEmpty() && NewGenre.isEmpty() && NewYear.isEmpty();
}

QString MapToLocalPath(const QString &Fn, const QString &LocalPrefix) {
    if (Fn.size() < 3)
        return LocalPrefix;
    // Drops drive letter, colon and backslash: "E:\Rock\a.mp3" with the prefix "/mnt/" becomes
    // "/mnt/Rock/a.mp3".
    QString rest = Fn.mid(3);
    rest.replace(QLatin1Char('\\'), QLatin1Char('/'));
    for (const QChar c : rest)
        if (c.unicode() < 32 || c.unicode() == 127)
            return QString();
    // Runs after the backslashes were turned, so a ".." between backslashes is found too. Only a
    // whole segment counts: a file named "a..b.mp3" passes.
    for (const QString &part : rest.split(QLatin1Char('/')))
        if (part == QLatin1String(".."))
            return QString();
    return LocalPrefix + rest;
}

QString TagFillProposal(const QString &Stored) {
    const QString s = Stored.trimmed();
    // A drive root such as "E:\" (what older settings hold) names nothing here.
    return s.startsWith(QLatin1Char('/')) ? s : QString();
}

QString TagFillPrefix(const QString &Answer) {
    QString p = Answer.trimmed();
    // MapToLocalPath joins prefix and rest without a separator, so "/mnt/music" has to become
    // "/mnt/music/" here.
    if (!p.isEmpty() && !p.endsWith(QLatin1Char('/')))
        p += QLatin1Char('/');
    return p;
}

QStringList TagFillColumns() {
    return {QStringLiteral("title"), QStringLiteral("artist"), QStringLiteral("album"), QStringLiteral("genre"),
            QStringLiteral("year")};
}

// Complete takes tracks whose five columns are all empty, granular those with at least one empty.
// The brackets hold the OR chain together as one condition.
TSQLText TagFillSelection(TTagFillMode Mode) {
    TSQLText r;
    const QStringList cols = TagFillColumns();
    for (int i = 0; i < cols.size(); ++i) {
        if (i > 0)
            r += TSQLText(Mode == tfmComplete ? SqlAnd : SqlOr);
        r += SQLCondition(cols[i], QString(), ftString, soNullOrEmpty, TblTagInfo);
    }
    return Mode == tfmComplete ? r : "(" + r + ")";
}

TSQLText TagFillScanStatement(TTagFillMode Mode) {
    // RunTagFill reads this result by position: 0 is the track id, 1 the path, 2 to 6 the tag
    // columns. A change of order here has to be made there as well.
    QString cols = SQLFieldRef(FldTrackId, TblTracks, QString(), sjComma) + SQLFieldRef(FldFn, TblTracks);
    for (const QString &c : TagFillColumns())
        cols += SqlComma + SQLFieldRef(c, TblTagInfo);
    return SqlSelect + cols + FromJoin() + TagFillSelection(Mode);
}

TSQLText TagFillCountStatement(TTagFillMode Mode) {
    return SqlSelect + QStringLiteral("COUNT(*)") + FromJoin() + TagFillSelection(Mode);
}

TSQLText TagFillUpdateStatement(const TTagFillEntry &Entry, double Stamp) {
    // Must stand in the order of TagFillColumns, since the loop pairs both by index.
    const QString values[] = {Entry.NewTitle, Entry.NewArtist, Entry.NewAlbum, Entry.NewGenre, Entry.NewYear};
    const QStringList cols = TagFillColumns();
    // The question before the writes may stand long: a column that got a
    // value meanwhile (the cue editor, another workstation) keeps it, and a
    // row with none of its columns still empty is not touched at all.
    TSQLText set, stillEmpty;
    for (int i = 0; i < cols.size(); ++i) {
        if (values[i].isEmpty())
            continue;
        const TSQLText empty = SQLCondition(cols[i], QString(), ftString, soNullOrEmpty, TblTagInfo);
        if (!set.IsEmpty()) {
            set += TSQLText(SqlComma);
            stillEmpty += TSQLText(SqlOr);
        }
        // The emptiness test is made again by the server at the moment of writing. If artist and
        // year are to be filled and artist got a value meanwhile, the IF keeps that artist while
        // year is still written.
        set += SQLFieldRef(cols[i]) + SqlEq + "IF(" + empty + SqlComma + SQLValue(values[i], ftString) + SqlComma +
               SQLFieldRef(cols[i], TblTagInfo) + ")";
        stillEmpty += empty;
    }
    if (set.IsEmpty())
        return TSQLText();
    TSQLText stamp(SqlPlaceholder);
    stamp.Values.append(Stamp);
    TSQLText id(SqlPlaceholder);
    id.Values.append(Entry.TrackId);
    // The stamp is set only together with a tag value: the bracketed condition lets the row
    // through only while one of the columns to be filled is still empty.
    return SqlUpdate + SQLTable(TblTagInfo) + SqlSet + set + SqlComma + SQLFieldRef(FldStamp) + SqlEq + stamp +
           SqlWhere + SQLFieldRef(FldTrackId, TblTagInfo) + SqlEq + id + SqlAnd + "(" + stillEmpty + ")";
}

double TagFillStamp(const QDateTime &Now) {
    const QDateTime t = Now.toLocalTime();
    // 1 January 1900 at 18:00 gives 2 days and 64800000 ms, which makes 2.75.
    const qint64 days = QDate(1899, 12, 30).daysTo(t.date());
    return double(days) + double(t.time().msecsSinceStartOfDay()) / 86400000.0;
}

TTagFillRead TagFillFromFile(const QString &LocalFile, const QStringList &Current, TTagFillEntry &Entry) {
    // An empty path is what MapToLocalPath returns for a refused one, so such a track counts as
    // not found, as does a file whose tags cannot be read.
    if (LocalFile.isEmpty() || !QFileInfo(LocalFile).isFile())
        return TTagFillRead::NotFound;
    const TAudioTags t = ReadAudioTags(LocalFile);
    if (!t.Read)
        return TTagFillRead::NotFound;
    // A year of 0 becomes an empty text, so it is not offered as a value.
    const QString file[] = {t.Title, t.Artist, t.Album, t.Genre, t.Year ? QString::number(t.Year) : QString()};
    QString *target[] = {&Entry.NewTitle, &Entry.NewArtist, &Entry.NewAlbum, &Entry.NewGenre, &Entry.NewYear};
    for (int i = 0; i < 5; ++i) {
        // A column that holds a value is never overwritten.
        if (i < Current.size() && !Current[i].isEmpty())
            continue;
        *target[i] = file[i].trimmed();
    }
    // Tested after trimming, so a file whose tags hold only blanks gives Nothing. Skipped columns
    // keep what Entry held before, which is why the caller passes a fresh one.
    return Entry.IsEmpty() ? TTagFillRead::Nothing : TTagFillRead::Entry;
}
