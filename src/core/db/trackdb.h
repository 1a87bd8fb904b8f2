#pragma once
// Track lookups in the playout system's track database: length, cue points
// and tags of a file, its net playing length and its "#EXTINF" line.

#include <QString>

class TDBConnection;

struct TDBTrack {
    bool Found = false;
    int LengthMs = 0;  // 0 when the database has none
    int CueIn = -1;    // ms from the start, -1 when not set
    int CueOut = -1;
    int MixPoint = -1; // ms counted back from the end, -1 when not set
    double ModLen = 0; // day number of the last length analysis, 0 when none
    QString Artist, Title, Genre;
};

// Reads the row of the file (drive path) into Track; True when a row was read.
bool DBTrackLookup(TDBConnection *Connection, const QString &ADrivePath, TDBTrack &Track);

// Net playing time in ms, or -1.
int NetLength(int LengthMs, int CueIn, int CueOut, int MixPoint);

// Whether the stored analysis time belongs to the file time (day numbers),
// allowing a daylight-saving shift of one hour either way.
bool FileTimeMatches(double FileTime, double StoredTime, int &ShiftHours);

// The "#EXTINF" line of a track; ImageIndex becomes the jingle image for
// jingles, drops, promos and voice tracks and keeps its value otherwise.
void MakeExtInf(const TDBTrack &Track, int NetMs, const QString &ADrivePath, const QString &StationID,
                QString &Line, int &ImageIndex);
