#pragma once
// The walk of a file search below a server folder: file names that contain
// the pattern (any case), files of a folder before its sub-folders, depth
// first. It runs on one open session (a worker's own session, or the local
// session on the main thread) and reports through callbacks; it touches no
// widget and no program-wide value.

#include "ifilesession.h"
#include "listrows.h"

#include <functional>

// One hit: the row as the list shows it and the server folder it was found in.
struct TSearchHit {
    QString FileName;
    int ImgIdx = 0;
    QString SizeStr, DateStr; // the file tab's list only (empty where the listing gives none)
    QString DirPath;
};

struct TSearchWalk {
    int Mode = fmActive;                 // TFTPMode of the session
    TPanelKind Panel = TPanelKind::Song; // the list the hits go to (image, size and time columns)
    QString Pattern;
    bool Recursive = true;
    // Checked before every folder and entry; false stops the walk.
    std::function<bool()> Running;
    std::function<void(const QString &DirPath)> ShowDir;
    std::function<void(const TSearchHit &Hit)> Hit;
    // A folder that could not be read. Stopped: the whole search ends there
    // (the folder could not be entered); otherwise only that folder is skipped.
    std::function<void(const QString &Dir, bool Stopped)> DirFailed;
};

// Walks Dir. False when a folder could not be entered (the walk stopped there).
bool SearchWalk(IFileSession &S, const QString &Dir, const TSearchWalk &W);

// Whether a file name is a hit for the pattern.
bool SearchNameMatches(const QString &Name, const QString &Pattern);
