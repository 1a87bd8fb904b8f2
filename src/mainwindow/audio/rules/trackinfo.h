#pragma once
// The "#EXTINF" line of a local audio file from its own tags, for files the
// track database does not know (dropped, pasted or fetched from the server).

#include "platform/audio/audiotags.h"

#include <QString>

// The line for tags already read and a length in seconds. ImgIdx becomes
// ImgJingle for jingle-like genres and stays as it is otherwise.
// OriginalName: the server file's drive path when LocalFile is a temporary
// copy of it, else empty. StationID stands in for the artist of a jingle
// without tags.
QString ExtInfFromTags(const TAudioTags &Tags, double Seconds, int &ImgIdx, const QString &LocalFile,
                       const QString &OriginalName, const QString &StationID);

// Opens LocalFile as audio and builds its line. False, with "#EXTINF:0,",
// when the file cannot be read as audio. It may read the whole file: a
// worker's call.
bool TrackInfoFromFile(const QString &LocalFile, QString &ExtInf, int &ImgIdx, const QString &OriginalName,
                       const QString &StationID);
