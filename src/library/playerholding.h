#pragma once
// What the pre-listening player holds, told in one place: the file on the
// server it belongs to, its local file, what kind of thing it is and a
// generation number that changes with every load. The cue editor, the wave
// tools, the trim and the recorder read it from the player; a job captures
// the generation when it starts, and its answer is dropped when the player
// has taken something else since (the local copy of every file has the same
// name, so the path alone cannot tell).

#include "files/serverwrite.h"

#include <QString>

enum class TPlayerKind {
    Nothing,      // empty, or a file on its way
    Stream,       // an internet stream
    ServerCopy,   // a disposable local copy of a file on the server
    RecordedTake, // a voice track just recorded; on the server only once its upload succeeded
    LocalFile,    // a file of the workstation (not to be deleted, not on the server)
};

struct TPlayerHolding {
    TPlayerKind Kind = TPlayerKind::Nothing;
    QString ServerFile; // empty: the player's file stands on no server path (yet)
    QString LocalFile;
    // What the player announces for it (Ctrl+P, the cue editor, the title
    // line): set by every load, so it never names the file held before.
    QString Title;
    quint64 Generation = 0;
    // ServerFile as the server held it when it was fetched for the player,
    // or as this workstation's upload of a take left it (unknown where it
    // was not taken): what a trim of the file may replace.
    TServerOrigin Origin;

    bool HasServerFile() const { return !ServerFile.isEmpty(); }
    // The local file may go when the player lets go of it.
    bool Disposable() const { return Kind == TPlayerKind::ServerCopy; }
};

// True when a job started on generation Started is stale by now: then the
// short "dropped" log line is written (Unit, Routine, Detail as WriteLog).
bool HoldingDropped(const TPlayerHolding &Now, quint64 Started, const QString &Unit, const QString &Routine,
                    const QString &Detail);
