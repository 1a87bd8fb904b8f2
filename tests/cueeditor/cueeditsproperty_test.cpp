// The cue editor's edit state against a small model store: random cue
// edits, level moves and tag edits, saves carrying what changed, answers
// (written, refused, silent, late) in any order, and another file loaded
// while saves of the old one are on their way. The editor may say "saved"
// for a part only while the store holds exactly what the editor shows, and
// only after the store confirmed the very edit the editor shows.
#include "library/cueeditor/cueedits.h"

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>
#include <rapidcheck/state.h>

#include <array>
#include <functional>
#include <vector>

// Another file, or its values read anew, is an edit state of its own:
// nothing marks the edits of a file unchanged in place.
template <class T> concept ResetInPlace = requires(T &E) { E.Start(); };
static_assert(!ResetInPlace<TCueEdits>);

namespace {
// What one file holds: a cue, the level, a tag row.
struct TValues {
    int Cue = -1, Level = 0, Tag = 0;
    bool operator==(const TValues &) const = default;
};

// One save on its way: its file, the copy it carries, what the model
// counted when it began.
struct TPending {
    int Load = 0; // the load of the file it was begun on
    int File = 0;
    TValues Copy;
    int CueSeq = 0, TagSeq = 0;
    TCueEdits::TSave Save;
};

struct TWorld {
    std::array<TValues, 3> Store; // the store, per file
    int File = 0;                 // the file in the editor
    int Loads = 0;                // files loaded so far
    TValues Shown;                // what the editor shows
    std::vector<TPending> Pending;
    // The model's count of edits and of the edit the store confirmed last.
    int CueSeq = 0, CueSaved = 0, TagSeq = 0, TagSaved = 0;
    TCueEdits Sut;
};

struct TNoModel {};
using TCmd = rc::state::Command<TNoModel, TWorld>;

void Check(const TWorld &W) {
    RC_ASSERT(W.Sut.CuesChanged() == (W.CueSeq != W.CueSaved));
    RC_ASSERT(W.Sut.TagsChanged() == (W.TagSeq != W.TagSaved));
    const TValues &s = W.Store[std::size_t(W.File)];
    if (!W.Sut.CuesChanged()) {
        RC_ASSERT(s.Cue == W.Shown.Cue);
        RC_ASSERT(s.Level == W.Shown.Level);
    }
    if (!W.Sut.TagsChanged())
        RC_ASSERT(s.Tag == W.Shown.Tag);
}

// A cue set or the level moved (perhaps back to where it was).
struct TCueOrLevel : TCmd {
    bool Level = *rc::gen::arbitrary<bool>();
    int Value = *rc::gen::inRange(-1, 3);
    void run(const TNoModel &, TWorld &W) const override {
        (Level ? W.Shown.Level : W.Shown.Cue) = Value;
        W.Sut.CueEdited();
        ++W.CueSeq;
        Check(W);
    }
    void show(std::ostream &os) const override { os << (Level ? "level " : "cue ") << Value; }
};

struct TTagEdit : TCmd {
    int Value = *rc::gen::inRange(0, 3);
    void run(const TNoModel &, TWorld &W) const override {
        W.Shown.Tag = Value;
        W.Sut.TagsEdited();
        ++W.TagSeq;
        Check(W);
    }
    void show(std::ostream &os) const override { os << "tag " << Value; }
};

// One save at a time per load: a save on its way holds the keys.
struct TSaveBegun : TCmd {
    void run(const TNoModel &, TWorld &W) const override {
        for (const TPending &p : W.Pending)
            if (p.Load == W.Loads)
                return;
        W.Pending.push_back({W.Loads, W.File, W.Shown, W.CueSeq, W.TagSeq, W.Sut.BeginSave()});
        Check(W);
    }
    void show(std::ostream &os) const override { os << "save"; }
};

// Another file loaded: the editor shows what the store holds for it. A file
// with a save of its own on its way is not loaded (the panel asks first,
// and a save on its way holds the keys); the old file's saves still answer.
struct TOtherFile : TCmd {
    int File = *rc::gen::inRange(0, 3);
    void run(const TNoModel &, TWorld &W) const override {
        for (const TPending &p : W.Pending)
            if (p.File == File)
                return;
        W.File = File;
        ++W.Loads;
        W.Shown = W.Store[std::size_t(File)];
        W.Sut = TCueEdits();
        W.CueSaved = W.CueSeq;
        W.TagSaved = W.TagSeq;
        Check(W);
    }
    void show(std::ostream &os) const override { os << "file " << File; }
};

// The answer of one save on its way, not necessarily the oldest.
struct TAnswer : TCmd {
    enum TKind { Written, Refused, Silent };
    TKind Kind = TKind(*rc::gen::inRange(0, 3));
    int Pick = *rc::gen::inRange(0, 1000);
    void run(const TNoModel &, TWorld &W) const override {
        if (W.Pending.empty())
            return;
        const std::size_t i = std::size_t(Pick) % W.Pending.size();
        const TPending p = W.Pending[i];
        W.Pending.erase(W.Pending.begin() + std::ptrdiff_t(i));
        if (Kind != Refused) {
            // The store writes the parts sent, for the file they were sent
            // for; a silent one may have written them too.
            TValues &s = W.Store[std::size_t(p.File)];
            if (p.Save.CuesSent) {
                s.Cue = p.Copy.Cue;
                s.Level = p.Copy.Level;
            }
            if (p.Save.TagsSent)
                s.Tag = p.Copy.Tag;
        }
        if (Kind == Written) {
            W.Sut.Answered(p.Save, true, true);
            // Saved only where this load's editor still shows that very edit.
            if (p.Load == W.Loads && p.CueSeq == W.CueSeq)
                W.CueSaved = W.CueSeq;
            if (p.Load == W.Loads && p.TagSeq == W.TagSeq)
                W.TagSaved = W.TagSeq;
        } else if (Kind == Refused) {
            W.Sut.Answered(p.Save, false, false);
        }
        Check(W);
    }
    void show(std::ostream &os) const override {
        static const char *const names[] = {"written", "refused", "silent"};
        os << "answer " << names[Kind] << " for save " << Pick;
    }
};
} // namespace

RC_GTEST_PROP(CueEditsProperty, APartIsSavedOnlyWhileTheStoreHoldsTheVeryEditShown, ()) {
    TWorld w;
    rc::state::check(TNoModel{}, w,
                     rc::state::gen::execOneOfWithArgs<TCueOrLevel, TTagEdit, TSaveBegun, TOtherFile, TAnswer>());
}

// Cases the property met or that show the rule plainly: each ends changed
// (cues, tags) as named.
TEST(CueEdits, TheAnswersOfSavesKeepOrMarkThePartsAsTheyShould) {
    struct TCase {
        const char *Name;
        std::function<void(TCueEdits &)> Run;
        bool Cues, Tags;
    };
    const TCase cases[] = {
        {"a tag row edited while a cue save waits",
         [](TCueEdits &E) {
             E.CueEdited();
             const auto s = E.BeginSave();
             E.TagsEdited();
             E.Answered(s, true, true);
         },
         false, true},
        {"the level moved away and back while the save waits",
         [](TCueEdits &E) {
             E.CueEdited();
             const auto s = E.BeginSave();
             E.CueEdited();
             E.CueEdited();
             E.Answered(s, true, true);
         },
         true, false},
        {"the answer for the file before",
         [](TCueEdits &E) {
             E.CueEdited();
             E.TagsEdited();
             const auto s = E.BeginSave();
             E = TCueEdits();
             E.CueEdited();
             E.TagsEdited();
             E.Answered(s, true, true);
         },
         true, true},
        {"refused",
         [](TCueEdits &E) {
             E.CueEdited();
             E.TagsEdited();
             E.Answered(E.BeginSave(), false, false);
         },
         true, true},
        {"cues written, the tags refused",
         [](TCueEdits &E) {
             E.CueEdited();
             E.TagsEdited();
             E.Answered(E.BeginSave(), true, false);
         },
         false, true},
        {"given up",
         [](TCueEdits &E) {
             E.TagsEdited();
             E.NotSaved(E.BeginSave());
         },
         false, true},
    };
    for (const TCase &c : cases) {
        TCueEdits e;
        c.Run(e);
        EXPECT_EQ(e.CuesChanged(), c.Cues) << c.Name;
        EXPECT_EQ(e.TagsChanged(), c.Tags) << c.Name;
        EXPECT_EQ(e.Changed(), c.Cues || c.Tags) << c.Name;
    }
}
