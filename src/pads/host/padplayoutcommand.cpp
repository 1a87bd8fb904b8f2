/*
 * Turns right-key numbers into playout commands, and each command into the text line it is sent
 * as.
 */
#include "padplayoutcommand.h"

std::optional<TPadPlayoutCommand> TPadPlayoutCommand::OfKey(int AKey, int AFadeMs) {
    // Only the fade-out takes AFadeMs. The break commands have no key here; they are made through
    // Of.
    switch (AKey) {
    case 1: return Of(Prev);
    case 2: return Of(Next);
    case 3: return Of(Play);
    case 4: return Of(Pause);
    case 7: return Of(FadeOut, AFadeMs);
    case 8: return Of(Stop);
    default: return std::nullopt;
    }
}

QString TPadPlayoutCommand::Line() const {
    switch (FKind) {
    case Prev: return QStringLiteral("prev");
    case Next: return QStringLiteral("next");
    case Play: return QStringLiteral("play");
    case Pause: return QStringLiteral("pause");
    // A fade of 1500 ms gives "fadeout 1500".
    case FadeOut: return QStringLiteral("fadeout ") + QString::number(FFadeMs);
    case Stop: return QStringLiteral("stop");
    case BreakOn: return QStringLiteral("set break on");
    case BreakOff: return QStringLiteral("set break off");
    }
    return {};
}
