/*
 * Tells by generation number whether a job's answer is stale, and logs the drop when it is.
 */
#include "library/playerholding.h"

#include "core/log.h"

bool HoldingDropped(const TPlayerHolding &Now, quint64 Started, const QString &Unit, const QString &Routine,
                    const QString &Detail)
{
    if (Now.Generation == Started)
        return false;
    WriteLog(true, Unit, Routine, QStringLiteral("dropped: the player holds another file"), Detail);
    return true;
}
