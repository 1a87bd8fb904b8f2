#pragma once
// The text tags of a local audio file (ID3, Vorbis comments, MP4, APE, ...),
// read with TagLib. Texts arrive as Unicode whatever the tag's own encoding.

#include <QString>

struct TAudioTags {
    bool Read = false; // TagLib understood the file's tags
    QString Artist, Title, Album, Genre, Comment;
    unsigned Year = 0;
};

// Empty tags (Read false) when the file has none TagLib knows, or cannot be read.
TAudioTags ReadAudioTags(const QString &FileName);
