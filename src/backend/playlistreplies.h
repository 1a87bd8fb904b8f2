#pragma once
// Parsers of the two XML replies that keep the main window current: the
// on-air list ("getplaylist2") and the playback info ("playbackinfo").
// DTDs are refused (no entity declarations, nothing external is loaded) and
// only element nodes count as children.

#include "backendtypes.h"

// Memory stays bounded by what the reply's use needs: the playback info keeps
// only the first element of each name it reads, and a playlist of more than
// PlaylistEntryLimit entries is refused (a parse error that names the limit).
// The byte forms read UTF-8 as it came from the peer, without a decoded copy.

constexpr int PlaylistEntryLimit = 50000;

// 0 on success, 2 on a parse error (AError holds the message).
int ParsePlaylistXml(const QString &Text, TPlaylistData &AData, QString &AError);
int ParsePlaylistXml(const QByteArray &Utf8, TPlaylistData &AData, QString &AError);
// 0 on success, 1 when one of the required elements is missing, 2 on a parse error.
int ParsePlaybackInfoXml(const QString &Text, TPlaybackData &AData, QString &AError);
int ParsePlaybackInfoXml(const QByteArray &Utf8, TPlaybackData &AData, QString &AError);

// The playout system's own answer to a wrong password (not XML).
bool IsWrongPasswordAnswer(const QString &Text);
// The error text the reads give for a refused password (HTTP 401/403 or the
// peer's own answer), so that callers can tell it from other bad answers.
QString WrongPasswordError();
