/*
 * Maps each kind to one call on the playout control and hands back that call's answer; only the
 * relay start and the cast title use the stored text.
 */
#include "nowcommand.h"

bool TNowCommand::Send(IPlayoutControl &Ctl, TTarget Target) const {
    switch (FKind) {
    case Stop: return Ctl.SendCommand(QStringLiteral("stop"), Target);
    case RelayStop: return Ctl.SendCommand(QStringLiteral("relaystop"), Target);
    case RelayStart: return Ctl.SendCommand(QStringLiteral("relaystart ") + FValue, Target);
    case Connect: return Ctl.SendCommand(QStringLiteral("connect"), Target);
    case Disconnect: return Ctl.SendCommand(QStringLiteral("disconnect"), Target);
    case CastTitle: return Ctl.SetCastTitle(FValue, Target);
    case StopOverlays: return Ctl.StopOverlays(Target);
    }
    // No listed kind gets here.
    return false;
}
