#pragma once
// The cue and tag editor's values of the file in the player: the ten cue
// points, the level, the tag rows, and what was loaded (track id, which back
// end). Positions count frames of the file's own rate; the stores hold whole
// milliseconds, -1 unset, the three "ToEnd" cues as time before the end.

#include "core/db/tagrows.h"
#include "core/kvxshared.h"

#include <QList>
#include <QString>
#include <QStringList>

// The ten cues in their order, with their column names, ToEnd and Prev set
// and everything unset.
QList<TpCuePoint> MakeCuePoints();

// A stored value into a position: -1 for -1 (or below), and for a ToEnd
// value larger than the file. Length in frames.
qint64 CuePosFromMs(qint64 Ms, bool ToEnd, qint64 Length, int Rate);
// A position into the stored value: -1 for an unset cue.
qint64 CueMsFromPos(qint64 Pos, bool ToEnd, qint64 Length, int Rate);
double CueSecs(qint64 Pos, int Rate);

struct TCueEdit {
    QList<TpCuePoint> Cues = MakeCuePoints();
    QList<TTagRow> Rows;      // the grid, in its order
    double Gain = 0;          // dB
    double GainSaved = 0;     // as loaded or last saved
    int TrackId = -1;         // its tracks2 row, -1 none (or the tag interface)
    bool VTOrMessage = false; // a voice track or listener message
    bool ApiMode = false;     // loaded through the tag interface
    QStringList Locked;       // lower-case names the tag interface does not offer
    bool CuesModified = false, TagsModified = false;

    bool FieldLocked(const QString &Name) const { return ApiMode && Locked.contains(Name.toLower()); }
    bool CueLocked(int Index) const
    {
        return Index >= 0 && Index < Cues.size() && FieldLocked(Cues.at(Index).Field);
    }
    bool AnyCueLocked() const;
    // Sets a cue as loaded: Old = Pos, not modified, Secs.
    void CueSetFromMs(int Index, qint64 Ms, qint64 Length, int Rate);
    // Clears the cues (unset) and the rows.
    void Clear();
    // The twelve standard rows with empty values.
    void MakeRows();
    // Adds a row or sets the value of the one of that name (Table < 0 keeps
    // its table; a read-only row stays so).
    void MakeRow(const QString &Name, const QString &Value, int Table, bool ReadOnly);
};

// The tag table's row names and the track table's, in the grid's order.
const QStringList &TagTableRows();
const QStringList &TrackTableRows();
