#pragma once
// The playout commands the Launchpad's right keys send beside the on-air
// list. A closed set, made only from its kinds: none of them moves, inserts
// or deletes an entry (a title chosen in the list starts as an on-air change
// of the window's), and no command line of a caller's goes out as one.

#include "backend/playoutsidecommand.h"

#include <QString>
#include <optional>
#include <type_traits>

class TPadPlayoutCommand {
public:
    enum TKind { Prev, Next, Play, Pause, FadeOut, Stop, BreakOn, BreakOff };
    // The command of its kind; FadeMs: the length of a fade-out.
    static TPadPlayoutCommand Of(TKind Kind, int FadeMs = 0) { return TPadPlayoutCommand(Kind, FadeMs); }
    // The command of a right key; none for a key that sends none.
    static std::optional<TPadPlayoutCommand> OfKey(int AKey, int AFadeMs);
    TKind Kind() const { return FKind; }
    // The command line it goes as, and by which it is named.
    QString Line() const;
    // The command as it is sent beside the on-air list.
    TPlayoutSideCommand Side() const { return TPlayoutSideCommand(Line()); }

private:
    TPadPlayoutCommand(TKind Kind, int FadeMs) : FKind(Kind), FFadeMs(FadeMs) {}
    TKind FKind;
    int FFadeMs;
};

// No command is made from a line of text.
static_assert(!std::is_constructible_v<TPadPlayoutCommand, QString> &&
                  !std::is_constructible_v<TPadPlayoutCommand, const char *>,
              "a Launchpad playout command comes only from its closed set of kinds");
