#pragma once
// Parsers of the two XML replies that keep the main window current: the
// on-air list ("getplaylist2") and the playback info ("playbackinfo").
// DTDs are refused (no entity declarations, nothing external is loaded) and
// only element nodes count as children.

#include "backendtypes.h"

// 0 on success, 2 on a parse error (AError holds the message).
int ParsePlaylistXml(const QString &Text, TPlaylistData &AData, QString &AError);
// 0 on success, 1 when one of the required elements is missing, 2 on a parse error.
int ParsePlaybackInfoXml(const QString &Text, TPlaybackData &AData, QString &AError);
