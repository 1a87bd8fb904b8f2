#include "msgmove.h"

#include "files/bgsession.h"
#include "files/serverwrite.h"
#include "msgnames.h"

namespace {
TServerWriteResult MoveTo(TBgSession &S, const TMsgMoveJob &Job, const QString &Name) {
    TServerWrite w;
    w.Kind = TWriteKind::Rename;
    w.From = Job.From;
    w.To = MsgJoin(Job.ToDir, Name);
    return ServerWrite(*S.Session, w);
}
} // namespace

TMsgMoveResult MsgMoveOnSession(TBgSession &S, const TMsgMoveJob &Job) {
    TMsgMoveResult r;
    if (!S.Session) {
        r.Why = QStringLiteral("no session");
        return r;
    }
    if (Job.MakeDir) {
        // Also tried when the parent cannot be listed: a failure there shows
        // in the move that follows.
        TServerWrite dir;
        dir.Kind = TWriteKind::MakeDir;
        dir.To = Job.ToDir;
        ServerWrite(*S.Session, dir);
    }
    TServerWriteResult first = MoveTo(S, Job, Job.Name);
    r.Outcome = first.Outcome;
    if (first.Ok()) {
        r.Ok = true;
        r.NewName = Job.Name;
        return r;
    }
    r.Why = first.Error;
    r.Reason = first.Reason;
    // Only a name known to be taken, or a move the server refused, tries the
    // clash name; a name whose state cannot be told stops here.
    if (Job.ClashName.isEmpty() || first.Outcome == TWriteOutcome::CannotTell)
        return r;
    const TServerWriteResult second = MoveTo(S, Job, Job.ClashName);
    if (second.Ok()) {
        r.Ok = true;
        r.NewName = Job.ClashName;
        r.Outcome = TWriteOutcome::Done;
        return r;
    }
    r.Why += QStringLiteral("; ") + second.Error;
    if (second.Outcome == TWriteOutcome::CannotTell)
        r.Outcome = TWriteOutcome::CannotTell;
    if (r.Reason.isEmpty())
        r.Reason = second.Reason;
    return r;
}

QString MoveRefusalText(const TMsgMoveResult &R, const QString &Name) {
    if (R.Ok)
        return QString();
    TServerWriteResult w;
    w.Outcome = R.Outcome;
    w.Reason = R.Reason;
    return ServerWriteRefusalText(w, Name);
}
