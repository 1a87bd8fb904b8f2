// The edit state against a model of what the peer confirmed: random edits,
// saves begun, answers (done, refused, silent, late, given up) in any order,
// and another document started while saves of the old one are on their way.
// The model says "saved" only after a confirmation of exactly what the
// current document holds now; the edit state must agree, and an answer for
// a document the editor no longer holds must never count for the new one.
#include "core/docedits.h"

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>
#include <rapidcheck/state.h>

#include <functional>
#include <vector>

// "All saved" comes only from a confirmed snapshot: nothing marks the edits
// of a document saved in place.
template <class T> concept ResetInPlace = requires(T &E) { E.Start(); };
static_assert(!ResetInPlace<TDocEdits>);

namespace {
// One save on its way: what its copy held, as the model knows it.
struct TModelSave {
    int Document = 0;
    int Content = 0; // the content's number: each edit makes a new one
    TDocEdits::TSnapshot Snap;
};

struct TModel {
    int Document = 0;
    int Content = 0;
    // The peer confirmed the content the editor holds now (or nothing of
    // this document was changed yet).
    bool Confirmed = true;
    std::vector<TModelSave> OnTheirWay;
    // Saves of the current document that will never be answered.
    int Silent = 0;
};

struct TWorld {
    TModel M;
    TDocEdits Sut;
};

// The model lives beside the edit state in the world: each step changes both.
struct TNoModel {};
using TCmd = rc::state::Command<TNoModel, TWorld>;

void Check(const TWorld &W) {
    const TModel &m = W.M;
    RC_ASSERT(W.Sut.Changed() == !m.Confirmed);
    int current = m.Silent;
    for (const TModelSave &s : m.OnTheirWay) {
        RC_ASSERT(W.Sut.Current(s.Snap) == (s.Document == m.Document));
        if (s.Document == m.Document)
            ++current;
    }
    RC_ASSERT(W.Sut.Saving() == (current > 0));
}

struct TEdit : TCmd {
    void run(const TNoModel &, TWorld &W) const override {
        W.Sut.Edit();
        ++W.M.Content;
        W.M.Confirmed = false;
        Check(W);
    }
    void show(std::ostream &os) const override { os << "edit"; }
};

struct TBeginSave : TCmd {
    void run(const TNoModel &, TWorld &W) const override {
        W.M.OnTheirWay.push_back({W.M.Document, W.M.Content, W.Sut.BeginSave()});
        Check(W);
    }
    void show(std::ostream &os) const override { os << "save begun"; }
};

// Another document in the editor (a state of its own): the saves of the old
// one still answer.
struct TStart : TCmd {
    void run(const TNoModel &, TWorld &W) const override {
        W.Sut = TDocEdits();
        ++W.M.Document;
        ++W.M.Content;
        W.M.Confirmed = true;
        W.M.Silent = 0;
        Check(W);
    }
    void show(std::ostream &os) const override { os << "another document"; }
};

// An answer for one of the saves on their way, not necessarily the oldest
// (a late answer comes after later ones).
struct TAnswer : TCmd {
    enum TKind { Done, Refused, GivenUp, Silent };
    TKind Kind = TKind(*rc::gen::inRange(0, 4));
    int Pick = *rc::gen::inRange(0, 1000);

    void run(const TNoModel &, TWorld &W) const override {
        TModel &m = W.M;
        if (m.OnTheirWay.empty())
            return;
        const std::size_t i = std::size_t(Pick) % m.OnTheirWay.size();
        const TModelSave s = m.OnTheirWay[i];
        m.OnTheirWay.erase(m.OnTheirWay.begin() + std::ptrdiff_t(i));
        const bool current = s.Document == m.Document;
        switch (Kind) {
        case Done:
            W.Sut.Saved(s.Snap);
            if (current && s.Content == m.Content)
                m.Confirmed = true;
            break;
        case Refused:
        case GivenUp:
            W.Sut.NotSaved(s.Snap);
            break;
        case Silent:
            if (current)
                ++m.Silent;
            break;
        }
        Check(W);
    }
    void show(std::ostream &os) const override {
        static const char *const names[] = {"done", "refused", "given up", "silent"};
        os << "answer " << names[Kind] << " for save " << Pick;
    }
};
} // namespace

RC_GTEST_PROP(DocEditsProperty, SavedOnlyWhileThePeerConfirmedWhatTheCurrentDocumentHolds, ()) {
    TWorld w;
    rc::state::check(TNoModel{}, w, rc::state::gen::execOneOfWithArgs<TEdit, TBeginSave, TStart, TAnswer>());
}

// A table of cases: each ends in the state named.
TEST(DocEdits, TheAnswersOfSavesKeepOrMarkTheEditorAsTheyShould) {
    struct TCase {
        const char *Name;
        std::function<void(TDocEdits &)> Run;
        bool Changed;
    };
    const TCase cases[] = {
        {"edit during the save, then done",
         [](TDocEdits &E) {
             E.Edit();
             const auto s = E.BeginSave();
             E.Edit();
             E.Saved(s);
         },
         true},
        {"an older save answers after a newer one",
         [](TDocEdits &E) {
             E.Edit();
             const auto a = E.BeginSave();
             E.Edit();
             const auto b = E.BeginSave();
             E.Saved(b);
             E.Saved(a);
         },
         false},
        {"a late answer of the document before",
         [](TDocEdits &E) {
             E.Edit();
             const auto s = E.BeginSave();
             E = TDocEdits();
             E.Edit();
             E.Saved(s);
         },
         true},
        {"given up", [](TDocEdits &E) {
             E.Edit();
             E.NotSaved(E.BeginSave());
         },
         true},
    };
    for (const TCase &c : cases) {
        TDocEdits e;
        c.Run(e);
        EXPECT_EQ(e.Changed(), c.Changed) << c.Name;
    }
}
