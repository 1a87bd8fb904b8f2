/*
 * Reads and writes the tags of one audio file through playout commands, and registers this
 * backend's controls. A read answer is parsed into a blob of attributes, which TagAPI_Read turns
 * into "column=value" lines; a write goes from the blob to encoded XML. Words the playout system
 * gives in place of tags come back through the Refusal pointer. The class methods point it at a
 * variable that exists once per thread, so LastRefusal has to be asked on the thread that made the
 * call, before its next read or write.
 */
#include "tagapi.h"

#include "songrequests.h"

#include "backend/bossadapter.h"
#include "backend/radiobossbackend.h"
#include "backend/scheduler/schedcontrol.h"
#include "core/entrykinds.h"
#include "core/log.h"

namespace {
const QString Unit = QStringLiteral("TagAPI");
}

bool TagAPI_ReadBlob(const QString &ADrivePath, TTagBlob *Blob, bool Local, QString *Refusal) {
    // Cleared ahead of every early return, so the words of an earlier call cannot be taken for
    // those of this one. Blob is emptied before the request for the same reason: a failed read
    // leaves no old tags in it.
    if (Refusal)
        Refusal->clear();
    if (!Blob)
        return false;
    Blob->Clear();
    if (ADrivePath.trimmed().isEmpty())
        return false;
    const QString answer = BOSS_GetEnc(QStringLiteral("action=readtag&fn=") + URLEncodeUTF8(ADrivePath), Local);
    if (answer.trimmed().isEmpty()) {
        WriteLog(false, Unit, QStringLiteral("TagAPI_ReadBlob"), QStringLiteral("empty answer for ") + ADrivePath);
        return false;
    }
    // A File element without attributes fails here as well. Only an answer without any opening
    // angle bracket counts as words for the presenter: "Error: file not found" followed by a
    // second line gives just the first line, cut to 200 characters, while markup that holds no
    // tags leaves Refusal empty.
    if (!ParseFileElement(answer, Blob)) {
        WriteLog(false, Unit, QStringLiteral("TagAPI_ReadBlob"),
                 QStringLiteral("no <File> element for ") + ADrivePath + QStringLiteral(": ") + answer.left(500));
        // Its own words, when it gave some instead of the tags.
        if (Refusal && !answer.contains(QLatin1Char('<')))
            *Refusal = answer.trimmed().section(QLatin1Char('\n'), 0, 0).trimmed().left(200);
        return false;
    }
    return true;
}

bool TagAPI_Read(const QString &ADrivePath, QStringList *Vals, bool Local, QString *Refusal) {
    if (Refusal)
        Refusal->clear();
    if (!Vals)
        return false;
    Vals->clear();
    TTagBlob blob;
    if (!TagAPI_ReadBlob(ADrivePath, &blob, Local, Refusal))
        return false;
    // Attributes that have no column are left out, so Vals can hold less than the file does; the
    // full set is only in the blob. Values are escaped here and TagAPI_Value undoes it.
    for (int i = 0; i < blob.Count(); ++i) {
        const QString column = AttrToColumn(blob.GetName(i));
        if (!column.isEmpty())
            Vals->append(column + u'=' + TagValueEscape(blob.GetValue(i)));
    }
    // A file whose attributes are all unknown to the table counts as a failed read, although the
    // blob was read well.
    if (!Vals->isEmpty())
        return true;
    WriteLog(false, Unit, QStringLiteral("TagAPI_Read"), QStringLiteral("no known attributes for ") + ADrivePath);
    return false;
}

bool TagAPI_WriteBlob(const QString &ADrivePath, const TTagBlob *Blob, QString &AReason, bool Local, QString *Refusal) {
    if (Refusal)
        Refusal->clear();
    // The general reason is set first, so the early returns and the refusal further down report
    // "err" without setting it. "size" and "net" replace it where the cause is known, and only
    // success empties it.
    AReason = QStringLiteral("err");
    if (!Blob || Blob->Count() == 0 || ADrivePath.trimmed().isEmpty())
        return false;
    // Encoded before it is measured, because the limit counts encoded characters: one "ä" goes out
    // as %C3%A4 and takes six. Exactly 15000 characters still pass. The command and the file name
    // are not counted.
    const QString data = URLEncodeUTF8(Blob->ToXML());
    const QString routine = QStringLiteral("TagAPI_WriteBlob");
    WriteLog(true, Unit, routine,
             QStringLiteral("%1 attributes, %2 encoded characters").arg(Blob->Count()).arg(data.size()), ADrivePath);
    if (data.size() > TagWriteLimit) {
        AReason = QStringLiteral("size");
        WriteLog(false, Unit, routine,
                 QStringLiteral("refused: %1 characters exceed the limit of %2").arg(data.size()).arg(TagWriteLimit),
                 ADrivePath);
        return false;
    }
    const QString answer =
        BOSS_GetEnc(QStringLiteral("action=writetag&fn=") + URLEncodeUTF8(ADrivePath) + QStringLiteral("&data=") + data,
                    Local)
            .trimmed();
    // Has to come before the search for "error": an empty answer does not hold that word and would
    // otherwise be reported as written.
    if (answer.isEmpty()) {
        AReason = QStringLiteral("net");
        WriteLog(false, Unit, routine, QStringLiteral("no answer"), ADrivePath);
        return false;
    }
    // No OK is asked for here, unlike with song requests: an answer that is not empty and lacks
    // this word, in any case, counts as success.
    if (answer.contains(QLatin1String("error"), Qt::CaseInsensitive)) {
        WriteLog(false, Unit, routine, QStringLiteral("refused: ") + answer, ADrivePath);
        // Its own words, said to the presenter as it gave them.
        if (Refusal && !answer.contains(QLatin1Char('<')))
            *Refusal = answer.section(QLatin1Char('\n'), 0, 0).trimmed().left(200);
        return false;
    }
    WriteLog(true, Unit, routine, QStringLiteral("answer: ") + answer, ADrivePath);
    AReason.clear();
    return true;
}

namespace {
// The refusal of the last read or write on this thread (each worker has its own).
thread_local QString tLastRefusal;
} // namespace

bool TRadioBOSSTags::Read(const QString &ADrivePath, QStringList *Vals, TTarget ATarget) {
    return TagAPI_Read(ADrivePath, Vals, IsLocal(ATarget), &tLastRefusal);
}
bool TRadioBOSSTags::ReadBlob(const QString &ADrivePath, TTagBlob *Blob, TTarget ATarget) {
    return TagAPI_ReadBlob(ADrivePath, Blob, IsLocal(ATarget), &tLastRefusal);
}
QString TRadioBOSSTags::LastRefusal() const { return tLastRefusal; }
bool TRadioBOSSTags::WriteBlob(const QString &ADrivePath, const TTagBlob *Blob, QString &AReason, TTarget ATarget) {
    AReason.clear();
    return TagAPI_WriteBlob(ADrivePath, Blob, AReason, IsLocal(ATarget), &tLastRefusal);
}
QString TRadioBOSSTags::Value(const QStringList *Vals, const QString &AColumn) { return TagAPI_Value(Vals, AColumn); }
bool TRadioBOSSTags::Has(const QStringList *Vals, const QString &AColumn) { return TagAPI_Has(Vals, AColumn); }
bool TRadioBOSSTags::Unavailable(const QStringList *Vals, const QString &AColumn) {
    return TagAPI_Unavailable(Vals, AColumn);
}
QString TRadioBOSSTags::AttrOf(const QString &AColumn) { return ColumnToAttr(AColumn); }
bool TRadioBOSSTags::ToFloat(const QString &S, double &V) { return TagAPI_ToFloat(S, V); }
QString TRadioBOSSTags::FromFloat(double V, const QString &ASample) { return TagAPI_FromFloat(V, ASample); }

// Factories are registered, not objects, and each call of one builds a new shared object. Members
// would thus not carry anything from one control to the next, whereas the last refusal, a
// thread-local variable, is seen by every tag control on its thread.
void RegisterRadioBOSSControls() {
    TBackendControlFactories f;
    f.Scheduler = [] { return std::make_shared<TRadioBOSSScheduler>(); };
    f.Requests = [] { return std::make_shared<TRadioBOSSRequests>(); };
    f.Tags = [] { return std::make_shared<TRadioBOSSTags>(); };
    RegisterBackendControls(f);
}
