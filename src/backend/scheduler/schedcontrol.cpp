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
    if (!IsSchedListAnswer(answer)) {
        LogUnexpected(QStringLiteral("Sched_List"), answer.left(500));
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

namespace {
// A request that went out and got no whole answer (no status, or a time-out
// after the head): the peer is gone, or its word on the change is unknown.
bool NoAnswer(const TBossAnswer &A) { return A.Sent && !A.Ok && A.NoAnswer; }
} // namespace

TSchedOutcome Sched_Switch(bool TurnOn, bool Local) {
    const QString state = TurnOn ? QStringLiteral("on") : QStringLiteral("off");
    const TBossAnswer a = BOSS_GetEx(QStringLiteral("action=schedule&type=state&set=") + state, Local);
    const QString answer = a.Text.trimmed();
    if (AnswerOk(answer) || answer.compare(state, Qt::CaseInsensitive) == 0)
        return TSchedOutcome::Done;
    LogUnexpected(QStringLiteral("Sched_SetState"), answer);
    return NoAnswer(a) ? TSchedOutcome::NoAnswer : TSchedOutcome::Refused;
}

bool Sched_SetState(bool TurnOn, bool Local) { return Sched_Switch(TurnOn, Local) == TSchedOutcome::Done; }

TSchedOutcome Sched_Start(const QString &AId, bool SkipNext, bool Local) {
    if (AId.isEmpty())
        return TSchedOutcome::Refused;
    QString cmd = QStringLiteral("action=schedule&type=run&id=") + URLEncodeUTF8(AId);
    if (SkipNext)
        cmd += QStringLiteral("&skipnext=1");
    const TBossAnswer a = BOSS_GetEncEx(cmd, Local);
    const QString answer = a.Text.trimmed();
    if (AnswerOk(answer))
        return TSchedOutcome::Done;
    LogUnexpected(QStringLiteral("Sched_Run"), answer);
    return NoAnswer(a) ? TSchedOutcome::NoAnswer : TSchedOutcome::Refused;
}

bool Sched_Run(const QString &AId, bool SkipNext, bool Local) {
    return Sched_Start(AId, SkipNext, Local) == TSchedOutcome::Done;
}

namespace {
bool BackupFrom(const QString &Answer) {
    if (Answer.isEmpty())
        return false;
    // A refusal in place of the list is no backup of it.
    if (!IsSchedListAnswer(Answer)) {
        LogUnexpected(QStringLiteral("Sched_Backup"), Answer.left(500));
        return false;
    }
    QString path, error;
    if (!SchedWriteBackup(Answer, SchedProfileName(), &path, &error)) {
        WriteLog(false, Unit, QStringLiteral("Sched_Backup"), error, path);
        return false;
    }
    return true;
}
} // namespace

bool Sched_Backup(bool Local) {
    return BackupFrom(BOSS_Get(QStringLiteral("action=schedule&type=list"), Local));
}

TSchedOutcome Sched_Remove(const QString &AId, bool Local) {
    if (AId.isEmpty())
        return TSchedOutcome::Refused;
    // The list is kept before every change; a change whose backup failed is
    // not sent. A backup listing without any answer ends it too (the peer is
    // gone; a second wait would only double the time).
    const TBossAnswer list = BOSS_GetEx(QStringLiteral("action=schedule&type=list"), Local);
    if (NoAnswer(list))
        return TSchedOutcome::NoAnswer;
    if (!BackupFrom(list.Text))
        return TSchedOutcome::NoBackup;
    const TBossAnswer a =
        BOSS_GetEncEx(QStringLiteral("action=schedule&type=delete&id=") + URLEncodeUTF8(AId), Local);
    const QString answer = a.Text.trimmed();
    if (AnswerOk(answer))
        return TSchedOutcome::Done;
    LogUnexpected(QStringLiteral("Sched_Delete"), answer);
    return NoAnswer(a) ? TSchedOutcome::NoAnswer : TSchedOutcome::Refused;
}

bool Sched_Delete(const QString &AId, bool Local) { return Sched_Remove(AId, Local) == TSchedOutcome::Done; }

namespace {
// A backup listing without any answer ends it before the change is sent (the
// peer is gone; a second wait would only double the time).
TSchedOutcome SendEvent(const QString &Type, const TSchedEvent *Ev, bool Local) {
    if (!Ev)
        return TSchedOutcome::Refused;
    // A change whose backup failed is not sent.
    const TBossAnswer list = BOSS_GetEx(QStringLiteral("action=schedule&type=list"), Local);
    if (NoAnswer(list))
        return TSchedOutcome::NoAnswer;
    if (!BackupFrom(list.Text))
        return TSchedOutcome::NoBackup;
    const QString xml = Ev->ToXML();
    QString cmd = QStringLiteral("action=schedule&type=") + Type;
    if (!Ev->Id().isEmpty())
        cmd += QStringLiteral("&id=") + URLEncodeUTF8(Ev->Id());
    cmd += QStringLiteral("&event=") + URLEncodeUTF8(xml);
    const TBossAnswer a = BOSS_GetEncEx(cmd, Local);
    const QString answer = a.Text.trimmed();
    if (AnswerOk(answer))
        return TSchedOutcome::Done;
    LogUnexpected(QStringLiteral("Sched_") + Type, answer + QStringLiteral(" / XML-Length: ") + QString::number(xml.size()));
    return NoAnswer(a) ? TSchedOutcome::NoAnswer : TSchedOutcome::Refused;
}
} // namespace

bool Sched_Send(const QString &Type, const TSchedEvent *Ev, bool Local) {
    return SendEvent(Type, Ev, Local) == TSchedOutcome::Done;
}

TSchedOutcome Sched_Write(const TSchedEvent *Ev, bool Exists, bool Local) {
    return SendEvent(Exists ? QStringLiteral("update") : QStringLiteral("add"), Ev, Local);
}

bool TRadioBOSSScheduler::List(TSchedEvents *Events, TTarget ATarget) { return Sched_List(Events, IsLocal(ATarget)); }
bool TRadioBOSSScheduler::State(bool &IsOn, TTarget ATarget) { return Sched_State(IsOn, IsLocal(ATarget)); }
bool TRadioBOSSScheduler::SetState(bool TurnOn, TTarget ATarget) { return Sched_SetState(TurnOn, IsLocal(ATarget)); }
bool TRadioBOSSScheduler::Run(const QString &AId, bool SkipNext, TTarget ATarget) {
    return Sched_Run(AId, SkipNext, IsLocal(ATarget));
}
TSchedOutcome TRadioBOSSScheduler::Switch(bool TurnOn, TTarget ATarget) { return Sched_Switch(TurnOn, IsLocal(ATarget)); }
TSchedOutcome TRadioBOSSScheduler::Start(const QString &AId, bool SkipNext, TTarget ATarget) {
    return Sched_Start(AId, SkipNext, IsLocal(ATarget));
}
bool TRadioBOSSScheduler::Delete(const QString &AId, TTarget ATarget) { return Sched_Delete(AId, IsLocal(ATarget)); }
bool TRadioBOSSScheduler::Update(const TSchedEvent *Ev, TTarget ATarget) { return Sched_Update(Ev, IsLocal(ATarget)); }
bool TRadioBOSSScheduler::Add(const TSchedEvent *Ev, TTarget ATarget) { return Sched_Add(Ev, IsLocal(ATarget)); }
TSchedOutcome TRadioBOSSScheduler::Write(const TSchedEvent *Ev, bool Exists, TTarget ATarget) {
    return Sched_Write(Ev, Exists, IsLocal(ATarget));
}
TSchedOutcome TRadioBOSSScheduler::Remove(const QString &AId, TTarget ATarget) {
    return Sched_Remove(AId, IsLocal(ATarget));
}
