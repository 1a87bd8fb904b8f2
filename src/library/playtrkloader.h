#pragma once
// Fetches a server file for the pre-listening player and opens it, off the
// window's thread: the download through a background file-server session
// of the player's own (kept open between files; in local mode the file is
// found through the session's root mapping and copied without waiting for
// the disk), the local copy "playtrack" + extension in the private
// temporary folder, and the title line from its tags. One file at a time;
// while one is fetched only the newest request waits, older ones are
// dropped unseen. A download that goes on past the job's deadline is given
// up (the file server asks the session's give-up question while it waits).
// Measure then finds the exact length while the file already plays (a file
// that cannot be measured is decoded to WAV).

#include "files/ftptypes.h"
#include "files/serverwrite.h"

#include <QDeadlineTimer>
#include <QString>
#include <functional>
#include <memory>

class IAudioSource;

struct TPlayTrkJob {
    int Request = 0;
    QString Name;    // the server path
    QString TempDir; // where the local copy goes
    TFileServerSettings Settings;
    // Past this the fetch is given up, however the server trickles (from
    // the request on: a job that waited counts its wait); LimitMs says how
    // long it was.
    QDeadlineTimer Deadline{QDeadlineTimer::Forever};
    int LimitMs = 0;
};

struct TPlayTrkLoaded {
    int Request = 0;
    bool Ok = false;
    QString Reason;          // why not (for the log and the report)
    QString Name, LocalCopy;
    QString Title;           // the title line
    TServerOrigin Origin;    // a voice track as the server held it just before it was fetched
    std::unique_ptr<IAudioSource> Source; // a TDecoderSource at the mixer rate, its length not counted yet
};

struct TPlayTrkMeasured {
    int64_t Frames = -1; // the exact length (file rate), -1 when it could not be found
    // When it could not: the file decoded to "playtrack_fixed.wav", opened
    // (null when that failed too: the first copy plays on).
    QString Fixed;
    std::unique_ptr<IAudioSource> FixedSource;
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
    // The exact length of a local file (slow for long files: a worker's job).
    static std::shared_ptr<TPlayTrkMeasured> Measure(const QString &LocalFile);

    struct TShared;

private:
    std::shared_ptr<TShared> F;
};
