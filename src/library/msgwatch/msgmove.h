#pragma once
// Moving a message file on the file server, as the watcher's worker does it
// with its own session, through the one write routine: the target folder is
// made when missing, and a name in the target folder counts as free only
// when the folder's listing shows it free. A taken name gives the clash
// name; a name whose state cannot be told is never renamed onto (the move is
// refused and says why).

#include "files/serverwrite.h"

#include <QString>

struct TBgSession;

struct TMsgMoveJob {
    QString From;      // server path of the message
    QString ToDir;     // target folder
    QString Name;      // the name wanted there
    QString ClashName; // taken when Name is; "" refuses instead
    bool MakeDir = false; // make ToDir when its parent does not list it
};

struct TMsgMoveResult {
    bool Ok = false;
    QString NewName; // the name it got
    QString Why;     // for the log, when it failed
    // Why it was not moved: the name taken (Exists), the folder that could
    // not be read (CannotTell) or the server's refusal (Failed, Reason its words).
    TWriteOutcome Outcome = TWriteOutcome::Failed;
    QString Reason;
};

TMsgMoveResult MsgMoveOnSession(TBgSession &S, const TMsgMoveJob &Job);

// Why a move of the message Name was not done, for the presenter ("" when
// it was done or the server said nothing).
QString MoveRefusalText(const TMsgMoveResult &R, const QString &Name);
