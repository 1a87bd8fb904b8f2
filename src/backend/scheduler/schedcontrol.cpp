#include "schedcontrol.h"

#include "schedbackup.h"
#include "schedevent.h"
#include "schedevents.h"
#include "schedtemplate.h"

#include "backend/bossadapter.h"
#include "core/entrykinds.h"
#include "core/log.h"

#include <QMutex>
#include <QMutexLocker>

namespace {
const QString Unit = QStringLiteral("BOSSSched");

QMutex gProfileLock;
QString gProfile;

bool AnswerOk(const QString &Answer) { return Answer.trimmed().compare(QLatin1String("OK"), Qt::CaseInsensitive) == 0; }

void LogUnexpected(const QString &Routine, const QString &Detail) {
    WriteLog(false, Unit, Routine, QStringLiteral("Unexpected answer"), Detail);
}
} // namespace

void SetSchedProfileName(const QString &Name) {
    QMutexLocker l(&gProfileLock);
    gProfile = Name;
}

QString SchedProfileName() {
    QMutexLocker l(&gProfileLock);
    return gProfile;
}

bool Sched_List(TSchedEvents *Events, bool Local) {
    if (!Events)
        return false;
    const QString answer = BOSS_Get(QStringLiteral("action=schedule&type=list"), Local);
    if (answer.isEmpty()) {
        WriteLog(false, Unit, QStringLiteral("Sched_List"), QStringLiteral("Empty answer from RadioBOSS"));
        return false;
    }
    ParseSchedList(answer, Events);
    SchedLearnTemplate(Events);
    return true;
}

bool Sched_State(bool &IsOn, bool Local) {
    IsOn = false;
    const QString answer = BOSS_Get(QStringLiteral("action=schedule&type=state"), Local).trimmed().toLower();
    if (answer == QLatin1String("on") || answer == QLatin1String("off")) {
        IsOn = answer == QLatin1String("on");
        return true;
    }
    LogUnexpected(QStringLiteral("Sched_State"), answer);
    return false;
}

bool Sched_SetState(bool TurnOn, bool Local) {
    const QString state = TurnOn ? QStringLiteral("on") : QStringLiteral("off");
    const QString answer = BOSS_Get(QStringLiteral("action=schedule&type=state&set=") + state, Local).trimmed();
    if (AnswerOk(answer) || answer.compare(state, Qt::CaseInsensitive) == 0)
        return true;
    LogUnexpected(QStringLiteral("Sched_SetState"), answer);
    return false;
}

bool Sched_Run(const QString &AId, bool SkipNext, bool Local) {
    if (AId.isEmpty())
        return false;
    QString cmd = QStringLiteral("action=schedule&type=run&id=") + URLEncodeUTF8(AId);
    if (SkipNext)
        cmd += QStringLiteral("&skipnext=1");
    const QString answer = BOSS_GetEnc(cmd, Local).trimmed();
    if (AnswerOk(answer))
        return true;
    LogUnexpected(QStringLiteral("Sched_Run"), answer);
    return false;
}

bool Sched_Backup(bool Local) {
    const QString answer = BOSS_Get(QStringLiteral("action=schedule&type=list"), Local);
    if (answer.isEmpty())
        return false;
    QString path, error;
    if (!SchedWriteBackup(answer, SchedProfileName(), &path, &error)) {
        WriteLog(false, Unit, QStringLiteral("Sched_Backup"), error, path);
        return false;
    }
    return true;
}

bool Sched_Delete(const QString &AId, bool Local) {
    if (AId.isEmpty())
        return false;
    // A failed backup is logged and does not stop the change.
    Sched_Backup(Local);
    const QString answer =
        BOSS_GetEnc(QStringLiteral("action=schedule&type=delete&id=") + URLEncodeUTF8(AId), Local).trimmed();
    if (AnswerOk(answer))
        return true;
    LogUnexpected(QStringLiteral("Sched_Delete"), answer);
    return false;
}

bool Sched_Send(const QString &Type, const TSchedEvent *Ev, bool Local) {
    if (!Ev)
        return false;
    Sched_Backup(Local);
    const QString xml = Ev->ToXML();
    QString cmd = QStringLiteral("action=schedule&type=") + Type;
    if (!Ev->Id().isEmpty())
        cmd += QStringLiteral("&id=") + URLEncodeUTF8(Ev->Id());
    cmd += QStringLiteral("&event=") + URLEncodeUTF8(xml);
    const QString answer = BOSS_GetEnc(cmd, Local).trimmed();
    if (AnswerOk(answer))
        return true;
    LogUnexpected(QStringLiteral("Sched_") + Type, answer + QStringLiteral(" / XML-Length: ") + QString::number(xml.size()));
    return false;
}

bool TRadioBOSSScheduler::List(TSchedEvents *Events, TTarget ATarget) { return Sched_List(Events, IsLocal(ATarget)); }
bool TRadioBOSSScheduler::State(bool &IsOn, TTarget ATarget) { return Sched_State(IsOn, IsLocal(ATarget)); }
bool TRadioBOSSScheduler::SetState(bool TurnOn, TTarget ATarget) { return Sched_SetState(TurnOn, IsLocal(ATarget)); }
bool TRadioBOSSScheduler::Run(const QString &AId, bool SkipNext, TTarget ATarget) {
    return Sched_Run(AId, SkipNext, IsLocal(ATarget));
}
bool TRadioBOSSScheduler::Delete(const QString &AId, TTarget ATarget) { return Sched_Delete(AId, IsLocal(ATarget)); }
bool TRadioBOSSScheduler::Update(const TSchedEvent *Ev, TTarget ATarget) { return Sched_Update(Ev, IsLocal(ATarget)); }
bool TRadioBOSSScheduler::Add(const TSchedEvent *Ev, TTarget ATarget) { return Sched_Add(Ev, IsLocal(ATarget)); }
