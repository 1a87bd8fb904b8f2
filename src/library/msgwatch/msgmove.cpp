#include "msgmove.h"

#include "files/bgsession.h"
#include "msgnames.h"

namespace {
void EnsureFolder(TBgSession &S, const QString &Dir) {
    const int slash = Dir.lastIndexOf(QLatin1Char('/'));
    const QString parent = slash > 0 ? Dir.left(slash) : QStringLiteral("/");
    // Also made when the parent cannot be listed: a failure there shows in
    // the rename that follows.
    if (BgNameTaken(S, parent, Dir.mid(slash + 1)) != TExists::Present)
        S.Session->MakeDir(Dir);
}

enum class TTry { Moved, Taken, CannotTell, Refused };

TTry RenameIfFree(TBgSession &S, const TMsgMoveJob &Job, const QString &Name, QString &Why) {
    switch (BgNameTaken(S, Job.ToDir, Name)) {
    case TExists::CannotTell:
        Why = QStringLiteral("cannot tell whether the name is free: ") + Name;
        return TTry::CannotTell;
    case TExists::Present:
        Why = QStringLiteral("name taken: ") + Name;
        return TTry::Taken;
    case TExists::Absent:
        break;
    }
    if (S.Session->Rename(Job.From, MsgJoin(Job.ToDir, Name)))
        return TTry::Moved;
    Why = S.Session->LastError();
    return TTry::Refused;
}
} // namespace

TMsgMoveResult MsgMoveOnSession(TBgSession &S, const TMsgMoveJob &Job) {
    TMsgMoveResult r;
    if (!S.Session) {
        r.Why = QStringLiteral("no session");
        return r;
    }
    if (Job.MakeDir)
        EnsureFolder(S, Job.ToDir);
    QString why;
    const TTry first = RenameIfFree(S, Job, Job.Name, why);
    if (first == TTry::Moved) {
        r.Ok = true;
        r.NewName = Job.Name;
        return r;
    }
    r.Why = why;
    // Only a name known to be taken, or a rename the server refused, tries
    // the clash name; a name whose state cannot be told stops here.
    if (Job.ClashName.isEmpty() || first == TTry::CannotTell)
        return r;
    if (RenameIfFree(S, Job, Job.ClashName, why) == TTry::Moved) {
        r.Ok = true;
        r.NewName = Job.ClashName;
        return r;
    }
    r.Why += QStringLiteral("; ") + why;
    return r;
}
