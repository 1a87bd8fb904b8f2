#include "msgtrim.h"

#include "core/log.h"
#include "files/bgsession.h"
#include "files/lefttemps.h"
#include "msgnames.h"

#include <QRandomGenerator>

namespace {
const QString Unit = QStringLiteral("MsgWatch");

QString DirOf(const QString &Path) {
    const int slash = int(Path.lastIndexOf(QLatin1Char('/')));
    return slash <= 0 ? QStringLiteral("/") : Path.left(slash);
}

// A temporary file of ours goes again; one that stays is noted in the log
// and for the next connect to its server (Mark).
void Drop(IFileSession &S, const QString &Path, TLeftTemps::TMark &Mark) {
    if (!S.IsConnected())
        S.Connect();
    if (S.DeleteFile(Path))
        return;
    WriteLog(false, Unit, QStringLiteral("MsgTrim"), QStringLiteral("temporary file left behind: ") + S.LastError(),
             Path);
    Mark.Left();
}
} // namespace

TMsgTrimResult MsgTrimOnSession(TBgSession &S, const TMsgTrimJob &Job, const TReopenSession &Reopen,
                                ITransferObserver *Observer, const std::function<void()> &Moving) {
    TMsgTrimResult r;
    if (!S.Session) {
        r.Error = QStringLiteral("no session");
        return r;
    }
    IFileSession &s = *S.Session;
    const QString dir = DirOf(Job.Target);
    // Its own name unless the trimmed file replaces the message of the same
    // name: another file there is never replaced, and nothing is moved. A
    // name the folder's listing cannot tell about stops it here, before the
    // original moves (it could not come back under such a name either).
    const bool ownName = Job.Target.compare(Job.Move.From, Qt::CaseInsensitive) == 0;
    QString why;
    const TExists taken = ServerNameState(s, dir, ServerFileName(Job.Target), QString(), nullptr, &why);
    if (taken == TExists::CannotTell || s.LastListingGaps().MayHide(ServerFileName(Job.Target)) ||
        s.LastListingGaps().MayHide(ServerFileName(Job.Move.From))) {
        r.Write.Outcome = TWriteOutcome::CannotTell;
        r.Error = QStringLiteral("cannot tell whether the name is taken: ") + why;
        return r;
    }
    if (taken == TExists::Present && !ownName) {
        r.Write.Outcome = TWriteOutcome::Exists;
        r.Error = QStringLiteral("a file of the new name exists");
        return r;
    }
    // Up under a name of ours that is no message name (the polls pass it by).
    TServerWrite up;
    up.Kind = TWriteKind::Upload;
    up.From = Job.WorkFile;
    up.To = MsgJoin(dir, QStringLiteral("kvx-trim-%1.part").arg(QRandomGenerator::global()->generate(), 8, 16,
                                                                 QLatin1Char('0')));
    r.Write = ServerWrite(s, up, Observer, Reopen);
    if (!r.Write.Ok()) {
        r.Error = QStringLiteral("upload failed: ") + r.Write.Error;
        return r;
    }
    // Marked while it lies beside the message: the program's end notes it
    // when the trim cannot finish.
    TLeftTemps::TMark mark(s.ServerId(), up.To);
    // Where the session breaks once the original moves (the answer lost may
    // be that of a step done), the steps end on a session opened anew, as
    // the server holds the files then.
    TBgSession fresh;
    const auto anew = [&]() -> TBgSession * {
        if (s.IsConnected() && !s.LastFailureDropped())
            return &S;
        if (!fresh.Session && Reopen) {
            fresh.Mode = S.Mode;
            fresh.Roots = S.Roots;
            fresh.Session = Reopen();
        }
        return fresh.Session ? &fresh : nullptr;
    };
    const auto there = [](TBgSession &On, const QString &Path) {
        return ServerNameState(*On.Session, DirOf(Path), ServerFileName(Path)) == TExists::Present;
    };
    struct TClose {
        TBgSession &B;
        ~TClose() { BgClose(B); }
    } close{fresh};
    if (Moving)
        Moving();
    r.Move = MsgMoveOnSession(S, Job.Move);
    if (!r.Move.Ok) {
        TBgSession *on = anew();
        const QString moved = MsgJoin(Job.Move.ToDir, Job.Move.Name);
        if (on && on != &S && !there(*on, Job.Move.From) && there(*on, moved)) {
            // The move was done, only its answer lost: the original comes back.
            TMsgMoveJob back;
            back.From = moved;
            back.ToDir = DirOf(Job.Move.From);
            back.Name = ServerFileName(Job.Move.From);
            if (!MsgMoveOnSession(*on, back).Ok) {
                r.Place = TMsgTrimPlace::Aside;
                r.OriginalName = Job.Move.Name;
            }
        }
        r.MoveRefused = true;
        r.Error = QStringLiteral("original not moved: ") + r.Move.Why;
        Drop(on ? *on->Session : s, up.To, mark);
        return r;
    }
    r.OriginalName = r.Move.NewName;
    TServerWrite place;
    place.Kind = TWriteKind::Rename;
    place.From = up.To;
    place.To = Job.Target;
    r.Write = ServerWrite(s, place);
    if (r.Write.Ok()) {
        r.Place = TMsgTrimPlace::Trimmed;
        return r;
    }
    r.Error = QStringLiteral("trimmed file not placed: ") + r.Write.Error;
    TBgSession *on = anew();
    if (!on) {
        r.Place = TMsgTrimPlace::Aside;
        WriteLog(false, Unit, QStringLiteral("MsgTrim"), QStringLiteral("original not moved back: no session"),
                 MsgJoin(Job.Move.ToDir, r.OriginalName));
        mark.Left();
        return r;
    }
    if (on != &S && there(*on, Job.Target) && !there(*on, up.To)) {
        // The trimmed file took the place, only the answer was lost.
        r.Write.Outcome = TWriteOutcome::Done;
        r.Error.clear();
        r.Place = TMsgTrimPlace::Trimmed;
        return r;
    }
    Drop(*on->Session, up.To, mark);
    TMsgMoveJob back;
    back.From = MsgJoin(Job.Move.ToDir, r.OriginalName);
    back.ToDir = DirOf(Job.Move.From);
    back.Name = ServerFileName(Job.Move.From);
    const TMsgMoveResult b = MsgMoveOnSession(*on, back);
    if (b.Ok) {
        r.OriginalName.clear();
        return r;
    }
    r.Place = TMsgTrimPlace::Aside;
    WriteLog(false, Unit, QStringLiteral("MsgTrim"), QStringLiteral("original not moved back: ") + b.Why, back.From);
    return r;
}
