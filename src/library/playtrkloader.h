#pragma once
// Fetches a server file for the pre-listening player and opens it, off the
// window's thread: the download through a background file-server session
// of the player's own (kept open between files), the local copy
// "playtrack" + extension in the private temporary folder, the exact
// length (a file that cannot be measured is decoded to WAV first) and the
// title line from its tags. One file at a time; while one is fetched only
// the newest request waits, older ones are dropped unseen.

#include "files/ftptypes.h"

#include <QString>
#include <functional>
#include <memory>

class IAudioSource;

struct TPlayTrkJob {
    int Request = 0;
    QString Name;    // the server path
    QString TempDir; // where the local copy goes
    TFileServerSettings Settings;
};

struct TPlayTrkLoaded {
    int Request = 0;
    bool Ok = false;
    QString Reason;          // why not (for the log and the report)
    QString Name, LocalCopy; // LocalCopy names the WAV when the file had to be decoded
    QString Title;           // the title line
    bool Fixed = false;      // decoded to WAV first
    std::unique_ptr<IAudioSource> Source; // opened at the mixer rate, length known
};

class TPlayTrkLoader {
public:
    TPlayTrkLoader();
    ~TPlayTrkLoader();
    // Queues Job (replacing one still waiting); Done runs on the worker
    // with the result, unless IsCurrent says the request is no longer wanted.
    void Submit(TPlayTrkJob Job, std::function<bool(int Request)> IsCurrent,
                std::function<void(std::shared_ptr<TPlayTrkLoaded>)> Done);

    // The job itself, for a caller that runs it on its own thread. Session
    // is reused when it fits the job's settings.
    struct TSession;
    static std::shared_ptr<TPlayTrkLoaded> Load(const TPlayTrkJob &Job, TSession &Session);

    struct TShared;

private:
    std::shared_ptr<TShared> F;
};
