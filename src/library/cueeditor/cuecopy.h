#pragma once
// The copy an end keeps of an unsaved cue and tag edit: the track's file,
// every cue as the stores hold it, the level and the rows the presenter can
// edit. Written as UTF-8 text lines "key=value" that a person can read;
// ReadCueCopy gives back exactly what WriteCueCopy was handed.

#include "cueedit.h"
#include "cuestore.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

struct TCueCopyCue {
    QString Field; // the cue's column ("intro", "outro", ...)
    qint64 Ms = -1; // as stored: -1 unset, the "ToEnd" cues as time before the end
};

struct TCueCopy {
    QString File; // the track's file on the server
    double Level = 0; // dB
    QList<TCueCopyCue> Cues; // every cue, in the editor's order
    QList<TTagRow> Rows; // the rows the presenter can edit, in the grid's order

    bool operator==(const TCueCopy &Other) const;
};

// The edit E of File as its copy (positions as the stores hold them).
TCueCopy CueCopyOf(const TCueEdit &E, const TCueFile &File);
// The one writer of the cue editor's copy, and its reader (nullopt: not such a copy).
QByteArray WriteCueCopy(const TCueCopy &Copy);
std::optional<TCueCopy> ReadCueCopy(const QByteArray &Data);
// The copy's file name for the track File ("Evening.mp3-Cues.txt").
QString CueCopyName(const QString &File);

// What a copy changed of the values it was put over.
struct TCueCopyApplied {
    bool Cues = false; // a cue or the level
    bool Tags = false; // a row
};
// The copy over the values E holds of its track, read with the track's
// Length and Rate: every cue, the level and the rows the presenter can edit
// as the copy has them, each cue and row matched by its name. A cue or row
// the store does not offer for the track now (locked, or read-only) stays
// as read; a row the values lack is added.
TCueCopyApplied ApplyCueCopy(TCueEdit &E, const TCueCopy &Copy, qint64 Length, int Rate);
