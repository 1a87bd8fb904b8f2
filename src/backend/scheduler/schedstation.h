#pragma once
// One playout instance as it stood when a scheduler operation began: its
// address and login, main or local, and the profile it belongs to. Every
// scheduler request is made with one, taken once per operation on the
// window's thread, so that all requests of an operation (the backup's
// listing, the change, a re-read) go to the station it was made for, even
// when a profile is loaded meanwhile.

#include "backend/backendtypes.h"
#include "backend/bossinstances.h"

#include <QString>

class TSchedStation {
public:
    // The instance Target names in the settings now.
    static TSchedStation Now(TTarget Target);
    TSchedStation(TTarget Target, const TBossInstance &Instance, const QString &Profile, int Epoch)
        : FTarget(Target), FInstance(Instance), FProfile(Profile), FEpoch(Epoch) {}

    TTarget Target() const { return FTarget; }
    bool Local() const { return IsLocal(FTarget); }
    const TBossInstance &Instance() const { return FInstance; }
    // The profile's name for backup file names.
    const QString &Profile() const { return FProfile; }
    // Another profile was loaded since: a request not yet sent is not sent.
    bool Gone() const;

private:
    TTarget FTarget;
    TBossInstance FInstance;
    QString FProfile;
    int FEpoch;
};

// A profile was loaded: operations of the one before send nothing more.
void SchedStationsChanged();
