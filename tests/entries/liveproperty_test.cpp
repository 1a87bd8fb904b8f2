// The on-air routine's requests against a small model of RadioBOSS's list,
// with random changes of the presenter's (each made on the list as last
// shown), other hands' changes between them and between a request's list
// read and the request itself, the playout moving on, the cue mark, and
// every kind of answer (also one that comes after the window gave up on
// it). The model gives each entry an id the routine never sees: it tells
// which entry a request really touched, and whether what is said of it holds.
#include "support/liveentryfortests.h"
#include "onair/listalignment.h"
#include "onair/liverequests.h"

#include "support/stubplayout.h"

#include <QHash>
#include <QStringList>
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>
#include <rapidcheck/state.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <sstream>
#include <vector>

namespace {
const QStringList Pool = {"E:\\a.mp3", "E:\\b.mp3", "jingle.mp3", "stop.command"};

// Late: no answer within the window's wait, and made once RadioBOSS gets to
// it (at its next request).
enum class TAnswerMode { Applied, Refused, Silent, AppliedSilent, Late };
const char *Name(TAnswerMode M) {
    switch (M) {
    case TAnswerMode::Applied: return "applied";
    case TAnswerMode::Refused: return "refused";
    case TAnswerMode::Silent: return "silent";
    case TAnswerMode::AppliedSilent: return "applied without answer";
    case TAnswerMode::Late: return "made late";
    }
    return "?";
}

struct TModelEntry {
    int Id = 0;
    QString File;
};

// What one request did at the peer: the list before and after, whether it
// was made, and the ids it touched.
// Known: the list as the routine last read it, with its own changes since
// (another hand acted between its read and this request when it differs
// from the real one).
struct TPeerOp {
    QString Kind;
    QList<TModelEntry> Before, After;
    QList<int> Touched; // deleted, moved or started; the new one for an insert
    int PlayingBefore = -1; // the playing row when the request came
    bool Answered = false;  // applied or refused in time
    bool Late = false;      // made after the window gave up on it
    bool Interposed = false;
    QList<TModelEntry> KnownBefore, KnownAfter;
    QList<int> KnownTouched;
    int KnownPlaying = -1;
};

// The playout's list and its playing row.
struct TPeerList {
    QList<TModelEntry> List;
    int Playing = -1;
};

// A change as RadioBOSS makes it on a list: false when it refuses it.
// Touched gets what it touched; NewId: the id an insert gets.
using TMake = std::function<bool(TPeerList &L, QList<int> &Touched, int NewId)>;

// RadioBOSS's list as the playout simulator keeps it: positions from 1, -1
// the end, -2 after the playing entry; answers as the test tells.
class TModelPeer : public TStubPlayout {
public:
    QList<TModelEntry> List;
    int Playing = -1; // row of the playing entry
    int NextId = 1;
    QList<TAnswerMode> Modes; // one per change request, in turn (Applied when out)
    QList<TPeerOp> Ops;
    QList<TPeerOp> LateOps; // changes made late, when they were made
    int Reads = 0;
    // Another hand's change, made right before the change request number
    // InterposeAt after the routine's next list read (then cleared).
    std::function<void(TModelPeer &)> Interpose;
    int InterposeAt = 0;

    TCtlResult GetPlaylist(TTarget, TPlaylistData &D, QString &) override {
        Settle();
        ++Reads;
        for (int i = 0; i < List.size(); ++i)
            D.Entries.append({List[i].File, QString(), QString(), QString::number(i + 1), QString()});
        FKnown = {List, Playing};
        FSinceRead = 0;
        FRead = true;
        return crOk;
    }
    TCtlResult GetPlaybackInfo(TTarget, TPlaybackData &D, QString &) override {
        Settle();
        D.PlaylistPos = QString::number(Playing + 1);
        FKnown.Playing = Playing;
        return crOk;
    }
    bool AddEntry(int Pos, const QString &File, const QString &, TTarget) override {
        return Change(QStringLiteral("insert"), [Pos, File](TPeerList &L, QList<int> &Touched, int NewId) {
            if (Pos < -2 || Pos == 0)
                return false;
            const int at = Pos == -1   ? int(L.List.size())
                           : Pos == -2 ? L.Playing + 1
                                       : std::min(Pos - 1, int(L.List.size()));
            L.List.insert(at, {NewId, File});
            Touched << NewId;
            if (L.Playing >= 0 && at <= L.Playing)
                ++L.Playing;
            return true;
        });
    }
    bool DeleteEntry(const QString &Idx, TTarget) override {
        return Change(QStringLiteral("delete"), [Idx](TPeerList &L, QList<int> &Touched, int) {
            QList<int> rows;
            for (const QString &p : Idx.split(QLatin1Char(','))) {
                const int i = p.toInt() - 1;
                if (i < 0 || i >= L.List.size())
                    return false;
                if (!rows.contains(i))
                    rows << i;
            }
            std::sort(rows.begin(), rows.end(), std::greater<int>());
            for (int i : rows) {
                Touched << L.List[i].Id;
                L.List.removeAt(i);
                if (i < L.Playing)
                    --L.Playing;
                else if (i == L.Playing)
                    L.Playing = -1;
            }
            return true;
        });
    }
    bool MoveEntry(int From, int To, TTarget) override {
        return Change(QStringLiteral("move"), [From, To](TPeerList &L, QList<int> &Touched, int) {
            if (From < 1 || From > L.List.size() || To < 1)
                return false;
            const int f = From - 1, t = std::min(To, int(L.List.size())) - 1;
            const int playingId = L.Playing >= 0 ? L.List[L.Playing].Id : -1;
            Touched << L.List[f].Id;
            L.List.move(f, t);
            L.Playing = -1;
            for (int i = 0; i < L.List.size(); ++i)
                if (L.List[i].Id == playingId)
                    L.Playing = i;
            return true;
        });
    }
    bool StartEntry(int Idx, TTarget) override {
        return Change(QStringLiteral("start"), [Idx](TPeerList &L, QList<int> &Touched, int) {
            if (Idx < 1 || Idx > L.List.size())
                return false;
            L.Playing = Idx - 1;
            Touched << L.List[L.Playing].Id;
            return true;
        });
    }
    QString LastRefusal() const override { return FRefusal; }
    bool LastNoAnswer() const override { return FNoAnswer; }

    // A change that came late is made now, before anything else.
    void Settle() {
        if (!FLate)
            return;
        TPeerOp op = *FLate;
        FLate.reset();
        TPeerList l{List, Playing};
        op.Before = List;
        op.PlayingBefore = Playing;
        if (FLateMake(l, op.Touched, NextId)) {
            ++NextId;
            List = l.List;
            Playing = l.Playing;
        } else {
            op.Touched.clear();
        }
        op.After = List;
        LateOps << op;
    }
    bool LatePending() const { return FLate.has_value(); }

private:
    QString FRefusal;
    bool FNoAnswer = false;
    TPeerList FKnown;
    int FSinceRead = 0;
    bool FRead = false;
    std::optional<TPeerOp> FLate;
    TMake FLateMake;

    bool Change(const QString &Kind, const TMake &Make) {
        Settle();
        const TAnswerMode mode = Modes.isEmpty() ? TAnswerMode::Applied : Modes.takeFirst();
        TPeerOp op;
        op.Kind = Kind;
        if (Interpose && FRead && FSinceRead == InterposeAt) {
            Interpose(*this);
            Interpose = nullptr;
            op.Interposed = true;
        }
        ++FSinceRead;
        op.Before = List;
        op.PlayingBefore = Playing;
        op.KnownBefore = FKnown.List;
        op.KnownPlaying = FKnown.Playing;
        FRefusal.clear();
        FNoAnswer = false;
        bool made = false;
        if (mode == TAnswerMode::Applied || mode == TAnswerMode::AppliedSilent) {
            TPeerList l{List, Playing};
            made = Make(l, op.Touched, NextId);
            if (made) {
                List = l.List;
                Playing = l.Playing;
                Make(FKnown, op.KnownTouched, NextId);
                ++NextId;
            }
        }
        op.After = List;
        op.KnownAfter = FKnown.List;
        if (!made) {
            op.Touched.clear();
            op.KnownTouched.clear();
        }
        op.Answered = mode == TAnswerMode::Applied || mode == TAnswerMode::Refused;
        op.Late = mode == TAnswerMode::Late;
        if (mode == TAnswerMode::Late) {
            FLate = op;
            FLateMake = Make;
        }
        Ops << op;
        if (mode == TAnswerMode::Silent || mode == TAnswerMode::AppliedSilent || mode == TAnswerMode::Late) {
            FNoAnswer = true;
            return false;
        }
        if (!made) {
            FRefusal = QStringLiteral("Error: refused");
            return false;
        }
        return true;
    }
};

QStringList FilesOf(const QList<TModelEntry> &L) {
    QStringList r;
    for (const TModelEntry &e : L)
        r << e.File;
    return r;
}

int RowOf(const QList<TModelEntry> &L, int Id) {
    for (int i = 0; i < L.size(); ++i)
        if (L[i].Id == Id)
            return i;
    return -1;
}

QString Show(const QList<TModelEntry> &L) {
    QStringList r;
    for (const TModelEntry &e : L)
        r << QStringLiteral("%1#%2").arg(e.File.section(QLatin1Char('\\'), -1)).arg(e.Id);
    return r.join(QLatin1Char(' '));
}

// A change that got no answer: once the window read the list again, where
// its entry stands is said from the list as it was when the request went
// and the list read since.
struct TSilentCheck {
    TLiveRequest::TKind Kind = TLiveRequest::Insert;
    QString File;          // an insert's file
    QStringList Before;    // each row's file as the request was judged on
    int SentPos = -1;      // an insert's position
    TLiveSilent Silent;    // a move, delete or start: its rows as read
    QList<int> Ids;        // the ids of those rows
    int Made = -1;         // an insert's new entry, once made
    bool Late = false;     // made when RadioBOSS got to it
    bool Unsure = false;   // another hand changed the list meanwhile
};

// The system: the peer, the list as the window last showed it (and its
// playing row), the cue mark, and a change whose answer did not come.
struct TWorld {
    TModelPeer Peer;
    QList<TModelEntry> Shown;
    int ShownPlaying = -1;
    bool Confusable = false; // another hand put in a namesake since the list was shown
    std::optional<TLiveEntry> Mark;
    int MarkId = -1;
    std::optional<TSilentCheck> Silent;
};

struct TNoModel {};
using TCmd = rc::state::Command<TNoModel, TWorld>;

// May the request that chose Chosen (a row of Shown) have touched Id (a row
// of Now)? Its own entry. When another hand put in a file of the list since
// it was shown, or the presenter's own earlier change went in before the
// window read the list again (Confusable), the lists alone cannot tell which
// of two namesakes is which: then a namesake that stands on the chosen row
// or beside one of the chosen one's neighbours, or the only one of its file
// then and now (taken out and put in again elsewhere, it cannot be told
// from one that moved).
bool MayBe(const QList<TModelEntry> &Shown, int ChosenRow, const QList<TModelEntry> &Now, int Id, bool Confusable) {
    const TModelEntry &c = Shown[ChosenRow];
    if (Id == c.Id)
        return true;
    const int row = RowOf(Now, Id);
    if (!Confusable || row < 0 || Now[row].File != c.File)
        return false;
    const QStringList shown = FilesOf(Shown), now = FilesOf(Now);
    auto at = [](const QStringList &L, int I) { return I >= 0 && I < L.size() ? L[I] : QStringLiteral("<edge>"); };
    return row == ChosenRow || at(shown, ChosenRow - 1) == at(now, row - 1) ||
           at(shown, ChosenRow + 1) == at(now, row + 1) || (shown.count(c.File) == 1 && now.count(c.File) == 1);
}

// Whether Now lines up with Shown as well without its row Row as with it
// (the longest common subsequences): Now then reads as Shown with that
// row's entry taken out.
bool ReadsAsTakenOut(const QStringList &Shown, int Row, const QStringList &Now) {
    auto common = [&Now](const QStringList &A) {
        std::vector<int> prev(size_t(Now.size() + 1), 0), cur(prev.size(), 0);
        for (const QString &f : A) {
            for (int j = 1; j <= Now.size(); ++j)
                cur[size_t(j)] = f == Now[j - 1] ? prev[size_t(j - 1)] + 1 : std::max(prev[size_t(j)], cur[size_t(j - 1)]);
            std::swap(prev, cur);
        }
        return prev.back();
    };
    QStringList without = Shown;
    without.removeAt(Row);
    return common(without) == common(Shown);
}

// An entry chosen on the list as shown, with where it stood in the run.
TLiveEntry EntryAt(const TWorld &W, int Row) {
    const TLiveEntry::TRun run = W.ShownPlaying < 0 || Row > W.ShownPlaying ? TLiveEntry::ToCome
                                 : Row == W.ShownPlaying                    ? TLiveEntry::Playing
                                                                            : TLiveEntry::Played;
    return TLiveEntryForTests::Make(FilesOf(W.Shown), Row, QString::number(Row + 1), W.Shown[Row].File, run);
}

// Another hand's change of the list: another presenter, a studio, the
// scheduler, or the playout moving on. Whether it put in a namesake.
enum TOtherKind { PlayedAndRemoved, Played, StartAnother, OtherInsert, InsertNamesake, OtherDelete, OtherKinds };
const char *const OtherNames[] = {"played and removed", "played",           "starts another",
                                  "insert",             "insert a namesake", "delete"};
bool OtherHandActs(TModelPeer &P, TOtherKind Kind, int Pick, int File) {
    switch (Kind) {
    case PlayedAndRemoved:
    case Played:
        if (P.List.isEmpty())
            break;
        if (Kind == PlayedAndRemoved && P.Playing >= 0) {
            P.List.removeAt(P.Playing);
            P.Playing = P.List.isEmpty() ? -1 : std::min(P.Playing, int(P.List.size()) - 1);
        } else {
            P.Playing = std::min(P.Playing + 1, int(P.List.size()) - 1);
        }
        break;
    case StartAnother:
        if (!P.List.isEmpty())
            P.Playing = Pick % int(P.List.size());
        break;
    case OtherInsert: // a file of its own
    case InsertNamesake: {
        const int at = Pick % (P.List.size() + 1);
        P.List.insert(
            at, {P.NextId, Kind == InsertNamesake ? Pool[File] : QStringLiteral("E:\\other-%1.mp3").arg(P.NextId)});
        ++P.NextId;
        if (P.Playing >= 0 && at <= P.Playing)
            ++P.Playing;
        return Kind == InsertNamesake;
    }
    case OtherDelete:
        if (!P.List.isEmpty()) {
            const int i = Pick % int(P.List.size());
            P.List.removeAt(i);
            if (i < P.Playing)
                --P.Playing;
            else if (i == P.Playing)
                P.Playing = -1;
        }
        break;
    case OtherKinds: break;
    }
    return false;
}

// The window reads the list (and the playing position with it): it shows
// what is there, the cue mark follows its entry or is dropped, and what is
// said of a change that got no answer is checked against the peer.
void ReadAgain(TWorld &W) {
    TPlaylistData d;
    QString error;
    W.Peer.GetPlaylist(tgMain, d, error); // RadioBOSS makes what it was late with first
    const QList<TModelEntry> now = W.Peer.List;
    const QStringList files = FilesOf(now);
    if (W.Mark) {
        const QList<TModelEntry> shown = W.Shown;
        const int was = W.Mark->Row();
        QStringList index;
        for (int i = 0; i < now.size(); ++i)
            index << QString::number(i + 1);
        const TLiveEntry::TFound f = W.Mark->Follow(files, index);
        if (f == TLiveEntry::Found) {
            const int id = now[W.Mark->Row()].Id;
            RC_LOG() << "mark followed to row " << W.Mark->Row() << "\n";
            RC_ASSERT(id == W.MarkId || MayBe(shown, was, now, id, W.Confusable));
            W.MarkId = id;
        } else {
            // Dropped: gone only when it is not there, or when the list
            // reads as the marked entry taken out while namesakes cannot be
            // told apart (as for a chosen entry said gone, below).
            if (f == TLiveEntry::Gone)
                RC_ASSERT(RowOf(now, W.MarkId) < 0 ||
                          (W.Confusable && ReadsAsTakenOut(FilesOf(shown), was, files)));
            W.Mark.reset();
            W.MarkId = -1;
        }
    }
    if (W.Silent) {
        TSilentCheck &c = *W.Silent;
        if (c.Late && !W.Peer.LateOps.isEmpty())
            c.Made = c.Kind == TLiveRequest::Insert ? W.Peer.LateOps.last().Touched.value(0, -1) : -1;
        if (c.Kind == TLiveRequest::Insert) {
            const int row = LiveInsertStands(c.Before, files, c.File, c.SentPos, W.Peer.Playing + 1);
            RC_LOG() << "unanswered insert said at row " << row << " (made #" << c.Made << ")\n";
            if (row >= 0)
                RC_ASSERT((c.Made >= 0 && now[row].Id == c.Made) || c.Unsure);
            if (row == -1)
                RC_ASSERT(c.Made < 0 || RowOf(now, c.Made) < 0 || c.Unsure);
        } else {
            for (int k = 0; k < c.Silent.Rows.size(); ++k) {
                const int made = c.Silent.Rows.size() == 1 ? c.Silent.MadeRow : -1;
                const int row = LiveEntryStands(c.Silent.Before, c.Silent.Rows[k], made, files);
                RC_LOG() << "unanswered change: entry #" << c.Ids.value(k) << " said at row " << row << "\n";
                if (row >= 0)
                    RC_ASSERT(now[row].Id == c.Ids.value(k) || c.Unsure);
                if (row == -1)
                    RC_ASSERT(RowOf(now, c.Ids.value(k)) < 0 || c.Unsure);
            }
        }
        W.Silent.reset();
    }
    W.Shown = now;
    W.ShownPlaying = W.Peer.Playing;
    W.Confusable = false;
}

// One change of the presenter's, made on the list as shown, sent at once.
struct TPresenterChange : TCmd {
    enum TKind {
        InsBefore, InsAfter, InsNext, InsEnd, MoveUp, MoveDown, MoveTo, Delete, DeleteTwo, Start, Edit, SetMark,
        StartMark, Kinds
    };
    // The cue mark's keys come more often: its start needs a mark set before.
    TKind Kind = [] {
        const int k = *rc::gen::inRange(0, int(Kinds) + 4);
        return k < int(Kinds) ? TKind(k) : k % 2 ? SetMark : StartMark;
    }();
    int Pick = *rc::gen::inRange(0, 1000), Pick2 = *rc::gen::inRange(0, 1000);
    int Rows = *rc::gen::inRange(1, 3); // inserts: how many rows
    QList<TAnswerMode> Modes = [] {
        QList<TAnswerMode> m;
        for (int x : *rc::gen::container<std::vector<int>>(3, rc::gen::inRange(0, 5)))
            m << TAnswerMode(x);
        return m;
    }();
    int File = *rc::gen::inRange(0, 4);
    bool Refresh = *rc::gen::element(true, true, false); // the window read the list again afterwards
    // Another hand acts between the routine's list read and its request
    // number InterposeAt after it (-1: not).
    int InterposeAt = *rc::gen::element(-1, -1, 0, 1);
    TOtherKind Interposed = TOtherKind(*rc::gen::inRange(0, int(OtherKinds)));
    // ... or once the request went unanswered, before the window reads again.
    bool OtherAfterSilence = *rc::gen::arbitrary<bool>();

    void run(const TNoModel &, TWorld &W) const override {
        const QList<TModelEntry> shown = W.Shown;
        const QList<TModelEntry> start = W.Peer.List;
        const bool needsRow = Kind != InsNext && Kind != InsEnd && Kind != StartMark;
        if (needsRow && shown.isEmpty())
            return;
        if (Kind == StartMark && !W.Mark)
            return;
        const int row = Kind == StartMark ? W.Mark->Row() : shown.isEmpty() ? -1 : Pick % int(shown.size());
        int row2 = shown.isEmpty() ? -1 : Pick2 % int(shown.size());
        if (Kind == MoveUp)
            row2 = row - 1;
        if (Kind == MoveDown)
            row2 = row + 1;
        if ((Kind == MoveUp || Kind == MoveDown || Kind == MoveTo || Kind == DeleteTwo) &&
            (row2 < 0 || row2 >= shown.size() || row2 == row))
            return;
        if (Kind == SetMark) {
            W.Mark = EntryAt(W, row);
            W.MarkId = shown[row].Id;
            return;
        }
        const QString file = Pool[File];

        TLiveChange change;
        switch (Kind) {
        case InsBefore:
        case InsAfter:
        case InsNext:
        case InsEnd: {
            const TLiveTarget place = Kind == InsBefore  ? TLiveTarget::BeforeEntry(EntryAt(W, row))
                                      : Kind == InsAfter ? TLiveTarget::AfterEntry(EntryAt(W, row))
                                      : Kind == InsNext  ? TLiveTarget::NextToPlay()
                                                         : TLiveTarget::End();
            QList<TLiveRequest> rows;
            for (int i = 0; i < Rows; ++i) {
                TLiveRequest r = TLiveRequest::InsertAt(place, Pool[(File + i) % Pool.size()], QStringLiteral("t"));
                r.Caption = r.File();
                rows << r;
            }
            change = LiveInsertChange(rows, place, false);
            break;
        }
        case MoveUp:
        case MoveTo:
        case MoveDown:
            change.Kind = TLiveChange::Move;
            change.Requests = {TLiveRequest::MoveTo(EntryAt(W, row), row2 > row
                                                                         ? TLiveTarget::AfterEntry(EntryAt(W, row2))
                                                                         : TLiveTarget::BeforeEntry(EntryAt(W, row2)))};
            break;
        case Delete:
        case DeleteTwo: {
            change.Kind = TLiveChange::Delete;
            QList<TLiveEntry> chosen = {EntryAt(W, row)};
            if (Kind == DeleteTwo)
                chosen << EntryAt(W, row2);
            TLiveRequest r = TLiveRequest::DeleteOf(chosen);
            r.Caption = shown[row].File;
            change.Requests = {r};
            break;
        }
        case Start:
        case StartMark: {
            change.Kind = TLiveChange::Start;
            TLiveRequest r = TLiveRequest::StartOf(Kind == StartMark ? *W.Mark : EntryAt(W, row));
            r.Caption = shown[row].File;
            change.Requests = {r};
            break;
        }
        case Edit:
            change = LiveEditChange(EntryAt(W, row), QStringLiteral("setvol 80.command"), QStringLiteral("80"),
                                    QStringLiteral("setvol 80"), shown[row].File, QString(), false);
            break;
        case SetMark:
        case Kinds: break;
        }
        // Beside a played entry (as shown) the window sends nothing.
        if (LiveChangeNeverAirs(change)) {
            const bool played = Kind == InsBefore ? row <= W.ShownPlaying : row < W.ShownPlaying;
            RC_ASSERT(played);
            return;
        }

        W.Peer.Modes = Modes;
        W.Peer.Ops.clear();
        W.Peer.LateOps.clear();
        const int pick = Pick2, otherFile = File;
        const TOtherKind interposed = Interposed;
        bool namesake = false;
        if (InterposeAt >= 0) {
            W.Peer.InterposeAt = InterposeAt;
            W.Peer.Interpose = [interposed, pick, otherFile, &namesake](TModelPeer &P) {
                namesake = OtherHandActs(P, interposed, pick, otherFile);
            };
        }
        const TLiveAnswer a = RunLiveRequests(change.Requests, &W.Peer, tgMain);
        const bool interposedDone = !W.Peer.Interpose && InterposeAt >= 0;
        W.Peer.Interpose = nullptr;
        const QList<TPeerOp> ops = W.Peer.Ops;
        const QStringList said = LiveChangeOutcome(change, a);
        std::ostringstream where;
        where << "shown: " << Show(shown).toStdString() << " playing " << W.ShownPlaying
              << "\nat start: " << Show(start).toStdString() << "\nafter: " << Show(W.Peer.List).toStdString()
              << " playing " << W.Peer.Playing << "\nsaid: " << said.join(QStringLiteral(" | ")).toStdString();
        RC_LOG() << where.str() << "\n";

        // Nothing sent twice, nothing sent that is said as not sent.
        RC_ASSERT(a.Outcomes.size() <= change.Requests.size());
        int sent = 0;
        for (TLiveOutcome o : a.Outcomes)
            sent += o != TLiveOutcome::NotSent ? 1 : 0;
        RC_ASSERT(sent == int(ops.size()));
        // What is said of each request is what the peer did.
        QList<int> opOf; // per request: its op, or -1
        for (int i = 0, k = 0; i < a.Outcomes.size(); ++i)
            opOf << (a.Outcomes[i] != TLiveOutcome::NotSent ? k++ : -1);
        for (int i = 0; i < a.Outcomes.size(); ++i) {
            if (opOf[i] < 0)
                continue;
            const TPeerOp &op = ops[opOf[i]];
            if (a.Outcomes[i] == TLiveOutcome::Applied)
                RC_ASSERT(!op.Touched.isEmpty());
            if (a.Outcomes[i] == TLiveOutcome::Refused)
                RC_ASSERT(op.Touched.isEmpty());
            RC_ASSERT((a.Outcomes[i] == TLiveOutcome::NoAnswer) == !op.Answered);
            // An insert said done stands where it is said to (its position),
            // in the list as the routine knew it.
            bool known = false;
            for (int k = 0; k <= opOf[i]; ++k)
                known = known || ops[k].Interposed;
            const QList<TModelEntry> &after = known ? op.KnownAfter : op.After;
            const QList<int> &touched = known ? op.KnownTouched : op.Touched;
            if (a.Outcomes[i] == TLiveOutcome::Applied && op.Kind == QLatin1String("insert") && a.Positions[i] > 0 &&
                !touched.isEmpty())
                RC_ASSERT(RowOf(after, touched.first()) + 1 == a.Positions[i]);
            if (a.Outcomes[i] == TLiveOutcome::Applied && op.Kind == QLatin1String("move") && !touched.isEmpty())
                RC_ASSERT(RowOf(after, touched.first()) + 1 == a.Destinations[i]);
        }
        // A chosen entry said gone was not in the list; or another hand put
        // in a namesake since the list was shown and the list now reads just
        // as the list shown with that entry taken out: without ids, the
        // entries of its file left are then the ones that stayed, and the
        // lists cannot tell otherwise.
        if (Kind == Start || Kind == Delete || Kind == Edit)
            if (a.Gone.contains(shown[row].File))
                RC_ASSERT(RowOf(start, shown[row].Id) < 0 ||
                          (W.Confusable && ReadsAsTakenOut(FilesOf(shown), row, FilesOf(start))));

        // What is said: done only when RadioBOSS made it and said so;
        // refused only when it answered and made nothing; no answer when
        // one did not come.
        auto saidAny = [&said](std::initializer_list<const char *> Keys) {
            for (const QString &l : said)
                for (const char *k : Keys)
                    if (l.startsWith(QLatin1String(k)))
                        return true;
            return false;
        };
        bool madeAnswered = false, refusedAnswered = false, silent = false;
        for (const TPeerOp &op : ops) {
            madeAnswered = madeAnswered || (op.Answered && !op.Touched.isEmpty());
            refusedAnswered = refusedAnswered || (op.Answered && op.Touched.isEmpty());
            silent = silent || !op.Answered;
        }
        const bool saidDone = saidAny({"OAL-Ins-Apnd-Msg", "OAL-Ins-Next-Msg", "OAL-Ins-Bef-Msg", "OAL-Ins-Aft-Msg",
                                       "OAL-Mov-Done-Msg", "OAL-Del-One-Msg", "OAL-Del-Conf-Msg", "OAL-Start-Done-Msg",
                                       "OAL-Edit-Done-Msg"});
        if (saidDone)
            RC_ASSERT(madeAnswered);
        if (Kind != Edit && Kind != InsBefore && Kind != InsAfter && madeAnswered)
            RC_ASSERT(saidDone);
        if (Kind == Edit && ops.size() >= 2 && ops[0].Answered && ops[1].Answered && !ops[1].Touched.isEmpty())
            RC_ASSERT(saidDone);
        if (saidAny({"OAL-Ins-Refused-Msg", "OAL-Mov-Refused-Msg", "OAL-Del-Refused-Msg", "OAL-Start-Refused-Msg",
                     "OAL-Edit-Refused-Msg"}))
            RC_ASSERT(refusedAnswered);
        RC_ASSERT(saidAny({"OAL-Chg-NoAnswer-Msg"}) == silent);
        RC_ASSERT(saidAny({"OAL-Ins-Played-Msg"}) == !a.Played.isEmpty());

        // Each request acts only on its chosen entry (or a namesake that
        // cannot be told from it), or on nothing. Once another hand acted
        // between the routine's read and a request, the request is judged
        // against the list as the routine knew it: the peer has no ids.
        bool known = false;
        for (int i = 0; i < ops.size(); ++i) {
            const TPeerOp &op = ops[i];
            known = known || op.Interposed;
            const QList<int> &touched = known ? op.KnownTouched : op.Touched;
            if (touched.isEmpty())
                continue;
            const QList<TModelEntry> &before = known ? op.KnownBefore : op.Before;
            const QList<TModelEntry> &after = known ? op.KnownAfter : op.After;
            const int playing = known ? op.KnownPlaying : op.PlayingBefore;
            const int made = touched.first();
            const int at = RowOf(after, made);
            switch (Kind) {
            case InsBefore: {
                // Right before the chosen row: the ones before it went in
                // before it, too; a later row right before the entry the
                // first one that went in stands before.
                RC_ASSERT(at + 1 < after.size());
                int first = -1;
                for (int k = 0; k < i && first < 0; ++k)
                    if (!(known ? ops[k].KnownTouched : ops[k].Touched).isEmpty())
                        first = k;
                if (first < 0) {
                    RC_ASSERT(MayBe(shown, row, before, after[at + 1].Id, W.Confusable));
                } else {
                    const QList<TModelEntry> &then = known ? ops[first].KnownAfter : ops[first].After;
                    const int firstId = (known ? ops[first].KnownTouched : ops[first].Touched).first();
                    RC_ASSERT(after[at + 1].Id == then.value(RowOf(then, firstId) + 1).Id);
                }
                // Where it would air: after the title that played when it went.
                RC_ASSERT(at > playing);
                break;
            }
            case InsAfter: {
                // Right after the chosen row, or after the one inserted before it.
                RC_ASSERT(at > 0);
                const int prev = after[at - 1].Id;
                bool ours = false;
                for (int k = 0; k < i; ++k)
                    ours = ours || (known ? ops[k].KnownTouched : ops[k].Touched).value(0, -1) == prev;
                RC_ASSERT(MayBe(shown, row, before, prev, W.Confusable) || ours);
                RC_ASSERT(at > playing);
                break;
            }
            case InsNext: break; // the playout's own place
            case InsEnd: RC_ASSERT(at == after.size() - 1); break;
            case MoveUp:
            case MoveDown:
            case MoveTo: {
                RC_ASSERT(MayBe(shown, row, before, made, W.Confusable));
                const int neighbour = row2 > row ? at - 1 : at + 1;
                RC_ASSERT(neighbour >= 0 && neighbour < after.size());
                RC_ASSERT(MayBe(shown, row2, before, after[neighbour].Id, W.Confusable));
                break;
            }
            case Delete:
            case DeleteTwo:
                for (int id : touched)
                    RC_ASSERT(MayBe(shown, row, before, id, W.Confusable) ||
                              (Kind == DeleteTwo && MayBe(shown, row2, before, id, W.Confusable)));
                break;
            case Start:
            case StartMark: RC_ASSERT(MayBe(shown, row, before, made, W.Confusable)); break;
            case Edit:
                if (i == 0) {
                    RC_ASSERT(op.Kind == QLatin1String("delete"));
                    RC_ASSERT(MayBe(shown, row, before, made, W.Confusable));
                } else {
                    // The new line (or the old one put back) where the old entry stood.
                    const QList<TModelEntry> &first = known ? ops[0].KnownBefore : ops[0].Before;
                    const int was = RowOf(first, (known ? ops[0].KnownTouched : ops[0].Touched).value(0, -1));
                    RC_ASSERT(at == was);
                }
                break;
            case SetMark:
            case Kinds: break;
            }
        }

        // The presenter's own change, or another hand's between the read
        // and the request, went in before the window read the list again:
        // the lists alone cannot tell namesakes apart across it.
        const bool changed = namesake || W.Peer.LatePending() || W.Peer.List.size() != start.size() || [&] {
            for (int i = 0; i < start.size(); ++i)
                if (start[i].Id != W.Peer.List[i].Id)
                    return true;
            return false;
        }();
        W.Confusable = W.Confusable || changed;

        // A request left unanswered: the window reads the list again at
        // once (another hand may be quicker) and says where its entry stands.
        const int quiet = int(a.Outcomes.indexOf(TLiveOutcome::NoAnswer));
        bool unsure = interposedDone || W.Confusable;
        if (quiet >= 0) {
            const TPeerOp &op = ops[opOf[quiet]];
            const TLiveRequest &r = change.Requests[quiet];
            TSilentCheck c;
            c.Kind = r.Kind();
            c.Late = op.Late;
            if (r.Kind() == TLiveRequest::Insert) {
                c.File = r.File();
                c.SentPos = a.Positions[quiet];
                c.Before = FilesOf(op.Before); // the list as it was when the request went
                c.Made = op.Touched.value(0, -1);
            } else {
                c.Silent = a.Silent;
                for (int k : a.Silent.Rows)
                    c.Ids << op.KnownBefore.value(k).Id;
            }
            if (OtherAfterSilence) {
                W.Confusable = OtherHandActs(W.Peer, Interposed, Pick, File) || W.Confusable;
                unsure = true;
            }
            c.Unsure = unsure;
            if (r.Kind() == TLiveRequest::Insert || !a.Silent.Rows.isEmpty())
                W.Silent = c;
            ReadAgain(W);
            return;
        }
        if (Refresh)
            ReadAgain(W);
    }
    void show(std::ostream &os) const override {
        static const char *const names[] = {"insert before", "insert after", "insert next", "insert at end",
                                            "move up",       "move down",    "move to",     "delete",
                                            "delete two",    "start",        "edit",        "set the cue mark",
                                            "start the cue mark"};
        os << "presenter: " << names[Kind] << " row " << Pick << "/" << Pick2 << " x" << Rows << " file " << File
           << (Refresh ? " (shown again)" : "") << " answers";
        for (TAnswerMode m : Modes)
            os << " " << Name(m);
        if (InterposeAt >= 0)
            os << "; before request " << InterposeAt << " after the read another hand: " << OtherNames[Interposed];
        if (OtherAfterSilence)
            os << "; after a silence another hand: " << OtherNames[Interposed];
    }
};

// Another hand changes the list while the window still shows it as it was,
// or the window reads it again.
struct TOtherHand : TCmd {
    int Kind = *rc::gen::inRange(0, int(OtherKinds) + 1); // the last: the window reads again
    int Pick = *rc::gen::inRange(0, 1000);
    int File = *rc::gen::inRange(0, 4);

    void run(const TNoModel &, TWorld &W) const override {
        if (Kind == OtherKinds) {
            ReadAgain(W);
            return;
        }
        W.Peer.Settle();
        if (OtherHandActs(W.Peer, TOtherKind(Kind), Pick, File))
            W.Confusable = true;
    }
    void show(std::ostream &os) const override {
        os << "other hand: " << (Kind == OtherKinds ? "window reads again" : OtherNames[Kind]) << " " << Pick
           << " file " << File;
    }
};
} // namespace

RC_GTEST_PROP(LiveProperty, EveryChangeActsOnItsChosenEntryOrOnNothing, ()) {
    TWorld w;
    const int n = *rc::gen::inRange(0, 8);
    for (int i = 0; i < n; ++i)
        w.Peer.List.append({w.Peer.NextId++, Pool[*rc::gen::inRange(0, 4)]});
    w.Peer.Playing = n > 0 ? *rc::gen::inRange(-1, n) : -1;
    w.Shown = w.Peer.List;
    w.ShownPlaying = w.Peer.Playing;
    rc::state::check(TNoModel{}, w, rc::state::gen::execOneOfWithArgs<TPresenterChange, TOtherHand>());
}

// A batch of rows put in beside an entry the window showed still to come,
// played by the time the batch goes: no row goes in (each would never air).
TEST(LiveProperty, LaterRowsOfABatchBesidePlayed) {
    struct TCase {
        const char *Name;
        bool Before; // else after
        int Anchor, Playing;
    };
    const TCase cases[] = {
        {"before the entry that plays now", true, 1, 1},
        {"before a played entry", true, 0, 2},
        {"after a played entry", false, 0, 1},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TWorld w;
        for (const QString &f : {Pool[0], Pool[1], Pool[2]})
            w.Peer.List.append({w.Peer.NextId++, f});
        w.Shown = w.Peer.List;
        w.ShownPlaying = -1; // shown before it played
        w.Peer.Playing = c.Playing;
        const TLiveEntry anchor = EntryAt(w, c.Anchor);
        const TLiveTarget place = c.Before ? TLiveTarget::BeforeEntry(anchor) : TLiveTarget::AfterEntry(anchor);
        QList<TLiveRequest> rows;
        for (const QString &f : {Pool[0], Pool[1]}) {
            TLiveRequest r = TLiveRequest::InsertAt(place, f, QStringLiteral("t"));
            r.Caption = f;
            rows << r;
        }
        const TLiveAnswer a = RunLiveRequests(LiveInsertChange(rows, place, false).Requests, &w.Peer, tgMain);
        EXPECT_FALSE(a.Played.isEmpty());
        EXPECT_EQ(Show(w.Peer.List).toStdString(), Show(w.Shown).toStdString());
        EXPECT_FALSE(a.Outcomes.contains(TLiveOutcome::Applied));
    }
}

namespace {
// Where row I of Shown stands in Now, worked out for that row alone over
// the whole tables: the finder as it was before the lists were aligned
// once per read, kept as the measure of the one alignment.
TLiveEntry::TFound FindOneRow(const QStringList &Shown, int I, const QStringList &Now, int &NowRow) {
    NowRow = -1;
    if (I < 0 || I >= Shown.size())
        return TLiveEntry::Gone;
    if (Now == Shown) {
        NowRow = I;
        return TLiveEntry::Found;
    }
    const QString file = Shown[I];
    const int n = int(Shown.size()), m = int(Now.size());
    const int inShown = int(Shown.count(file)), inNow = int(Now.count(file));
    if (inNow == 0)
        return TLiveEntry::Gone;
    if (inNow > inShown)
        return TLiveEntry::Ambiguous;
    // P[a][j]: common length of Shown[0, a) and Now[0, j); S[a][j]: of Shown[a, n) and Now[j, m).
    std::vector<std::vector<int>> P(n + 1, std::vector<int>(m + 1, 0)), S(n + 1, std::vector<int>(m + 1, 0));
    for (int a = 1; a <= n; ++a)
        for (int j = 1; j <= m; ++j)
            P[a][j] = Shown[a - 1] == Now[j - 1] ? P[a - 1][j - 1] + 1 : std::max(P[a - 1][j], P[a][j - 1]);
    for (int a = n - 1; a >= 0; --a)
        for (int j = m - 1; j >= 0; --j)
            S[a][j] = Shown[a] == Now[j] ? S[a + 1][j + 1] + 1 : std::max(S[a + 1][j], S[a][j + 1]);
    const int whole = P[n][m];
    int without = 0;
    for (int j = 0; j <= m; ++j)
        without = std::max(without, P[I][j] + S[I + 1][j]);
    if (without == whole)
        return TLiveEntry::Ambiguous;
    if (inShown == 1 && inNow == 1) {
        NowRow = int(Now.indexOf(file));
        return TLiveEntry::Found;
    }
    int found = -1, count = 0;
    for (int j = 0; j < m; ++j)
        if (Now[j] == file && P[I][j] + 1 + S[I + 1][j + 1] == whole) {
            found = j;
            ++count;
        }
    if (count != 1)
        return TLiveEntry::Ambiguous;
    const bool hasPrev = I > 0, hasNext = I + 1 < n;
    const bool prevStays = hasPrev && found > 0 && Now[found - 1] == Shown[I - 1];
    const bool nextStays = hasNext && found + 1 < m && Now[found + 1] == Shown[I + 1];
    if ((hasPrev || hasNext) && !prevStays && !nextStays)
        return TLiveEntry::Ambiguous;
    NowRow = found;
    return TLiveEntry::Found;
}

// Every row of Shown by the finder of one row; then a row in doubt whose
// file's entries now are all found as other rows is gone.
QList<QPair<TLiveEntry::TFound, int>> FindEachRow(const QStringList &Shown, const QStringList &Now) {
    QList<QPair<TLiveEntry::TFound, int>> rows;
    QHash<QString, int> found;
    for (int i = 0; i < Shown.size(); ++i) {
        int at = -1;
        const TLiveEntry::TFound f = FindOneRow(Shown, i, Now, at);
        rows.append({f, at});
        if (f == TLiveEntry::Found)
            ++found[Shown[i]];
    }
    for (int i = 0; i < Shown.size(); ++i)
        if (rows[i].first == TLiveEntry::Ambiguous && found.value(Shown[i]) == Now.count(Shown[i]))
            rows[i] = {TLiveEntry::Gone, -1};
    return rows;
}
} // namespace

// The lists aligned once per read find every row where the finder of one
// row finds it: after a few changes (the band) and after a reshuffle (the
// whole tables, a few rows at a time).
RC_GTEST_PROP(LiveProperty, OneAlignmentFindsEachRowAsTheFinderOfOneRow, ()) {
    const int files = *rc::gen::inRange(1, 6);
    const int n = *rc::gen::inRange(0, 40);
    QStringList shown;
    for (int i = 0; i < n; ++i)
        shown << QString::number(*rc::gen::inRange(0, files));
    QStringList now = shown;
    const bool reshuffle = *rc::gen::inRange(0, 4) == 0;
    if (reshuffle) {
        now.clear();
        const int m = *rc::gen::inRange(0, 40);
        for (int i = 0; i < m; ++i)
            now << QString::number(*rc::gen::inRange(0, files + 1));
    } else {
        const int changes = *rc::gen::inRange(0, 6);
        for (int c = 0; c < changes; ++c) {
            const int kind = *rc::gen::inRange(0, 3);
            if (kind == 0 || now.isEmpty())
                now.insert(*rc::gen::inRange(0, int(now.size()) + 1), QString::number(*rc::gen::inRange(0, files + 1)));
            else if (kind == 1)
                now.removeAt(*rc::gen::inRange(0, int(now.size())));
            else
                now.move(*rc::gen::inRange(0, int(now.size())), *rc::gen::inRange(0, int(now.size())));
        }
    }
    // Now and then the band may hold only a few cells: the whole tables then.
    const bool narrow = *rc::gen::inRange(0, 3) == 0;
    const TListAlignment aligned(shown, now, narrow ? 64 : TListAlignment::DefaultBandCells);
    const auto want = FindEachRow(shown, now);
    for (int i = 0; i < n; ++i) {
        int got = -1;
        const TLiveEntry::TFound g = aligned.Find(i, got);
        RC_ASSERT(int(g) == int(want[i].first));
        RC_ASSERT(got == want[i].second);
    }
}

// Long lists that differ wholesale take the whole tables, a few rows at a
// time (the band would be too wide): each row as the finder of one row.
TEST(LiveProperty, ListsThatDifferWholesaleAreAlignedWhole) {
    QStringList shown, now;
    for (int i = 0; i < 300; ++i)
        shown << QString::number(i % 97);
    for (int i = 0; i < 280; ++i)
        now << QString::number((i * 7) % 101);
    const TListAlignment aligned(shown, now, qint64(300) * 300);
    const auto want = FindEachRow(shown, now);
    for (int i = 0; i < 300; ++i) {
        int got = -1;
        EXPECT_EQ(int(aligned.Find(i, got)), int(want[i].first)) << i;
        EXPECT_EQ(got, want[i].second) << i;
    }
}
