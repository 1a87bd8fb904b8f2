#pragma once
// The cue editor's kind of kept copy: cue points, level and tags of one
// track (cuecopy.h's form), said with the track's file name. Its opener is
// the tags panel's (src/mainwindow/tags), which opens the copy for its track
// as an edit not saved yet.

#include "core/copies/keptcopykind.h"

TKeptCopyKind CueCopyKind(TKeptCopyOpen Open = {});
