#pragma once
// A read of the playout beside the on-air routine (the generator's preset
// names), on a control of its own that can only read: nothing sent through
// it changes the list or runs a command.

#include "backendintf.h"

#include <QStringList>
#include <type_traits>

class TPlayoutReader {
public:
    // A reader of a playout of Kind; not Ready for a kind without implementation.
    explicit TPlayoutReader(TBackendKind Kind);
    bool Ready() const { return FCtl != nullptr; }
    // The names of a kind of the playout's general information; False when
    // not Ready, refused or unanswered (BOSS_LastNoAnswer tells which).
    bool GeneralInfo(TGeneralInfoKind Kind, QStringList &Names, TTarget Target);

private:
    IPlayoutControlPtr FCtl;
};

// The control it reads on stays inside: a reader is no way to a playout control.
template <typename T> constexpr bool KvReaderOpensControl = requires(T &R) { R.Control(); } || requires(T &R) { R.FCtl; };
static_assert(!KvReaderOpensControl<TPlayoutReader> && !std::is_convertible_v<TPlayoutReader &, IPlayoutControl &> &&
                  !std::is_convertible_v<TPlayoutReader, IPlayoutControlPtr>,
              "a playout reader only reads; the control it reads on is its own");
