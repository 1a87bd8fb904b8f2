#pragma once
// A listener message replaced by its trimmed file on the file server, on a
// worker's own session, so that no step loses the message: the trimmed file
// goes up under a temporary name first; only once it stands there whole does
// the original move into its subfolder and the trimmed file take the
// message's name. Where that last step fails the original is put back;
// where even that fails, the result says where the original is.

#include "msgmove.h"

#include <functional>

class ITransferObserver;

struct TMsgTrimJob {
    QString WorkFile; // the trimmed file on this computer
    QString Target;   // the trimmed message's server path, in the message folder
    TMsgMoveJob Move; // the original into its subfolder
};

enum class TMsgTrimPlace {
    AsItWas, // the original is where it was (nothing changed, or put back)
    Trimmed, // the trimmed file has the message's place; the original is in the subfolder
    Aside,   // the trimmed file could not take its place, nor the original come back: it is in the subfolder
};

struct TMsgTrimResult {
    TMsgTrimPlace Place = TMsgTrimPlace::AsItWas;
    QString OriginalName;     // the original's name in the subfolder (Trimmed, Aside)
    bool MoveRefused = false; // the original could not be moved: Move says why
    TMsgMoveResult Move;
    TServerWriteResult Write; // the upload or the placing, when one failed
    QString Error;            // for the log
    bool Ok() const { return Place == TMsgTrimPlace::Trimmed; }
};

// S: an open background session; Reopen: a session opened anew
// (ReopenUncut) where S breaks once the original moved. Moving (may be
// empty) runs just before the original moves: from then on the steps must
// not be cut short (the session's own bound ends them).
TMsgTrimResult MsgTrimOnSession(TBgSession &S, const TMsgTrimJob &Job, const TReopenSession &Reopen,
                                ITransferObserver *Observer = nullptr, const std::function<void()> &Moving = {});
