/*
 * Sends the stored command line on a control created for that one call, then sorts the outcome
 * into accepted, refused or unanswered.
 */
#include "playoutsidecommand.h"

#include "radiobossbackend.h"

TPlayoutSideCommand::TAnswer TPlayoutSideCommand::Send(TBackendKind Kind, TTarget Target) const {
    const IPlayoutControlPtr ctl = CreatePlayout(Kind);
    if (!ctl)
        return TAnswer::Refused;
    // Read on the thread the command ran on.
    return ctl->SendCommand(FLine, Target) ? TAnswer::Accepted
           : ctl->LastNoAnswer()           ? TAnswer::NoAnswer
                                           : TAnswer::Refused;
}
