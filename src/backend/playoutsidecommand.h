#pragma once
// A command sent beside the on-air list, of a closed set none of whose
// commands moves, inserts or deletes an entry (the Launchpad's playout
// keys). Only the closed sets make one, each from its own kinds: no command
// line of a caller's goes out through it. It is sent on a playout control of
// its own, made where it is sent.

#include "backendintf.h"

#include <QString>
#include <type_traits>

class TPlayoutSideCommand {
public:
    enum class TAnswer { Accepted, Refused, NoAnswer };
    // Sends it now to a playout of Kind (on a worker: it waits for the
    // answer); Refused for a kind without implementation.
    TAnswer Send(TBackendKind Kind, TTarget Target) const;
    // The command line it goes as, and by which it is named.
    const QString &Line() const { return FLine; }

private:
    friend class TPadPlayoutCommand;
    explicit TPlayoutSideCommand(QString Line) : FLine(std::move(Line)) {}
    QString FLine;
};

static_assert(!std::is_constructible_v<TPlayoutSideCommand, QString> &&
                  !std::is_constructible_v<TPlayoutSideCommand, const char *> &&
                  !std::is_default_constructible_v<TPlayoutSideCommand>,
              "a command beside the on-air list comes only from a closed set of kinds");
