// The event editor's edit state against a small model of the playout
// system: random edits, writes answered as applied, refused, lost (silent),
// applied without an answer (confirmed only when the listing shows it) or
// late (after a newer write), writes given up, Escape with its question,
// the editor opened again on its edit after a failure, and a fresh opening.
// The editor is unchanged only while the playout system holds exactly what
// it shows, and Escape never drops an edit without asking.

#include "scheduler/schededitdoc.h"

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>
#include <rapidcheck/state.h>

#include <deque>
#include <functional>
#include <memory>

namespace {
enum TMode { mdApplied, mdRefused, mdSilent, mdAppliedNoAnswer };

TSchedEditState Named(int V) {
    TSchedEditState s;
    s.Name = QStringLiteral("N%1").arg(V);
    return s;
}

// One write on its way: its edit, what it sent, how the station takes it.
struct TPending {
    std::shared_ptr<TSchedEditDoc> Doc;
    TSchedEditDoc::TSnapshot Snap;
    TSchedEditState Sent;
    int Mode = mdApplied;
};

// The playout system and the presenter's editor as the model sees them.
struct TModel {
    TSchedEditState Stored = Named(0); // what the playout system holds
    TSchedEditState Shown = Named(0);  // what the editor holds
    bool Open = true;                  // the editor is on the screen
    bool Alive = true;                 // its edit goes on (not dropped)
    int Pending = 0;
};

struct TSut {
    std::shared_ptr<TSchedEditDoc> Doc = std::make_shared<TSchedEditDoc>();
    std::deque<TPending> Pending;
    TSut() { Doc->Show(Named(0)); }
};

using TCmd = rc::state::Command<TModel, TSut>;

// What must hold after every step: an unchanged editor shows exactly what
// the playout system holds.
void CheckSaved(const TModel &M, const TSut &S) {
    RC_ASSERT(S.Doc->Values() == M.Shown);
    if (M.Alive && !S.Doc->Changed())
        RC_ASSERT(M.Stored == M.Shown);
}

struct TEdit : TCmd {
    int Value = *rc::gen::inRange(0, 4);
    void checkPreconditions(const TModel &M) const override { RC_PRE(M.Open); }
    void apply(TModel &M) const override { M.Shown = Named(Value); }
    void run(const TModel &M, TSut &S) const override {
        S.Doc->Edit(Named(Value));
        TModel after = M;
        apply(after);
        CheckSaved(after, S);
    }
    void show(std::ostream &Os) const override { Os << "Edit " << Value; }
};

// OK: the write takes the values now; the station takes it at once or never.
// Close: the editor goes while the write waits (it opens again on a failure).
struct TWrite : TCmd {
    int Mode = *rc::gen::inRange(0, 4);
    bool Close = *rc::gen::arbitrary<bool>();
    void checkPreconditions(const TModel &M) const override { RC_PRE(M.Open && M.Alive); }
    void apply(TModel &M) const override {
        if (Mode == mdApplied || Mode == mdAppliedNoAnswer)
            M.Stored = M.Shown;
        M.Open = !Close;
        ++M.Pending;
    }
    void run(const TModel &M, TSut &S) const override {
        S.Pending.push_back({S.Doc, S.Doc->BeginWrite(), S.Doc->Values(), Mode});
        TModel after = M;
        apply(after);
        CheckSaved(after, S);
    }
    void show(std::ostream &Os) const override { Os << "Write mode " << Mode << (Close ? " close" : ""); }
};

// An answer, the oldest or a later one first (Pick); an answer without its
// outcome confirms the write only when the listing shows what it sent.
struct TAnswer : TCmd {
    int Pick = *rc::gen::inRange(0, 3);
    void checkPreconditions(const TModel &M) const override { RC_PRE(M.Pending > 0); }
    void apply(TModel &M) const override { --M.Pending; }
    void run(const TModel &M, TSut &S) const override {
        const size_t at = size_t(Pick) % S.Pending.size();
        const TPending p = S.Pending.at(at);
        S.Pending.erase(S.Pending.begin() + qsizetype(at));
        const bool listed = p.Mode == mdAppliedNoAnswer && M.Stored == p.Sent;
        if (p.Mode == mdApplied || listed)
            p.Doc->Written(p.Snap);
        else
            p.Doc->NotWritten(p.Snap);
        TModel after = M;
        apply(after);
        CheckSaved(after, S);
    }
    void show(std::ostream &Os) const override { Os << "Answer " << Pick; }
};

// The window or the program went: the writes waiting get no answer.
struct TGiveUp : TCmd {
    void checkPreconditions(const TModel &M) const override { RC_PRE(M.Pending > 0); }
    void apply(TModel &M) const override { M.Pending = 0; }
    void run(const TModel &M, TSut &S) const override {
        S.Pending.clear();
        TModel after = M;
        apply(after);
        CheckSaved(after, S);
    }
    void show(std::ostream &Os) const override { Os << "Give up"; }
};

// Escape: asked when changed, and Yes drops the edit (No leaves all as it
// was); without a question nothing the station lacks may go.
struct TEscape : TCmd {
    void checkPreconditions(const TModel &M) const override { RC_PRE(M.Open); }
    void apply(TModel &M) const override { M.Open = M.Alive = false; }
    void run(const TModel &M, TSut &S) const override {
        CheckSaved(M, S);
        if (!S.Doc->Changed())
            RC_ASSERT(M.Stored == M.Shown);
    }
    void show(std::ostream &Os) const override { Os << "Escape"; }
};

// The editor opens again on the edit its write did not take (the same edit).
struct TReopen : TCmd {
    void checkPreconditions(const TModel &M) const override { RC_PRE(!M.Open && M.Alive); }
    void apply(TModel &M) const override { M.Open = true; }
    void run(const TModel &M, TSut &S) const override {
        S.Doc->Show(M.Shown);
        TModel after = M;
        apply(after);
        CheckSaved(after, S);
    }
    void show(std::ostream &Os) const override { Os << "Reopen"; }
};

// The event opened afresh: a new edit on what the station holds; answers
// of the writes before still come, for the edit they belong to.
struct TOpenAfresh : TCmd {
    void checkPreconditions(const TModel &M) const override { RC_PRE(!M.Open || !M.Alive); }
    void apply(TModel &M) const override {
        M.Open = M.Alive = true;
        M.Shown = M.Stored;
    }
    void run(const TModel &M, TSut &S) const override {
        S.Doc = std::make_shared<TSchedEditDoc>();
        S.Doc->Show(M.Stored);
        TModel after = M;
        apply(after);
        CheckSaved(after, S);
    }
    void show(std::ostream &Os) const override { Os << "Open afresh"; }
};
} // namespace

// Sequences the property found, each a row: the edit state after them.
TEST(SchedEditDoc, WritesAndAnswersLeaveTheEditorChangedUntilItsOwnWriteIsConfirmed) {
    struct TRow {
        const char *Name;
        std::function<void(TSchedEditDoc &)> Run;
        bool Changed;
    };
    const QList<TRow> rows{
        // The station took the write; the edit that puts the old value back
        // differs from what it holds now.
        {"edit, write applied without its answer yet, edit back", [](TSchedEditDoc &D) {
             D.Edit(Named(1));
             D.BeginWrite();
             D.Edit(Named(0));
         }, true},
        {"edit, write refused, edit back", [](TSchedEditDoc &D) {
             D.Edit(Named(1));
             D.NotWritten(D.BeginWrite());
             D.Edit(Named(0));
         }, true},
        {"edit, write confirmed", [](TSchedEditDoc &D) {
             D.Edit(Named(1));
             D.Written(D.BeginWrite());
         }, false},
        {"edit, write confirmed, edit back", [](TSchedEditDoc &D) {
             D.Edit(Named(1));
             D.Written(D.BeginWrite());
             D.Edit(Named(0));
         }, true},
        {"edit and back, nothing sent", [](TSchedEditDoc &D) {
             D.Edit(Named(1));
             D.Edit(Named(0));
         }, false},
        {"an edit while the write waits", [](TSchedEditDoc &D) {
             D.Edit(Named(1));
             const auto snap = D.BeginWrite();
             D.Edit(Named(2));
             D.Written(snap);
         }, true},
        {"the older of two writes confirmed last", [](TSchedEditDoc &D) {
             D.Edit(Named(1));
             const auto first = D.BeginWrite();
             D.Edit(Named(2));
             D.NotWritten(D.BeginWrite());
             D.Written(first);
         }, true},
        {"opened again on the edit its write did not take", [](TSchedEditDoc &D) {
             D.Edit(Named(1));
             D.NotWritten(D.BeginWrite());
             D.Show(Named(1));
         }, true},
    };
    for (const TRow &r : rows) {
        TSchedEditDoc d;
        d.Show(Named(0));
        r.Run(d);
        EXPECT_EQ(d.Changed(), r.Changed) << r.Name;
    }
}

RC_GTEST_PROP(SchedEditDocProps, UnchangedOnlyWhileTheStationHoldsTheEditAndEscapeNeverDropsOneUnasked, ()) {
    TModel model;
    TSut sut;
    rc::state::check(model, sut,
                     rc::state::gen::execOneOfWithArgs<TEdit, TWrite, TAnswer, TGiveUp, TEscape, TReopen, TOpenAfresh>());
}
