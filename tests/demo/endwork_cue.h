#pragma once
// A cue and level edit in the tags panel as one work of an end round: the
// song lies on the round's file server, its row in a track database of its
// own on the rig's MariaDB, reached through a relay that can stop answering.
// The intro is set by keys (F3, a step, Shift+Enter), the level moved by a
// step; held unsaved when the end comes, or its save on its way (Ctrl+S with
// the database silent; the level moved while the save waits). The panel's
// waveform may be full screen (Alt+Enter) when the end comes, with or
// without an edit. A tag typed into the grid (endwork_tags.h) comes after
// the cue and the level, and opens the panel on its own too.
//
// After the end: the edit is in the database or in a copy that loads back
// equal to what the editor held (the track's file, every cue, the level and
// the tag rows), unless the presenter dropped it. A Cancel keeps it in the
// panel.

#include "../admin/adminfixture.h"
#include "endwork_tags.h"
#include "library/cueeditor/cuecopy.h"
#include "support/demostation.h"
#include "support/stallproxy.h"

#include <memory>
#include <optional>
#include <random>
#include <string>

class TEndCueWork {
public:
    enum class TKind { None, Unsaved, Saving };
    // What a round drew.
    struct TDraw {
        TKind Kind = TKind::None;
        bool Level = false; // the level moved as well
        bool Stall = false; // the database stops answering before the end
        bool Full = false;  // the waveform full screen
        TEndTagWork::TDraw Tag; // drawn last of a round's works

        // Made after the round's own draws.
        static TDraw Draw(std::mt19937 &Rng);
        std::string Describe() const;
        bool Cue() const { return Kind != TKind::None; }
        // Anything edited in the panel.
        bool Any() const { return Cue() || Tag.Any(); }
        bool Panel() const { return Any() || Full; }
        // The database does not answer when the end comes: a Yes to the
        // close's question cannot save the edit, and the program stays.
        bool Silent() const {
            return Any() && (Stall || Kind == TKind::Saving || Tag.Kind == TEndTagWork::TKind::Saving);
        }
    };
    explicit TEndCueWork(const TDraw &Draw) : FDraw(Draw) {}
    TEndCueWork(const TEndCueWork &) = delete;
    TEndCueWork &operator=(const TEndCueWork &) = delete;

    // The panel open with the song from the server folder Root in the
    // player, the edit made, full screen if drawn.
    void Begin(TDemoStation &Demo, const QString &Root);
    // The database stops answering now (before the end), if drawn.
    void BeforeEnd();
    // Once the program has ended (the window gone): Kept true when what was
    // not saved must be kept (nobody asked, or Yes), false after a No.
    void Check(bool Kept);
    // The program stayed (a Cancel, or Yes given with the database silent):
    // the editor still holds its edit as a change.
    void CheckStayed(TDemoStation &Demo) const;

private:
    bool Any() const { return FDraw.Any(); }
    void Edit(TDemoStation &Demo);
    // What the editor holds now, kept as FHeld.
    void Hold(TDemoStation &Demo);
    TDraw FDraw;
    TAdminDb FDb;
    std::unique_ptr<TStallProxy> FRelay; // after FDb: the relay goes first
    TCueCopy FHeld;                      // what the editor held at the end
};
