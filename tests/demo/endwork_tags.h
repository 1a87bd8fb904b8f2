#pragma once
// A tag typed into the tags panel's grid, one work of an end round beside the
// cue and level edit (endwork_cue.h opens the panel on the song, keeps what
// the editor held and looks for it after the end): a value typed by keys
// over the title or the album row; still in the grid's editor when the end
// comes, entered (Return), or entered and saved (Ctrl+S) while the track
// database is silent.

#include "support/demostation.h"

#include <QString>
#include <functional>
#include <random>
#include <string>

class TEndTagWork {
public:
    enum class TKind { None, Typing, Entered, Saving };
    // What a round drew (after every other work of the round).
    struct TDraw {
        TKind Kind = TKind::None;
        bool Album = false; // the album row, else the title

        static TDraw Draw(std::mt19937 &Rng);
        std::string Describe() const;
        bool Any() const { return Kind != TKind::None; }
        QString Row() const;
        QString Value() const;
    };
    // The panel shown with the song's values read: the value typed over the
    // drawn row; Hold makes the database silent before the tag's own save.
    static void Type(TDemoStation &Demo, const TDraw &Draw, const std::function<void()> &Hold);
    // The row's value as the grid shows it (the editor's text while typing).
    static QString Shown(TDemoStation &Demo, const TDraw &Draw);
};
