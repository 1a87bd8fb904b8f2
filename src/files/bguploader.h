#pragma once
// Files from outside the program uploaded one after another on a worker,
// through a background session of its own opened at the first file and
// closed with the object. Each goes through the write routine as a new file:
// a file of the name stays, the new one takes the next free number.

#include "bgsession.h"

#include <QString>

class TBgUploader {
public:
    // Settings: MainFileServer().BgSettings(), taken on the main thread.
    // Routine: the name the log gives failures.
    TBgUploader(TFileServerSettings Settings, QString Routine);
    ~TBgUploader();
    TBgUploader(const TBgUploader &) = delete;
    TBgUploader &operator=(const TBgUploader &) = delete;

    // Uploads LocalFile to ServerPath, which becomes the path it is stored
    // under. On failure Reason gets what the presenter hears: the server's
    // word, or that it does not answer.
    bool Put(const QString &LocalFile, QString &ServerPath, QString &Reason);

private:
    TFileServerSettings FSettings;
    QString FRoutine;
    TBgSession FBg;
    bool FTried = false;
    QString FOpenFailure; // why the session could not be opened (said for every file)
};
