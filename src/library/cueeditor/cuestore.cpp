/*
 * Loads and saves the cues, level and tag rows of one track, either straight from the database or
 * through the tag interface. CueLoad picks the way, records it in ApiMode and fills the edit;
 * CueSave follows that same choice, so a load has to come first. On the database side TrackId
 * decides between updating a known row and inserting a new one, and the statements of a save share
 * one transaction. The interface side reads the file's blob, changes attributes in it and writes
 * it back. After a failed write the values still count as changed, and what there is to tell comes
 * back as messages.
 */
#include "cuestore.h"

#include "backend/bossadapter.h"
#include "backend/requests/tagblob.h"
#include "core/db/dbconnection.h"
#include "core/db/sqltext.h"
#include "core/log.h"
#include "core/texts/texts.h"
#include "platform/audio/audiotypes.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cmath>
#include <functional>

namespace {
const QString Unit = QStringLiteral("CueEditor");

// Add and New differ only in the flag stored beside the text: false from Add, true from New.
void Add(TCueSays &S, const QString &Text) { S.append({Text, false}); }
void New(TCueSays &S, const QString &Text) { S.append({Text, true}); }

// "`field` = ?" bound to V (a null QVariant writes NULL).
TSQLText Item(const QString &Field, const QVariant &V)
{
    TSQLText r(SQLFieldRef(Field) + SqlEq + SqlPlaceholder);
    r.Values.append(V);
    return r;
}

// Puts a comma between items but none before the first, so the result fits straight after SET. An
// empty list gives an empty text and thus a broken statement; callers either test for that first
// or have added an item of their own.
TSQLText Join(const QList<TSQLText> &Items)
{
    TSQLText r;
    for (int i = 0; i < Items.size(); ++i) {
        if (i > 0)
            r += SqlComma;
        r += Items.at(i);
    }
    return r;
}

TSQLText WhereTrack(int TrackId)
{
    return SqlWhere + SQLCondition(QStringLiteral("track_id"), QString::number(TrackId), ftInteger, soEq);
}

// A cue column's value by the column's type: integer columns as they are,
// text and blob columns when they hold a whole number, anything else unset.
qint64 CueColumnMs(const QVariant &V, QMetaType Type)
{
    if (V.isNull())
        return -1;
    switch (Type.id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return V.toLongLong();
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        bool ok = false;
        // The whole trimmed text has to be a number: " 1500 " gives 1500, while "12.5" or an empty
        // text fails the conversion and leaves the cue unset.
        const qint64 ms = V.toString().trimmed().toLongLong(&ok);
        return ok ? ms : -1;
    }
    default:
        return -1;
    }
}

// Numbers reach the grid in the C locale's form.
QString RowText(const QVariant &V)
{
    if (V.isNull())
        return QString();
    // Fifteen significant digits hide binary rounding noise: 0.30000000000000004 is shown as
    // "0.3".
    if (V.typeId() == QMetaType::Double || V.typeId() == QMetaType::Float)
        return QString::number(V.toDouble(), 'g', 15);
    return V.toString();
}

// The comparison is case-sensitive. LoadDb uses the -1 to tell that a column is no cue and goes on
// to test it for the level and the track rows.
int CueIndex(const TCueEdit &E, const QString &Field)
{
    for (int i = 0; i < E.Cues.size(); ++i)
        if (E.Cues.at(i).Field == Field)
            return i;
    return -1;
}

// Reads the tracks row by file path, then the taginfo row by the id found there. False means a
// statement failed. A track that is simply not in the database returns true with TrackId still -1,
// which CueLoad then handles by making empty rows.
bool LoadDb(TCueEdit &E, const TCueFile &File, TCueBackends &B, TCueSays &Says)
{
    TDBConnection &db = *B.Db;
    QString error;
    QSqlQuery q;
    const TSQLText tracks = SqlSelect + QStringLiteral("*") + SqlFrom + SQLTable(TblTracks) + SqlWhere +
                            SQLCondition(QStringLiteral("fn"), File.DrivePath, ftString, soEq, TblTracks) +
                            SqlLimit + QStringLiteral("1");
    if (!DBExec(db, tracks, q, &error)) {
        WriteLog(false, Unit, QStringLiteral("TagsLoad"), error, QStringLiteral("SQL: ") + SQLRender(tracks));
        return false;
    }
    // The track table's rows wait here until the tag rows are in the grid. That puts them after
    // the tag rows, and it lets their value win where both tables have a column of the same name.
    QList<TTagRow> pending;
    if (!q.next()) {
        Add(Says, Tr(QStringLiteral("Tags-Load-Err-Msg")));
    } else {
        const QSqlRecord r = q.record();
        for (int i = 0; i < r.count(); ++i) {
            const QString f = r.fieldName(i);
            const QVariant v = q.value(i);
            const int cue = CueIndex(E, f);
            if (f == QLatin1String("track_id")) {
                E.TrackId = v.toInt();
            } else if (cue >= 0) {
                E.CueSetFromMs(cue, CueColumnMs(v, r.field(i).metaType()), File.Length, File.Rate);
            } else if (f == QLatin1String("level")) {
                E.Gain = v.isNull() ? 0.0 : v.toDouble();
                // An infinite or NaN level would spread into later arithmetic and comparisons, so
                // it counts as 0 dB, as NULL does.
                if (!std::isfinite(E.Gain))
                    E.Gain = 0;
            } else if (TrackTableRows().contains(f)) {
                pending.append({f, RowText(v), 0, f == QLatin1String("bpm")});
            }
        }
    }
    q.finish();
    bool ok = true;
    if (E.TrackId >= 0) {
        const TSQLText tags = SqlSelect + QStringLiteral("*") + SqlFrom + SQLTable(TblTagInfo) + WhereTrack(E.TrackId);
        QSqlQuery t;
        if (!DBExec(db, tags, t, &error)) {
            WriteLog(false, Unit, QStringLiteral("TagsLoad"), error, QStringLiteral("SQL: ") + SQLRender(tags));
            ok = false;
        } else if (t.next()) {
            const QSqlRecord r = t.record();
            for (int i = 0; i < r.count(); ++i) {
                const QString f = r.fieldName(i);
                // Only known names become rows; the other columns of SELECT * are passed over. The
                // bpm read here is provisional and may be replaced by the pending one below.
                if (TagTableRows().contains(f) || f == QLatin1String("bpm"))
                    E.MakeRow(f, RowText(t.value(i)), 1,
                              f == QLatin1String("bpm") || f.startsWith(QLatin1String("replaygain_")));
            }
        }
    }
    // With bpm "120" in taginfo and "128" in tracks, MakeRow finds the existing row and sets it to
    // "128" with table 0. The grid keeps one bpm row, still read-only.
    for (const TTagRow &p : pending)
        E.MakeRow(p.Name, p.Value, 0, p.ReadOnly);
    return ok;
}

// Collects the names the interface reports as unavailable, for the given values or, with a null
// Vals, before anything was read. They are stored in lower case because FieldLocked lowers the
// name it looks up.
void BuildLocked(TCueEdit &E, ITagControl &T, const QStringList *Vals)
{
    E.Locked.clear();
    QStringList names;
    for (const TpCuePoint &c : E.Cues)
        names << c.Field;
    names << TagTableRows() << TrackTableRows();
    for (const QString &n : names)
        if (T.Unavailable(Vals, n) && !E.Locked.contains(n.toLower()))
            E.Locked << n.toLower();
    E.Locked.sort();
}

bool LoadApi(TCueEdit &E, const TCueFile &File, TCueBackends &B)
{
    ITagControl &T = *B.Tags;
    // Run once before the read so that the locks are set even when the read fails, and again
    // below, when the values themselves can decide what is unavailable.
    BuildLocked(E, T, nullptr);
    QStringList vals;
    if (File.DrivePath.isEmpty() || !T.Read(File.DrivePath, &vals, B.Target))
        return false;
    BuildLocked(E, T, &vals);
    for (int i = 0; i < E.Cues.size(); ++i) {
        const QString f = E.Cues.at(i).Field;
        // A cue skipped here stays unset, as CueLoad's Clear left it.
        if (T.Unavailable(&vals, f))
            continue;
        double v = -1;
        if (!T.ToFloat(T.Value(&vals, f), v))
            v = -1;
        // The interface gives text that may carry a fraction, while a position starts from whole
        // milliseconds: 1500.6 becomes 1501. Text that is no number, or not a finite one, ends as
        // -1, unset.
        E.CueSetFromMs(i, std::isfinite(v) ? qint64(std::llround(v)) : -1, File.Length, File.Rate);
    }
    double g = 0;
    if (!T.ToFloat(T.Value(&vals, QStringLiteral("level")), g) || !std::isfinite(g))
        g = 0;
    E.Gain = g;
    for (const QString &n : TagTableRows() + TrackTableRows()) {
        // Tempo and replay gain are shown but not typed in by hand, whether or not the interface
        // offers them.
        const bool fixed = n == QLatin1String("bpm") || n.startsWith(QLatin1String("replaygain_"));
        E.MakeRow(n, T.Value(&vals, n), TagTableRows().contains(n) ? 1 : 0, fixed || T.Unavailable(&vals, n));
    }
    return true;
}

// The tag rows into both tables (TagsSaveVLE). True when a statement ran
// and succeeded.
// The tag rows' UPDATEs (tracks2, then taginfo), inside the caller's
// transaction. False at the first statement that fails, Error saying why.
bool WriteRows(const TCueEdit &E, const TCueFile &File, TCueBackends &B, QString &Error)
{
    WriteLog(true, Unit, QStringLiteral("TagsSaveVLE"),
             QStringLiteral("entered: VLE_Gea=%1, track_id=%2, rows=%3")
                 .arg(E.TagsModified ? QStringLiteral("True") : QStringLiteral("False"))
                 .arg(E.TrackId)
                 .arg(E.Rows.size()),
             File.ServerPath);
    // No changed rows, or no track row to hang them on, counts as success, so a caller can run
    // this after its own statements without asking first.
    if (!E.TagsModified || E.TrackId <= 0)
        return true;
    QList<TSQLText> track, tag;
    for (const TTagRow &r : E.Rows) {
        // Replay gain rows are for display; a save of the grid must not write them back.
        if (r.Name.startsWith(QLatin1String("replaygain_"), Qt::CaseInsensitive))
            continue;
        const QString trimmed = r.Value.trimmed();
        if (r.Table == 0) {
            if (r.Name == QLatin1String("rating") || r.Name == QLatin1String("gender")) {
                // Counters the playout system keeps NOT NULL: a blank is 0.
                track << Item(r.Name, trimmed.isEmpty() ? QStringLiteral("0") : trimmed);
            } else {
                // A blank field is written as NULL rather than as an empty text. Track values go
                // in trimmed.
                track << Item(r.Name, trimmed.isEmpty() ? QVariant() : QVariant(trimmed));
            }
        } else {
            // Trimming only decides whether the field is blank here. A text with content keeps its
            // outer spaces: " Jazz " is stored as typed.
            tag << Item(r.Name, trimmed.isEmpty() ? QVariant() : QVariant(r.Value));
        }
    }
    auto run = [&](const TSQLText &Sql, const QString &What) {
        QSqlQuery q;
        if (DBExec(*B.Db, Sql, q, &Error)) {
            WriteLog(true, Unit, QStringLiteral("TagsSaveVLE"), What + QStringLiteral(" OK"),
                     QStringLiteral("SQL: ") + SQLRender(Sql));
            return true;
        }
        WriteLog(false, Unit, QStringLiteral("TagsSaveVLE"), What + QStringLiteral(": ") + Error,
                 QStringLiteral("SQL: ") + SQLRender(Sql));
        return false;
    };
    if (!track.isEmpty() && !run(SqlUpdate + SQLTable(TblTracks) + SqlSet + Join(track) + WhereTrack(E.TrackId), TblTracks))
        return false;
    if (!tag.isEmpty()) {
        // The time stamp is added after the emptiness test, so taginfo is not touched merely to
        // record a new time when there is no tag to write.
        tag << Item(QStringLiteral("modified_tag"), DateTimeSerial(B.Now()));
        if (!run(SqlUpdate + SQLTable(TblTagInfo) + SqlSet + Join(tag) + WhereTrack(E.TrackId), TblTagInfo))
            return false;
    }
    return true;
}

// One transaction around the statements of a save: all rows are written or
// none. A transaction that cannot start runs nothing; a failure rolls back.
// Refused: the transaction could not start (nothing ran).
bool InTransaction(TCueBackends &B, const QString &Routine, const std::function<bool(QString &)> &Work,
                   bool &Refused)
{
    Refused = false;
    QSqlDatabase db = B.Db->Database();
    if (!db.transaction()) {
        Refused = true;
        WriteLog(false, Unit, Routine, QStringLiteral("StartTransaction failed (nothing written): ") +
                                           db.lastError().text(), QString());
        return false;
    }
    QString error;
    // The commit is tried only if Work succeeded, and a failed commit takes the same rollback path
    // as a failed statement.
    if (Work(error) && db.commit())
        return true;
    // No text from Work usually means that the commit failed. The connection's error is fetched
    // before the rollback, which could replace it.
    if (error.isEmpty())
        error = db.lastError().text();
    db.rollback();
    WriteLog(false, Unit, Routine, QStringLiteral("Rollback after DB error: ") + error, QString());
    return false;
}

// Makes the present values the new baseline. Call it only after the write is confirmed: CueSave
// picks the cues to write by Modified and detects a moved level by comparing Gain with GainSaved.
void CuesSaved(TCueEdit &E)
{
    E.CuesModified = false;
    E.GainSaved = E.Gain;
    for (TpCuePoint &c : E.Cues)
        if (c.Modified) {
            c.Old = c.Pos;
            c.Modified = false;
        }
}

TCueSays SaveApi(TCueEdit &E, const TCueFile &File, TCueBackends &B)
{
    TCueSays says;
    // Without a length, the cues stored as time before the end cannot be worked out, so nothing is
    // sent and no message is given.
    if (File.Length < 0)
        return says;
    ITagControl &T = *B.Tags;
    TTagBlob blob;
    // The blob is read afresh on each save, so attributes that are not replaced below go back with
    // the values the file has now, not those from when it was loaded.
    if (File.DrivePath.isEmpty() || !T.ReadBlob(File.DrivePath, &blob, B.Target)) {
        // The three cases go from the most to the least specific: no answer at all, a refusal with
        // words of its own, then the general message.
        if (!File.DrivePath.isEmpty() && BOSS_LastNoAnswer())
            Add(says, Tr(QStringLiteral("Boss-NoAnswer-Msg")));
        else if (const QString words = T.LastRefusal(); !words.isEmpty())
            Add(says, TransLang(QStringLiteral("Cues-Save-API-Ref"), {words}));
        else
            Add(says, Tr(QStringLiteral("Cues-Save-API-Err")));
        return says;
    }
    const QString sample = blob.Get(QStringLiteral("Level"));
    for (int i = 0; i < E.Cues.size(); ++i) {
        const TpCuePoint &c = E.Cues.at(i);
        const QString a = T.AttrOf(c.Field);
        // A cue is put into the blob only if it was changed, has an attribute there and is not
        // locked. The others keep the value just read.
        if (!c.Modified || a.isEmpty() || E.CueLocked(i))
            continue;
        blob.Put(a, QString::number(CueMsFromPos(c.Pos, c.ToEnd, File.Length, File.Rate)));
    }
    blob.Put(QStringLiteral("Level"), T.FromFloat(E.Gain, sample));
    if (E.TagsModified)
        for (const TTagRow &r : E.Rows) {
            if (r.Name.startsWith(QLatin1String("replaygain_"), Qt::CaseInsensitive) || E.FieldLocked(r.Name))
                continue;
            const QString a = T.AttrOf(r.Name);
            if (!a.isEmpty())
                blob.Put(a, r.Value);
        }
    QString reason;
    if (T.WriteBlob(File.DrivePath, &blob, reason, B.Target)) {
        CuesSaved(E);
        E.TagsModified = false;
        WriteLog(true, Unit, QStringLiteral("TagsSaveAPI"), QStringLiteral("OK"), File.ServerPath);
        New(says, Tr(QStringLiteral("Cues-Save-OK")));
    } else if (reason == QLatin1String("size")) {
        Add(says, Tr(QStringLiteral("Cues-Save-API-Size")));
    } else if (reason == QLatin1String("net")) {
        // No answer: whether it was taken is not known, and the changes stay.
        Add(says, Tr(QStringLiteral("Boss-NoAnswer-Msg")));
    } else if (const QString words = T.LastRefusal(); !words.isEmpty()) {
        Add(says, TransLang(QStringLiteral("Cues-Save-API-Ref"), {words})); // in its own words
    } else {
        Add(says, Tr(QStringLiteral("Cues-Save-API-Err")));
    }
    return says;
}

// A new file's tracks2 and taginfo rows and its tag rows, in one
// transaction: never one row without the other.
TCueSays InsertRows(TCueEdit &E, const TCueFile &File, TCueBackends &B, const QList<TSQLText> &C)
{
    TCueSays says;
    QString fn = File.DrivePath;
    // Only the drive letter is lowered, "D:/Music/a.mp3" to "d:/Music/a.mp3"; the rest of the path
    // keeps its case.
    if (fn.size() > 1 && fn.at(1) == QLatin1Char(':'))
        fn[0] = fn.at(0).toLower();
    int newId = -1;
    bool refused = false;
    const bool ok = InTransaction(B, QStringLiteral("CuesSave"), [&](QString &Error) {
        TSQLText sql;
        auto fail = [&](const QString &Message) {
            Error = Message;
            WriteLog(false, Unit, QStringLiteral("CuesSave"), QStringLiteral("INSERT failed: ") + Message,
                     File.ServerPath + QStringLiteral(" | SQL: ") + SQLRender(sql));
            return false;
        };
        // These are the starting values of a new track. Rating and gender begin at 0, and
        // WriteRows may set them from the grid later in the same transaction.
        QList<TSQLText> items = {Item(QStringLiteral("fn"), fn),
                                 Item(QStringLiteral("valid"), 1),
                                 Item(QStringLiteral("rating"), 0),
                                 Item(QStringLiteral("gender"), 0),
                                 Item(QStringLiteral("playcount"), 0),
                                 Item(QStringLiteral("disablesong"), 0)};
        items += C;
        // INSERT ... SET is MySQL's form; it lets the same item list and Join serve both inserts
        // and updates.
        sql = SqlInsertInto + SQLTable(TblTracks) + SqlSet + Join(items);
        QSqlQuery q;
        QString error;
        if (!DBExec(*B.Db, sql, q, &error))
            return fail(error);
        const QVariant id = q.lastInsertId();
        // Without a usable id the taginfo row could not be tied to the track, so the insert is
        // undone.
        if (!id.isValid() || id.toInt() <= 0)
            return fail(QStringLiteral("no new_id"));
        newId = id.toInt();
        QDateTime t;
        // The file's own time is preferred; the clock stands in when no FileTime function is set,
        // it fails or it gives an invalid time.
        if (!B.FileTime || !B.FileTime(t) || !t.isValid())
            t = B.Now();
        sql = SqlInsertInto + SQLTable(TblTagInfo) + SqlSet +
              Join({Item(QStringLiteral("track_id"), newId), Item(QStringLiteral("modified_len"), DateTimeSerial(t)),
                    Item(QStringLiteral("length"), qlonglong(FramesToMs(File.Length, File.Rate)))});
        QSqlQuery q2;
        if (!DBExec(*B.Db, sql, q2, &error))
            return fail(error);
        // WriteRows needs the new id, but E must not carry it before the commit, or a rollback
        // would leave E pointing to a row that does not exist. A copy takes it instead. The
        // taginfo row has to be inserted by now, since WriteRows only updates.
        TCueEdit rows = E;
        rows.TrackId = newId;
        return WriteRows(rows, File, B, Error);
    }, refused);
    if (!ok) {
        E.TrackId = -1;
        New(says, Tr(refused ? QStringLiteral("Cues-Save-NoTx") : QStringLiteral("Cues-Save-Err")));
        return says;
    }
    E.TrackId = newId;
    WriteLog(true, Unit, QStringLiteral("CuesSave"), QStringLiteral("INSERT track_id=") + QString::number(E.TrackId),
             File.ServerPath);
    // Written like an update: the cues are the stored ones now.
    CuesSaved(E);
    E.TagsModified = false;
    New(says, Tr(QStringLiteral("Cues-Save-OK")));
    return says;
}
} // namespace

// Days since 30 December 1899 with the time of day as a fraction: 1 January 1900 at 06:00 gives
// 2.25, as 21600000 / 86400000 is 0.25.
double DateTimeSerial(const QDateTime &T)
{
    return double(QDate(1899, 12, 30).daysTo(T.date())) + T.time().msecsSinceStartOfDay() / 86400000.0;
}

bool CueFileIsVTOrMessage(const TCueFile &File)
{
    // The name starts after the last separator of either kind. With no separator both searches
    // give -1, and the + 1 makes that 0, the whole text.
    const QString name = File.ServerPath.mid(
        qMax(File.ServerPath.lastIndexOf(QLatin1Char('/')), File.ServerPath.lastIndexOf(QLatin1Char('\\'))) + 1);
    return name.startsWith(QLatin1String("VT - "), Qt::CaseInsensitive) || File.MessageFile;
}

TCueSays CueLoad(TCueEdit &E, const TCueFile &File, TCueBackends &B)
{
    TCueSays says;
    // Everything from the previous file goes first, because the paths below may set only part of
    // the edit, or nothing if the file has no length.
    E.TrackId = -1;
    E.VTOrMessage = CueFileIsVTOrMessage(File) || File.TakeNotUploaded;
    E.Clear();
    E.Gain = 0;
    if (File.TakeNotUploaded) {
        // Its values have no home yet: the rows stay empty and read-only.
        E.ApiMode = false;
        E.MakeRows();
        Add(says, Tr(QStringLiteral("Cue-Take-NoServer-Spk")));
    } else if (File.Length >= 0) {
        // The database is preferred, and the interface is used when there is no connection. The
        // choice is kept for the save, even if the connection comes back in between.
        E.ApiMode = !B.Db || !DBEnsureConnected(*B.Db);
        if (E.ApiMode) {
            if (B.Tags && LoadApi(E, File, B))
                Add(says, TrBool(E.AnyCueLocked(), QStringLiteral("Cue-Load-API-Spk")));
            else if (B.Tags && !File.DrivePath.isEmpty() && BOSS_LastNoAnswer())
                Add(says, Tr(QStringLiteral("Boss-NoAnswer-Msg")));
            else if (const QString words = B.Tags ? B.Tags->LastRefusal() : QString(); !words.isEmpty())
                Add(says, TransLang(QStringLiteral("Cue-Load-API-Ref-Spk"), {words})); // in its own words
            else
                Add(says, Tr(QStringLiteral("Cue-Load-API-Err-Spk")));
        } else if (!LoadDb(E, File, B, says)) {
            // Reported; the panel keeps what was read and stays usable.
            Add(says, Tr(QStringLiteral("Cue-Load-DB-Err-Spk")));
        }
        // This covers a track without a database row and a load that failed before any row was
        // made. A successful interface load also has TrackId -1, but its rows are filled, so it is
        // left alone.
        if (E.TrackId == -1 && E.Rows.isEmpty()) {
            E.MakeRows();
            if (!E.ApiMode) {
                if (File.MessageFile)
                    Add(says, Tr(QStringLiteral("Cue-Load-Msg-Spk")));
                else if (E.VTOrMessage)
                    Add(says, Tr(QStringLiteral("Cue-Load-VT-Spk")));
                else
                    Add(says, Tr(QStringLiteral("Cue-Load-NoDB-Spk")));
            }
        }
    }
    // Set last, so that the loaded values are the baseline against which later changes are
    // measured.
    E.CuesModified = E.TagsModified = false;
    E.GainSaved = E.Gain;
    return says;
}

TCueSays CueSave(TCueEdit &E, const TCueFile &File, TCueBackends &B)
{
    if (File.TakeNotUploaded)
        return {{Tr(QStringLiteral("Cue-Take-NoServer-Spk")), true}};
    if (E.ApiMode) {
        if (!B.Tags)
            return {{Tr(QStringLiteral("Cues-Save-API-Err")), false}};
        return SaveApi(E, File, B);
    }
    TCueSays says;
    if (!B.Db || !DBEnsureConnected(*B.Db)) {
        // A server that let its connection's check run into the time-out
        // did not answer; one never reached is not connected.
        const bool silent = B.Db && DBNoAnswer(B.Db->LastError());
        WriteLog(false, Unit, QStringLiteral("TagsSave"), QStringLiteral("DB nicht verbunden"),
                 B.Db ? B.Db->LastError() : QString());
        New(says, Tr(silent ? QStringLiteral("Cues-Save-NoAnswer") : QStringLiteral("Cues-Save-NoDB")));
        return says;
    }
    if (File.Length < 0) {
        // Nothing to measure the cues against.
        New(says, Tr(QStringLiteral("Cues-Save-NoFile")));
        return says;
    }
    QList<TSQLText> c;
    // A new track gets every cue, with -1 for the unset ones; a known track gets only those that
    // were changed.
    for (const TpCuePoint &cue : E.Cues)
        if (E.TrackId < 0 || cue.Modified)
            c << Item(cue.Field, CueMsFromPos(cue.Pos, cue.ToEnd, File.Length, File.Rate));
    bool refused = false;
    // Nothing to write for the cues or the level. The level is compared by value, so one that was
    // moved and put back counts as unchanged, and only the tag rows may be left to save.
    if (c.isEmpty() && E.Gain == E.GainSaved && E.TrackId >= 0) {
        E.CuesModified = false;
        if (!E.TagsModified)
            return says;
        if (InTransaction(B, QStringLiteral("TagsSaveVLE"), [&](QString &Error) { return WriteRows(E, File, B, Error); },
                          refused)) {
            E.TagsModified = false;
            New(says, Tr(QStringLiteral("Tags-Save-OK")));
        } else {
            // The rows stay changes, so that nothing is lost.
            New(says, Tr(refused ? QStringLiteral("Cues-Save-NoTx") : QStringLiteral("Tags-Save-Err")));
        }
        return says;
    }
    // From here on the level goes along even if only a cue changed, which also means that the item
    // list is never empty.
    c << Item(QStringLiteral("level"), E.Gain);
    if (E.TrackId < 0) {
        // A voice track or message without a row is not given one. Its flags are cleared, so the
        // edit no longer counts as unsaved. One that has a row is updated below like any other
        // track.
        if (E.VTOrMessage) {
            E.CuesModified = E.TagsModified = false;
            Add(says, Tr(QStringLiteral("Cue-VT-NoSave-Spk")));
            return says;
        }
        if (File.DrivePath.trimmed().isEmpty()) {
            // No key for a row: the file lies outside every mapped root.
            WriteLog(false, Unit, QStringLiteral("CuesSave"), QStringLiteral("no drive path"), File.ServerPath);
            New(says, Tr(QStringLiteral("Cues-Save-NoRoot")));
            return says;
        }
        return InsertRows(E, File, B, c);
    }
    // The cues, the level and the tag rows in one transaction: the
    // database holds all of them or what it held before.
    const TSQLText sql = SqlUpdate + SQLTable(TblTracks) + SqlSet + Join(c) + WhereTrack(E.TrackId);
    const bool ok = InTransaction(B, QStringLiteral("CuesSave"), [&](QString &Error) {
        QSqlQuery q;
        if (!DBExec(*B.Db, sql, q, &Error)) {
            WriteLog(false, Unit, QStringLiteral("CuesSave"), Error, QStringLiteral("SQL: ") + SQLRender(sql));
            return false;
        }
        // If the tag rows fail, the cue update before them is rolled back too.
        return WriteRows(E, File, B, Error);
    }, refused);
    if (!ok) {
        // Said last: nothing was saved, every change stays.
        New(says, Tr(refused ? QStringLiteral("Cues-Save-NoTx") : QStringLiteral("Cues-Save-Err")));
        return says;
    }
    CuesSaved(E);
    E.TagsModified = false;
    WriteLog(true, Unit, QStringLiteral("CuesSave"), QStringLiteral("OK"), File.ServerPath);
    New(says, Tr(QStringLiteral("Cues-Save-OK")));
    return says;
}
