#pragma once
// The pre-listening player's rules that need no widget: what the player
// holds (the view the main window shows), which player buttons are usable
// for it, and the title line of a file.

#include <QString>

enum class TPlayerState {
    Empty,      // nothing loaded
    Loading,    // a server file is being fetched and opened
    Connecting, // a stream: no answer yet
    Buffering,  // a stream: the answer came, the buffer fills
    Playing,
    Paused,     // a file only
    Stopped,    // a file: loaded, at its start after Stop or at its end
    Stalled,    // a stream ran dry and fills again
};

// What the player holds, as values for the main thread.
struct TPlayerView {
    TPlayerState State = TPlayerState::Empty;
    bool IsStream = false;
    QString ServerFile;       // the server path of the file (empty for a stream)
    QString LocalCopy;        // its local copy in the private temporary folder
    QString Title;            // the file's title line, or the stream's current title
    qint64 PositionMs = 0;    // files: where playback stands
    qint64 LengthMs = -1;     // files: the exact length; -1 unknown
    int BufferedPercent = 0;  // streams: while buffering or stalled
    bool StreamWorker = false; // a stream is requested or running ("PlayURLThread")
};

// What the window around the player knows.
struct TPlayerUi {
    bool StationLive = false; // the profile has a live-stream URL
    bool TagsShown = false;   // the cue and tag editor panel is visible
};

struct TPlayerButtons {
    bool Play = false, Pause = false, Stop = false, Live = false, Tags = false, PositionBar = false;
    bool Paused = false; // Pause continues (the caption tells the presenter)
};

// A file: Play when it is not playing, Pause and the bar while it plays or
// is paused, Stop while it plays or is paused, Tags while it is loaded. A
// stream (requested or running): Stop only. Live: a live-stream URL exists,
// the tags panel is hidden and no stream runs.
TPlayerButtons PlayerButtonsFor(const TPlayerView &View, const TPlayerUi &Ui);

// The title line of a file: "artist - title" (character 127 taken out of
// the artist) when the artist is not empty, else the title; when that is
// empty too, the file name of ServerName without its extension (every
// occurrence of it, any letter case).
QString PlayerTitleLine(const QString &Artist, const QString &Title, const QString &ServerName);
