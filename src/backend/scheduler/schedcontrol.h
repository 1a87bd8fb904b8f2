#pragma once
// Requests behind the scheduler control: list, state, switch, run, delete,
// update and add. Every change is preceded by a backup of the whole list.

#include "backend/backendintf.h"
#include "schedstation.h"

#include <QString>

class TSchedEvent;
class TSchedEvents;

// Each takes the station it goes to; every request of one call (the backup's
// listing and the change) goes there. A station whose profile was left
// meanwhile gets no further request: the call ends as refused.
bool Sched_List(TSchedEvents *Events, const TSchedStation &At);
bool Sched_State(bool &IsOn, const TSchedStation &At);
// The switch and the run with their outcome told apart: NoAnswer when the
// request got no whole answer (it may have been made).
TSchedOutcome Sched_Switch(bool TurnOn, const TSchedStation &At);
TSchedOutcome Sched_Start(const QString &AId, bool SkipNext, const TSchedStation &At);
TSchedOutcome Sched_Remove(const QString &AId, const TSchedStation &At);
// Update (Exists) or add; NoAnswer when the backup's listing or the change
// itself got no answer at all (the change is then not sent, or not known).
TSchedOutcome Sched_Write(const TSchedEvent *Ev, bool Exists, const TSchedStation &At);
// Type is "update" or "add".
bool Sched_Send(const QString &Type, const TSchedEvent *Ev, const TSchedStation &At);
// Saves the current list into a new backup file; false when there was no
// answer or the file could not be written.
bool Sched_Backup(const TSchedStation &At);

// The same on the instance the settings name now (one snapshot per call).
bool Sched_List(TSchedEvents *Events, bool Local);
bool Sched_State(bool &IsOn, bool Local);
bool Sched_SetState(bool TurnOn, bool Local);
bool Sched_Run(const QString &AId, bool SkipNext, bool Local);
TSchedOutcome Sched_Switch(bool TurnOn, bool Local);
TSchedOutcome Sched_Start(const QString &AId, bool SkipNext, bool Local);
bool Sched_Delete(const QString &AId, bool Local);
TSchedOutcome Sched_Remove(const QString &AId, bool Local);
bool Sched_Send(const QString &Type, const TSchedEvent *Ev, bool Local);
inline bool Sched_Update(const TSchedEvent *Ev, bool Local) { return Sched_Send(QStringLiteral("update"), Ev, Local); }
inline bool Sched_Add(const TSchedEvent *Ev, bool Local) { return Sched_Send(QStringLiteral("add"), Ev, Local); }
TSchedOutcome Sched_Write(const TSchedEvent *Ev, bool Exists, bool Local);
bool Sched_Backup(bool Local);

// The active profile's name for backup file names; set when a profile is loaded.
void SetSchedProfileName(const QString &Name);
QString SchedProfileName();

// The scheduler control of the RadioBOSS backend; it only delegates.
class TRadioBOSSScheduler : public ISchedulerControl {
public:
    bool List(TSchedEvents *Events, const TSchedStation &At) override;
    bool State(bool &IsOn, const TSchedStation &At) override;
    bool SetState(bool TurnOn, const TSchedStation &At) override;
    bool Run(const QString &AId, bool SkipNext, const TSchedStation &At) override;
    bool Delete(const QString &AId, const TSchedStation &At) override;
    bool Update(const TSchedEvent *Ev, const TSchedStation &At) override;
    bool Add(const TSchedEvent *Ev, const TSchedStation &At) override;
    TSchedOutcome Write(const TSchedEvent *Ev, bool Exists, const TSchedStation &At) override;
    TSchedOutcome Switch(bool TurnOn, const TSchedStation &At) override;
    TSchedOutcome Start(const QString &AId, bool SkipNext, const TSchedStation &At) override;
    TSchedOutcome Remove(const QString &AId, const TSchedStation &At) override;
};
