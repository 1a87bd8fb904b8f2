/*
 * Controls the playout system's scheduler: lists events, reads and switches its state, starts
 * events, and adds, updates or removes them. The functions that take a TSchedStation do the work;
 * the overloads with a Local flag take a snapshot of the station and forward, and the class
 * methods pass on their caller's station. Requests go out through Ask, which holds them back once
 * the station's profile was left. Removing and writing an event first saves the current list
 * through BackupFirst and goes on only if that returned Done.
 */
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

// Guards gProfile. Setter and getter both hold it, and the getter makes its copy under the lock,
// so a change on another thread cannot meet a half-read string.
QMutex gProfileLock;
QString gProfile;

// Trims by itself, so it also takes an answer with a line break after the OK. More text than that
// makes it fail.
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

namespace {
// A request to the station At, unless its profile was left meanwhile (then
// nothing is sent and the answer is empty, not "no answer").
TBossAnswer Ask(const QString &ComStr, const TSchedStation &At, bool Encoded) {
    if (At.Gone()) {
        // Only the first two parts of the command are logged: from
        // "action=schedule&type=delete&id=7" the id is cut off, and with a write the whole event
        // XML.
        WriteLog(false, Unit, QStringLiteral("Ask"), QStringLiteral("Profile changed, request not sent"), ComStr.section(u'&', 0, 1));
        return {};
    }
    // Callers pass Encoded as true when the command holds URL-encoded parts (an id or an event)
    // and false for the fixed commands.
    return Encoded ? BOSS_GetEncEx(ComStr, At.Instance(), At.Local()) : BOSS_GetEx(ComStr, At.Instance(), At.Local());
}

// Drops the flags of the answer, so a failed request and an empty answer look the same. It serves
// the functions that return a bool; those that return an outcome need Ask itself.
QString AskText(const QString &ComStr, const TSchedStation &At) { return Ask(ComStr, At, false).Text; }

// A request that went out and got no whole answer (no status, or a time-out
// after the head): the peer is gone, or its word on the change is unknown.
bool NoAnswer(const TBossAnswer &A) { return A.Sent && !A.Ok && A.NoAnswer; }

// Taken once per call of a Local overload, so the backup and the change that follows it go to the
// same station even if the profile changes in between.
TSchedStation Snapshot(bool Local) { return TSchedStation::Now(TargetOf(Local)); }

const QString ListCmd = QStringLiteral("action=schedule&type=list");

bool BackupFrom(const QString &Answer, const QString &Profile) {
    // Nothing is logged here for an empty answer; the log line below is for text that is not a
    // list.
    if (Answer.isEmpty())
        return false;
    // A refusal in place of the list is no backup of it.
    if (!IsSchedListAnswer(Answer)) {
        LogUnexpected(QStringLiteral("Sched_Backup"), Answer.left(500));
        return false;
    }
    QString path, error;
    if (!SchedWriteBackup(Answer, Profile, &path, &error)) {
        WriteLog(false, Unit, QStringLiteral("Sched_Backup"), error, path);
        return false;
    }
    return true;
}
} // namespace

bool Sched_List(TSchedEvents *Events, const TSchedStation &At) {
    if (!Events)
        return false;
    const QString answer = AskText(ListCmd, At);
    if (answer.isEmpty()) {
        WriteLog(false, Unit, QStringLiteral("Sched_List"), QStringLiteral("Empty answer from RadioBOSS"));
        return false;
    }
    // Events is touched only after the answer has passed both checks, so on failure the caller
    // keeps the list it had.
    if (!IsSchedListAnswer(answer)) {
        LogUnexpected(QStringLiteral("Sched_List"), answer.left(500));
        return false;
    }
    ParseSchedList(answer, Events);
    // Works on the events just parsed, so it has to follow ParseSchedList.
    SchedLearnTemplate(Events);
    return true;
}

bool Sched_State(bool &IsOn, const TSchedStation &At) {
    // False is also what a failed query leaves behind. Only a true result makes IsOn mean that the
    // scheduler is off.
    IsOn = false;
    const QString answer = AskText(QStringLiteral("action=schedule&type=state"), At).trimmed().toLower();
    if (answer == QLatin1String("on") || answer == QLatin1String("off")) {
        IsOn = answer == QLatin1String("on");
        return true;
    }
    LogUnexpected(QStringLiteral("Sched_State"), answer);
    return false;
}

TSchedOutcome Sched_Switch(bool TurnOn, const TSchedStation &At) {
    const QString state = TurnOn ? QStringLiteral("on") : QStringLiteral("off");
    const TBossAnswer a = Ask(QStringLiteral("action=schedule&type=state&set=") + state, At, false);
    const QString answer = a.Text.trimmed();
    // Besides OK, the requested state itself is accepted: "on" in answer to set=on is Done, while
    // "off" in answer to it is not.
    if (AnswerOk(answer) || answer.compare(state, Qt::CaseInsensitive) == 0)
        return TSchedOutcome::Done;
    LogUnexpected(QStringLiteral("Sched_SetState"), answer);
    // Splits the failures: NoAnswer means the switch may have happened, Refused covers the rest,
    // including a request that Ask held back.
    return NoAnswer(a) ? TSchedOutcome::NoAnswer : TSchedOutcome::Refused;
}

TSchedOutcome Sched_Start(const QString &AId, bool SkipNext, const TSchedStation &At) {
    // An empty id is refused without a request and without a log line.
    if (AId.isEmpty())
        return TSchedOutcome::Refused;
    QString cmd = QStringLiteral("action=schedule&type=run&id=") + URLEncodeUTF8(AId);
    if (SkipNext)
        cmd += QStringLiteral("&skipnext=1");
    const TBossAnswer a = Ask(cmd, At, true);
    const QString answer = a.Text.trimmed();
    if (AnswerOk(answer))
        return TSchedOutcome::Done;
    LogUnexpected(QStringLiteral("Sched_Run"), answer);
    return NoAnswer(a) ? TSchedOutcome::NoAnswer : TSchedOutcome::Refused;
}

// The file is named after the profile of the station that was asked, not after the name held in
// gProfile.
bool Sched_Backup(const TSchedStation &At) { return BackupFrom(AskText(ListCmd, At), At.Profile()); }

namespace {
// The list is kept before every change; a change whose backup failed is not
// sent. A backup listing without any answer ends it too (the peer is gone; a
// second wait would only double the time). Both go to the same station.
TSchedOutcome BackupFirst(const TSchedStation &At) {
    const TBossAnswer list = Ask(ListCmd, At, false);
    // Must be tested before the text: an answer that never came is empty too and would otherwise
    // be reported as NoBackup. A request held back by Ask does take that way: it was not sent, so
    // this test fails, and the empty text gives NoBackup.
    if (NoAnswer(list))
        return TSchedOutcome::NoAnswer;
    if (!BackupFrom(list.Text, At.Profile()))
        return TSchedOutcome::NoBackup;
    return TSchedOutcome::Done;
}
} // namespace

TSchedOutcome Sched_Remove(const QString &AId, const TSchedStation &At) {
    if (AId.isEmpty())
        return TSchedOutcome::Refused;
    // Done means only that the list was saved. Any other outcome is handed on as it is, and the
    // delete command is not sent.
    const TSchedOutcome backup = BackupFirst(At);
    if (backup != TSchedOutcome::Done)
        return backup;
    const TBossAnswer a = Ask(QStringLiteral("action=schedule&type=delete&id=") + URLEncodeUTF8(AId), At, true);
    const QString answer = a.Text.trimmed();
    if (AnswerOk(answer))
        return TSchedOutcome::Done;
    LogUnexpected(QStringLiteral("Sched_Delete"), answer);
    return NoAnswer(a) ? TSchedOutcome::NoAnswer : TSchedOutcome::Refused;
}

namespace {
TSchedOutcome SendEvent(const QString &Type, const TSchedEvent *Ev, const TSchedStation &At) {
    // Checked before the backup, so a missing event costs no request and leaves no backup file.
    if (!Ev)
        return TSchedOutcome::Refused;
    const TSchedOutcome backup = BackupFirst(At);
    if (backup != TSchedOutcome::Done)
        return backup;
    const QString xml = Ev->ToXML();
    QString cmd = QStringLiteral("action=schedule&type=") + Type;
    // The id is sent only if the event has one. For an update of event 7 the command reads
    // action=schedule&type=update&id=7&event= and then the encoded XML.
    if (!Ev->Id().isEmpty())
        cmd += QStringLiteral("&id=") + URLEncodeUTF8(Ev->Id());
    // The XML is encoded as a whole, because an & inside it would otherwise end the event
    // parameter early.
    cmd += QStringLiteral("&event=") + URLEncodeUTF8(xml);
    const TBossAnswer a = Ask(cmd, At, true);
    const QString answer = a.Text.trimmed();
    if (AnswerOk(answer))
        return TSchedOutcome::Done;
    // Logs the length of the XML before encoding, not its text. Type completes the routine name,
    // as in "Sched_update".
    LogUnexpected(QStringLiteral("Sched_") + Type, answer + QStringLiteral(" / XML-Length: ") + QString::number(xml.size()));
    return NoAnswer(a) ? TSchedOutcome::NoAnswer : TSchedOutcome::Refused;
}
} // namespace

// The bool form cannot tell a refusal from a missing backup or a missing answer; Sched_Write keeps
// them apart.
bool Sched_Send(const QString &Type, const TSchedEvent *Ev, const TSchedStation &At) {
    return SendEvent(Type, Ev, At) == TSchedOutcome::Done;
}

// Exists picks the command alone; neither the scheduler list nor the event's id is consulted to
// check it.
TSchedOutcome Sched_Write(const TSchedEvent *Ev, bool Exists, const TSchedStation &At) {
    return SendEvent(Exists ? QStringLiteral("update") : QStringLiteral("add"), Ev, At);
}

// From here on each Local overload fixes the station at the moment of the call. If the profile is
// left later, Ask notices it through the snapshot and sends nothing more.
bool Sched_List(TSchedEvents *Events, bool Local) { return Sched_List(Events, Snapshot(Local)); }
bool Sched_State(bool &IsOn, bool Local) { return Sched_State(IsOn, Snapshot(Local)); }
TSchedOutcome Sched_Switch(bool TurnOn, bool Local) { return Sched_Switch(TurnOn, Snapshot(Local)); }
// Goes through the Local overload of Sched_Switch, so the snapshot is taken there and only once.
bool Sched_SetState(bool TurnOn, bool Local) { return Sched_Switch(TurnOn, Local) == TSchedOutcome::Done; }
TSchedOutcome Sched_Start(const QString &AId, bool SkipNext, bool Local) {
    return Sched_Start(AId, SkipNext, Snapshot(Local));
}
bool Sched_Run(const QString &AId, bool SkipNext, bool Local) {
    return Sched_Start(AId, SkipNext, Local) == TSchedOutcome::Done;
}
bool Sched_Backup(bool Local) { return Sched_Backup(Snapshot(Local)); }
TSchedOutcome Sched_Remove(const QString &AId, bool Local) { return Sched_Remove(AId, Snapshot(Local)); }
bool Sched_Delete(const QString &AId, bool Local) { return Sched_Remove(AId, Local) == TSchedOutcome::Done; }
bool Sched_Send(const QString &Type, const TSchedEvent *Ev, bool Local) { return Sched_Send(Type, Ev, Snapshot(Local)); }
TSchedOutcome Sched_Write(const TSchedEvent *Ev, bool Exists, bool Local) {
    return Sched_Write(Ev, Exists, Snapshot(Local));
}

bool TRadioBOSSScheduler::List(TSchedEvents *Events, const TSchedStation &At) { return Sched_List(Events, At); }
bool TRadioBOSSScheduler::State(bool &IsOn, const TSchedStation &At) { return Sched_State(IsOn, At); }
// SetState, Run, Delete, Update and Add reduce the outcome to Done or not. Switch, Start, Remove
// and Write run the same functions and keep the reason, which matters after NoAnswer, when the
// change may have been made.
bool TRadioBOSSScheduler::SetState(bool TurnOn, const TSchedStation &At) {
    return Sched_Switch(TurnOn, At) == TSchedOutcome::Done;
}
bool TRadioBOSSScheduler::Run(const QString &AId, bool SkipNext, const TSchedStation &At) {
    return Sched_Start(AId, SkipNext, At) == TSchedOutcome::Done;
}
TSchedOutcome TRadioBOSSScheduler::Switch(bool TurnOn, const TSchedStation &At) { return Sched_Switch(TurnOn, At); }
TSchedOutcome TRadioBOSSScheduler::Start(const QString &AId, bool SkipNext, const TSchedStation &At) {
    return Sched_Start(AId, SkipNext, At);
}
bool TRadioBOSSScheduler::Delete(const QString &AId, const TSchedStation &At) {
    return Sched_Remove(AId, At) == TSchedOutcome::Done;
}
bool TRadioBOSSScheduler::Update(const TSchedEvent *Ev, const TSchedStation &At) {
    return Sched_Send(QStringLiteral("update"), Ev, At);
}
bool TRadioBOSSScheduler::Add(const TSchedEvent *Ev, const TSchedStation &At) {
    return Sched_Send(QStringLiteral("add"), Ev, At);
}
TSchedOutcome TRadioBOSSScheduler::Write(const TSchedEvent *Ev, bool Exists, const TSchedStation &At) {
    return Sched_Write(Ev, Exists, At);
}
TSchedOutcome TRadioBOSSScheduler::Remove(const QString &AId, const TSchedStation &At) { return Sched_Remove(AId, At); }
