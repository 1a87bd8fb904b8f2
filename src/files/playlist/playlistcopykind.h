#pragma once
// The playlist editor's kind of kept copy: an ".m3u8" (or ".m3u") file, said
// with the playlist's name. Its opener is the playlist editor's (it opens
// the copy as a changed document whose save target is the playlist's old
// place); until the editor's concern hands one in, the copy is said and not
// offered.

#include "core/copies/keptcopykind.h"

TKeptCopyKind PlaylistCopyKind(TKeptCopyOpen Open = {});
