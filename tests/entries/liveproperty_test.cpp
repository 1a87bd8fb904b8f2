// The on-air routine's requests against a small model of RadioBOSS's list,
// with random changes of the presenter's (each made on the list as last
// shown), other hands' changes between them, and every kind of answer. The
// model gives each entry an id the routine never sees: it tells which entry
// a request really touched.
#include "support/liveentryfortests.h"
#include "onair/liverequests.h"

#include "support/stubplayout.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>
#include <rapidcheck/state.h>

#include <algorithm>
#include <optional>
#include <sstream>

namespace {
const QStringList Pool = {"E:\\a.mp3", "E:\\b.mp3", "jingle.mp3", "stop.command"};

enum class TAnswerMode { Applied, Refused, Silent, AppliedSilent };
const char *Name(TAnswerMode M) {
    switch (M) {
    case TAnswerMode::Applied: return "applied";
    case TAnswerMode::Refused: return "refused";
    case TAnswerMode::Silent: return "silent";
    case TAnswerMode::AppliedSilent: return "applied without answer";
    }
    return "?";
}

struct TModelEntry {
    int Id = 0;
    QString File;
};

// What one request did at the peer: the list before and after, whether it
// was made, and the ids it touched.
struct TPeerOp {
    QString Kind;
    QList<TModelEntry> Before, After;
    QList<int> Touched; // deleted, moved or started; the new one for an insert
};

// RadioBOSS's list as the playout simulator keeps it: positions from 1, -1
// the end, -2 after the playing entry; answers as the test tells.
class TModelPeer : public TStubPlayout {
public:
    QList<TModelEntry> List;
    int Playing = -1; // row of the playing entry
    int NextId = 1;
    QList<TAnswerMode> Modes; // one per change request, in turn (Applied when out)
    QList<TPeerOp> Ops;
    int Reads = 0;

    TCtlResult GetPlaylist(TTarget, TPlaylistData &D, QString &) override {
        ++Reads;
        for (int i = 0; i < List.size(); ++i)
            D.Entries.append({List[i].File, QString(), QString(), QString::number(i + 1), QString()});
        return crOk;
    }
    bool AddEntry(int Pos, const QString &File, const QString &, TTarget) override {
        return Change(QStringLiteral("insert"), [&](TPeerOp &Op) {
            if (Pos < -2 || Pos == 0)
                return false;
            const int at = Pos == -1 ? int(List.size()) : Pos == -2 ? Playing + 1 : std::min(Pos - 1, int(List.size()));
            List.insert(at, {NextId, File});
            Op.Touched << NextId++;
            if (Playing >= 0 && at <= Playing)
                ++Playing;
            return true;
        });
    }
    bool DeleteEntry(const QString &Idx, TTarget) override {
        return Change(QStringLiteral("delete"), [&](TPeerOp &Op) {
            QList<int> rows;
            for (const QString &p : Idx.split(QLatin1Char(','))) {
                const int i = p.toInt() - 1;
                if (i < 0 || i >= List.size())
                    return false;
                if (!rows.contains(i))
                    rows << i;
            }
            std::sort(rows.begin(), rows.end(), std::greater<int>());
            for (int i : rows) {
                Op.Touched << List[i].Id;
                List.removeAt(i);
                if (i < Playing)
                    --Playing;
                else if (i == Playing)
                    Playing = -1;
            }
            return true;
        });
    }
    bool MoveEntry(int From, int To, TTarget) override {
        return Change(QStringLiteral("move"), [&](TPeerOp &Op) {
            if (From < 1 || From > List.size() || To < 1)
                return false;
            const int f = From - 1, t = std::min(To, int(List.size())) - 1;
            const int playingId = Playing >= 0 ? List[Playing].Id : -1;
            Op.Touched << List[f].Id;
            List.move(f, t);
            Playing = -1;
            for (int i = 0; i < List.size(); ++i)
                if (List[i].Id == playingId)
                    Playing = i;
            return true;
        });
    }
    bool StartEntry(int Idx, TTarget) override {
        return Change(QStringLiteral("start"), [&](TPeerOp &Op) {
            if (Idx < 1 || Idx > List.size())
                return false;
            Playing = Idx - 1;
            Op.Touched << List[Playing].Id;
            return true;
        });
    }
    QString LastRefusal() const override { return FRefusal; }
    bool LastNoAnswer() const override { return FNoAnswer; }

private:
    QString FRefusal;
    bool FNoAnswer = false;

    template <typename F> bool Change(const QString &Kind, F &&Make) {
        const TAnswerMode mode = Modes.isEmpty() ? TAnswerMode::Applied : Modes.takeFirst();
        TPeerOp op{Kind, List, {}, {}};
        FRefusal.clear();
        FNoAnswer = false;
        bool made = false;
        if (mode == TAnswerMode::Applied || mode == TAnswerMode::AppliedSilent)
            made = Make(op);
        op.After = List;
        if (!made)
            op.Touched.clear();
        Ops << op;
        if (mode == TAnswerMode::Silent || mode == TAnswerMode::AppliedSilent) {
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

// The system: the peer, and the list as the window last showed it.
struct TWorld {
    TModelPeer Peer;
    QList<TModelEntry> Shown;
    bool Confusable = false; // another hand put in a namesake since the list was shown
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
    return row == ChosenRow || at(shown, ChosenRow - 1) == at(now, row - 1) || at(shown, ChosenRow + 1) == at(now, row + 1) ||
           (shown.count(c.File) == 1 && now.count(c.File) == 1);
}

TLiveEntry EntryAt(const QList<TModelEntry> &Shown, int Row) {
    return TLiveEntryForTests::Make(FilesOf(Shown), Row, QString::number(Row + 1), Shown[Row].File);
}

// One change of the presenter's, made on the list as shown, sent at once.
struct TPresenterChange : TCmd {
    enum TKind { InsBefore, InsAfter, InsNext, InsEnd, MoveUp, MoveDown, MoveTo, Delete, DeleteTwo, Start, Edit };
    TKind Kind = TKind(*rc::gen::inRange(0, 11));
    int Pick = *rc::gen::inRange(0, 1000), Pick2 = *rc::gen::inRange(0, 1000);
    int Rows = *rc::gen::inRange(1, 3); // inserts: how many rows
    QList<TAnswerMode> Modes = [] {
        QList<TAnswerMode> m;
        for (int x : *rc::gen::container<std::vector<int>>(3, rc::gen::inRange(0, 4)))
            m << TAnswerMode(x);
        return m;
    }();
    int File = *rc::gen::inRange(0, 4);
    bool Refresh = *rc::gen::element(true, true, false); // the window read the list again afterwards

    void run(const TNoModel &, TWorld &W) const override {
        const QList<TModelEntry> shown = W.Shown;
        const QList<TModelEntry> start = W.Peer.List;
        const bool needsRow = Kind != InsNext && Kind != InsEnd;
        if (needsRow && shown.isEmpty())
            return;
        const int row = shown.isEmpty() ? -1 : Pick % int(shown.size());
        int row2 = shown.isEmpty() ? -1 : Pick2 % int(shown.size());
        if (Kind == MoveUp)
            row2 = row - 1;
        if (Kind == MoveDown)
            row2 = row + 1;
        if ((Kind == MoveUp || Kind == MoveDown || Kind == MoveTo || Kind == DeleteTwo) &&
            (row2 < 0 || row2 >= shown.size() || row2 == row))
            return;
        const QString file = Pool[File];

        TLiveChange change;
        switch (Kind) {
        case InsBefore:
        case InsAfter:
        case InsNext:
        case InsEnd: {
            const TLiveTarget place = Kind == InsBefore  ? TLiveTarget::BeforeEntry(EntryAt(shown, row))
                                      : Kind == InsAfter ? TLiveTarget::AfterEntry(EntryAt(shown, row))
                                      : Kind == InsNext  ? TLiveTarget::NextToPlay()
                                                         : TLiveTarget::End();
            QList<TLiveRequest> rows;
            for (int i = 0; i < Rows; ++i) {
                TLiveRequest r(TLiveRequest::Insert, place, Pool[(File + i) % Pool.size()], QStringLiteral("t"));
                r.Caption = r.File;
                rows << r;
            }
            change = LiveInsertChange(rows, place, false);
            break;
        }
        case MoveUp:
        case MoveTo:
        case MoveDown:
            change.Kind = TLiveChange::Move;
            change.Requests = {TLiveRequest::MoveTo(EntryAt(shown, row),
                                                    row2 > row ? TLiveTarget::AfterEntry(EntryAt(shown, row2))
                                                               : TLiveTarget::BeforeEntry(EntryAt(shown, row2)))};
            break;
        case Delete:
        case DeleteTwo: {
            change.Kind = TLiveChange::Delete;
            QList<TLiveEntry> chosen = {EntryAt(shown, row)};
            if (Kind == DeleteTwo)
                chosen << EntryAt(shown, row2);
            TLiveRequest r(TLiveRequest::Delete, TLiveTarget::OnEntries(chosen));
            r.Caption = shown[row].File;
            change.Requests = {r};
            break;
        }
        case Start: {
            change.Kind = TLiveChange::Start;
            TLiveRequest r(TLiveRequest::Start, TLiveTarget::OnEntry(EntryAt(shown, row)));
            r.Caption = shown[row].File;
            change.Requests = {r};
            break;
        }
        case Edit:
            change = LiveEditChange(EntryAt(shown, row), QStringLiteral("setvol 80.command"), QStringLiteral("80"),
                                    QStringLiteral("setvol 80"), shown[row].File, QString(), false);
            break;
        }

        W.Peer.Modes = Modes;
        W.Peer.Ops.clear();
        const TLiveAnswer a = RunLiveRequests(change.Requests, &W.Peer, tgMain);
        const QList<TPeerOp> ops = W.Peer.Ops;
        std::ostringstream where;
        where << "shown: " << Show(shown).toStdString() << "\nat start: " << Show(start).toStdString()
              << "\nafter: " << Show(W.Peer.List).toStdString();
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
            // An insert said done stands where it is said to (its position).
            if (a.Outcomes[i] == TLiveOutcome::Applied && op.Kind == QLatin1String("insert") && a.Positions[i] > 0)
                RC_ASSERT(RowOf(op.After, op.Touched.first()) + 1 == a.Positions[i]);
            if (a.Outcomes[i] == TLiveOutcome::Applied && op.Kind == QLatin1String("move"))
                RC_ASSERT(RowOf(op.After, op.Touched.first()) + 1 == a.Destinations[i]);
        }
        // A chosen entry said gone was not in the list.
        if (Kind == Start || Kind == Delete || Kind == Edit)
            if (a.Gone.contains(shown[row].File))
                RC_ASSERT(RowOf(start, shown[row].Id) < 0);

        // Each request acts only on its chosen entry (or a namesake that
        // cannot be told from it), or on nothing.
        for (int i = 0; i < ops.size(); ++i) {
            const TPeerOp &op = ops[i];
            if (op.Touched.isEmpty())
                continue;
            const QList<TModelEntry> &before = op.Before, &after = op.After;
            const int made = op.Touched.first();
            const int at = RowOf(after, made);
            switch (Kind) {
            case InsBefore: {
                // Right before the chosen row: the ones before it went in
                // before it, too; a later row right before the entry the
                // first one that went in stands before.
                RC_ASSERT(at + 1 < after.size());
                int first = -1;
                for (int k = 0; k < i && first < 0; ++k)
                    if (!ops[k].Touched.isEmpty())
                        first = k;
                if (first < 0) {
                    RC_ASSERT(MayBe(shown, row, before, after[at + 1].Id, W.Confusable));
                } else {
                    const QList<TModelEntry> &then = ops[first].After;
                    RC_ASSERT(after[at + 1].Id == then.value(RowOf(then, ops[first].Touched.first()) + 1).Id);
                }
                break;
            }
            case InsAfter: {
                // Right after the chosen row, or after the one inserted before it.
                RC_ASSERT(at > 0);
                const int prev = after[at - 1].Id;
                bool ours = false;
                for (int k = 0; k < i; ++k)
                    ours = ours || ops[k].Touched.value(0, -1) == prev;
                RC_ASSERT(MayBe(shown, row, before, prev, W.Confusable) || ours);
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
                for (int id : op.Touched)
                    RC_ASSERT(MayBe(shown, row, before, id, W.Confusable) ||
                              (Kind == DeleteTwo && MayBe(shown, row2, before, id, W.Confusable)));
                break;
            case Start: RC_ASSERT(MayBe(shown, row, before, made, W.Confusable)); break;
            case Edit:
                if (i == 0) {
                    RC_ASSERT(op.Kind == QLatin1String("delete"));
                    RC_ASSERT(MayBe(shown, row, before, made, W.Confusable));
                } else {
                    // The new line (or the old one put back) where the old entry stood.
                    const int was = RowOf(ops[0].Before, ops[0].Touched.value(0, -1));
                    RC_ASSERT(at == was);
                }
                break;
            }
        }
        // What is said of it can be made from the answers.
        (void)LiveChangeOutcome(change, a);
        if (Refresh) {
            W.Shown = W.Peer.List;
            W.Confusable = false;
        } else if (W.Peer.List.size() != start.size() || FilesOf(W.Peer.List) != FilesOf(start) ||
                   [&] {
                       for (int i = 0; i < start.size(); ++i)
                           if (start[i].Id != W.Peer.List[i].Id)
                               return true;
                       return false;
                   }()) {
            W.Confusable = true;
        }
    }
    void show(std::ostream &os) const override {
        static const char *const names[] = {"insert before", "insert after", "insert next", "insert at end",
                                            "move up",       "move down",    "move to",     "delete",
                                            "delete two",    "start",        "edit"};
        os << "presenter: " << names[Kind] << " row " << Pick << "/" << Pick2 << " x" << Rows << " file " << File
           << (Refresh ? " (shown again)" : "") << " answers";
        for (TAnswerMode m : Modes)
            os << " " << Name(m);
    }
};

// Another hand changes the list (another presenter, the playout's own
// progress) while the window still shows it as it was.
struct TOtherHand : TCmd {
    enum TKind { PlayedAndRemoved, Played, Insert, InsertNamesake, Delete, Refresh };
    TKind Kind = TKind(*rc::gen::inRange(0, 6));
    int Pick = *rc::gen::inRange(0, 1000);
    int File = *rc::gen::inRange(0, 4);

    void run(const TNoModel &, TWorld &W) const override {
        TModelPeer &p = W.Peer;
        switch (Kind) {
        case PlayedAndRemoved:
        case Played:
            if (p.List.isEmpty())
                break;
            if (Kind == PlayedAndRemoved && p.Playing >= 0) {
                p.List.removeAt(p.Playing);
                p.Playing = p.List.isEmpty() ? -1 : std::min(p.Playing, int(p.List.size()) - 1);
            } else {
                p.Playing = std::min(p.Playing + 1, int(p.List.size()) - 1);
            }
            break;
        case Insert: // a file of its own
            p.List.insert(Pick % (p.List.size() + 1), {p.NextId, QStringLiteral("E:\\other-%1.mp3").arg(p.NextId)});
            ++p.NextId;
            break;
        case InsertNamesake:
            p.List.insert(Pick % (p.List.size() + 1), {p.NextId++, Pool[File]});
            W.Confusable = true;
            break;
        case Delete:
            if (!p.List.isEmpty()) {
                const int i = Pick % int(p.List.size());
                p.List.removeAt(i);
                if (i < p.Playing)
                    --p.Playing;
                else if (i == p.Playing)
                    p.Playing = -1;
            }
            break;
        case Refresh:
            W.Shown = p.List;
            W.Confusable = false;
            break;
        }
    }
    void show(std::ostream &os) const override {
        static const char *const names[] = {"played and removed", "played", "insert", "insert a namesake", "delete",
                                            "window reads again"};
        os << "other hand: " << names[Kind] << " " << Pick << " file " << File;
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
    rc::state::check(TNoModel{}, w, rc::state::gen::execOneOfWithArgs<TPresenterChange, TOtherHand>());
}
