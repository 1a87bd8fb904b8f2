#pragma once
// The commands run now beside the on-air list (the overlays stopped, the
// relay, the stream's connection, the cast title): a closed set, made only
// from its kinds, none of which moves, inserts or deletes an entry. Every
// change of the list goes as an on-air change; only the on-air routine
// sends one of these.

#include "backend/backendintf.h"

#include <QString>
#include <type_traits>

class TNowCommand {
public:
    enum TKind { Stop, RelayStop, RelayStart, Connect, Disconnect, CastTitle, StopOverlays };
    static TNowCommand Of(TKind Kind) { return TNowCommand(Kind, {}); }
    // The relay started with its parameters as the command wizard built them.
    static TNowCommand StartRelay(const QString &Params) { return TNowCommand(RelayStart, Params); }
    // The cast title set (already encoded for the request).
    static TNowCommand SetCastTitle(const QString &Title) { return TNowCommand(CastTitle, Title); }
    TKind Kind() const { return FKind; }

private:
    friend class TPlaylistEntries; // the on-air routine: the one that sends it
    TNowCommand(TKind Kind, QString Value) : FKind(Kind), FValue(std::move(Value)) {}
    // Sends it on Ctl; False when refused or unanswered (Ctl tells which).
    bool Send(IPlayoutControl &Ctl, TTarget Target) const;
    TKind FKind;
    QString FValue;
};

static_assert(!std::is_constructible_v<TNowCommand, QString> && !std::is_constructible_v<TNowCommand, const char *>,
              "a command run now comes only from its closed set of kinds");
