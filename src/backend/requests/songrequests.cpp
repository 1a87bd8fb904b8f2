/*
 * Sends the song request commands (list, add, delete, clear) to the playout system and decides
 * from the answer text whether each one worked. The free functions do the work: they build the
 * command, log the result and turn an exception derived from std::exception into false. The class
 * methods only reduce the target to a local flag and forward, so the rules for an answer live in
 * one place. No state is kept here between calls.
 */
#include "songrequests.h"

#include "backend/bossadapter.h"
#include "core/entrykinds.h"
#include "core/log.h"

#include <exception>

namespace {
const QString Unit = QStringLiteral("BOSSReq");
// The whole text must be OK, in any case. Blanks around it are not forgiven, so both callers trim
// the answer first.
bool OkAnswer(const QString &A) { return A.compare(QLatin1String("OK"), Qt::CaseInsensitive) == 0; }
} // namespace

bool Req_List(TSongRequests &Reqs, bool Local) {
    Reqs.clear();
    try {
        const QString answer = BOSS_Get(QStringLiteral("action=songrequestlist"), Local);
        // A case-sensitive prefix test: a longer element name that begins this way passes too.
        // True with an empty Reqs is therefore possible; only ParseRequests decides how many
        // requests there are.
        if (!answer.contains(QLatin1String("<SongRequest"))) {
            WriteLog(false, Unit, QStringLiteral("Req_List"), QStringLiteral("unexpected answer"), answer.left(200));
            return false;
        }
        const int n = ParseRequests(answer, Reqs);
        WriteLog(true, Unit, QStringLiteral("Req_List"), QStringLiteral("OK"), QStringLiteral("%1 requests").arg(n));
        return true;
    } catch (const std::exception &e) {
        WriteLog(false, Unit, QStringLiteral("Req_List"), QString::fromUtf8(e.what()));
        return false;
    }
}

bool Req_Add(const QString &AFileName, const QString &AMessage, bool Local) {
    // A blank name ends here without a request and without a log line. The trimmed text serves the
    // test alone; the name is sent as given.
    if (AFileName.trimmed().isEmpty())
        return false;
    const QString detail = QStringLiteral("File: ") + AFileName;
    try {
        // Each value is encoded by itself before it is joined, so the & in a name like "A & B.mp3"
        // does not start a new parameter.
        QString cmd = QStringLiteral("action=songrequest&filename=") + URLEncodeUTF8(AFileName);
        if (!AMessage.trimmed().isEmpty())
            cmd += QStringLiteral("&message=") + URLEncodeUTF8(AMessage);
        const QString answer = BOSS_GetEnc(cmd, Local).trimmed();
        if (OkAnswer(answer)) {
            WriteLog(true, Unit, QStringLiteral("Req_Add"), QStringLiteral("OK"), detail);
            return true;
        }
        WriteLog(false, Unit, QStringLiteral("Req_Add"), QStringLiteral("Error: ") + answer, detail);
        return false;
    } catch (const std::exception &e) {
        WriteLog(false, Unit, QStringLiteral("Req_Add"), QString::fromUtf8(e.what()), detail);
        return false;
    }
}

bool Req_Delete(const QString &AId, bool Local) {
    if (AId.trimmed().isEmpty()) {
        WriteLog(false, Unit, QStringLiteral("Req_Delete"), QStringLiteral("empty id"));
        return false;
    }
    const QString detail = QStringLiteral("Id: ") + AId;
    try {
        // The extended call is used because it reports sent, ok and text apart. DeleteAnswerOk
        // looks only for signs of a refusal, so the empty text of a failed connection would pass
        // as success; the flags have to be checked before the text.
        const TBossAnswer a = BOSS_GetEncEx(QStringLiteral("action=songrequestdelete&id=") + URLEncodeUTF8(AId), Local);
        const QString answer = a.Text.trimmed();
        if (!a.Sent || !a.Ok) {
            // Nothing reached the playout system or its answer never arrived:
            // the request is still there.
            WriteLog(false, Unit, QStringLiteral("Req_Delete"),
                     QStringLiteral("Error: ") + (a.Sent ? a.Error : QStringLiteral("not sent")), detail);
            return false;
        }
        if (DeleteAnswerOk(answer)) {
            WriteLog(true, Unit, QStringLiteral("Req_Delete"), QStringLiteral("OK"),
                     detail + QStringLiteral(", answer: ") + answer);
            return true;
        }
        WriteLog(false, Unit, QStringLiteral("Req_Delete"), QStringLiteral("Error: ") + answer, detail);
        return false;
    } catch (const std::exception &e) {
        WriteLog(false, Unit, QStringLiteral("Req_Delete"), QString::fromUtf8(e.what()), detail);
        return false;
    }
}

bool Req_Clear(bool Local) {
    try {
        const QString answer = BOSS_Get(QStringLiteral("action=songrequestclear"), Local).trimmed();
        if (OkAnswer(answer)) {
            WriteLog(true, Unit, QStringLiteral("Req_Clear"), QStringLiteral("OK"));
            return true;
        }
        WriteLog(false, Unit, QStringLiteral("Req_Clear"), QStringLiteral("Error: ") + answer);
        return false;
    } catch (const std::exception &e) {
        WriteLog(false, Unit, QStringLiteral("Req_Clear"), QString::fromUtf8(e.what()));
        return false;
    }
}

bool TRadioBOSSRequests::List(QList<TSongRequest> &Reqs, TTarget ATarget) {
    Reqs.clear();
    return Req_List(Reqs, IsLocal(ATarget));
}
bool TRadioBOSSRequests::Add(const QString &AFileName, const QString &AMessage, TTarget ATarget) {
    return Req_Add(AFileName, AMessage, IsLocal(ATarget));
}
bool TRadioBOSSRequests::Delete(const QString &AId, TTarget ATarget) { return Req_Delete(AId, IsLocal(ATarget)); }
bool TRadioBOSSRequests::Clear(TTarget ATarget) { return Req_Clear(IsLocal(ATarget)); }
