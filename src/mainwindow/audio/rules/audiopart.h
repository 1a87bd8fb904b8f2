#pragma once
// Length and title of a server file from a part of it: its head (as far as
// its leading tags and headers reach, plus its first frames) and its tail
// (ID3v1/APE tags, Ogg's last page, WAV chunks after the data), laid into a
// local file as long as the server's, with zeros between. Only formats that
// state their length there qualify; for any other file the caller fetches
// it whole.

#include <QByteArray>
#include <QString>
#include <functional>

// The first read of a file's head and the read of its tail.
constexpr qint64 AudioHeadBytes = 256 * 1024;
constexpr qint64 AudioTailBytes = 128 * 1024;
// A head that needs more than this (a tag with huge pictures) is not worth
// reading in parts.
constexpr qint64 AudioHeadLimit = 16 * 1024 * 1024;

// How many bytes of the file's start its leading tags and headers need, with
// room for the first audio frames: more than Head.size() when the head read
// so far is too short, -1 when the start is no MP3, FLAC, Ogg Vorbis/Opus or
// WAV file.
qint64 AudioHeadNeeded(const QByteArray &Head);

// Reads a file of Size bytes through ReadPart (Offset, Bytes, Data) and
// writes PartFile as described above. Fetched (optional) counts the bytes
// read. False when the file does not qualify, is too small to be worth it
// (the caller fetches it whole), or a read failed.
bool WriteAudioPart(const std::function<bool(qint64 Offset, qint64 Bytes, QByteArray &Data)> &ReadPart,
                    qint64 Size, const QString &PartFile, qint64 *Fetched = nullptr);

// The "#EXTINF" line from such a part, as TrackInfoFromFile gives it from
// the whole file (the MP3 length from its Xing/VBRI header, which counts the
// encoder's delay and padding: tens of milliseconds at most). False when the
// part does not state the length (an MP3 without such a header, a format
// not listed above): the caller then reads the whole file.
bool TrackInfoFromPart(const QString &PartFile, QString &ExtInf, int &ImgIdx, const QString &OriginalName,
                       const QString &StationID);
