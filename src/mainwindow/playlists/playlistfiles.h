#pragma once
// The file-server access the playlist routines need, behind one small
// interface: the program's one runs over the main file-server session and
// background sessions, tests put their own in its place.

#include "files/serverwrite.h"

#include <QDateTime>
#include <QString>
#include <functional>

class QObject;

class IPlaylistFiles {
public:
    virtual ~IPlaylistFiles() = default;
    // Starts connecting the main session when it is not (FTPDoConnect); never waits.
    virtual void Connect() = 0;
    // Done (window's thread) once the main session's connect answered; then
    // Download may run. Test doubles answer at once.
    virtual void ConnectThen(std::function<void(bool Connected)> Done) {
        Connect();
        Done(true);
    }
    // Downloads a server file into LocalFile, on a worker (a session of its
    // own, with the settings taken when ConnectThen answered).
    virtual bool Download(const QString &Remote, const QString &LocalFile) = 0;
    // Download of a document an editor opens, with Origin the file as the
    // server holds it (listed before the fetch). Unknown here: a save of it
    // then asks before it replaces the file.
    virtual bool DownloadDocument(const QString &Remote, const QString &LocalFile, TServerOrigin &Origin) {
        Origin = TServerOrigin();
        return Download(Remote, LocalFile);
    }
    // Local mode saves on the main thread; the other modes in a worker.
    virtual bool IsLocalMode() const = 0;
    // An upload for a worker thread (or, in local mode, the main thread): it
    // holds copies of the settings, opens a session of its own and writes
    // through the one write routine. Routine names the mode for the log.
    struct TUploadJob {
        QString Routine;
        std::function<TServerWriteResult(const TServerWrite &Write)> Run;
    };
    virtual TUploadJob MakeUploadJob() = 0;
    // What a worker needs to read files for their tags and length: made on
    // the main thread, used on one worker, which opens one session of its
    // own at the first fetch and keeps it for the job.
    struct TInfoReader {
        // Modification time of a server file in local time; false when unknown.
        std::function<bool(const QString &ServerPath, QDateTime &LocalTime)> FileTime;
        // The file as a local file to read: in place on a local file server
        // (Temp untouched), else fetched into Temp. Empty on failure.
        std::function<QString(const QString &ServerPath, const QString &Temp)> LocalCopy;
        // Size and a part of a server file (empty where files are read in place).
        std::function<bool(const QString &ServerPath, qint64 &Size)> FileSize;
        std::function<bool(const QString &ServerPath, qint64 Offset, qint64 Bytes, QByteArray &Data)> ReadPart;
    };
    virtual TInfoReader MakeInfoReader() = 0;
    virtual void CategoryIcon(const QString &ServerPath, int &ImgIdx) = 0;
    virtual QString FtpToDrive(const QString &ServerPath) = 0;
    virtual QString DriveToFtp(const QString &DrivePath) = 0;
    // Modification time of a server file in local time; false when unknown.
    virtual bool FileTime(const QString &ServerPath, QDateTime &LocalTime) = 0;
};

IPlaylistFiles &PlaylistFiles();
// Fetches a server file through PlaylistFiles(): the connect answers first,
// the download runs on the network pool; Then gets the file's bytes on the
// window's thread while Context lives (Ok false: not connected, or the file
// could not be read).
void FetchServerFile(const QString &Remote, QObject *Context, std::function<void(bool Ok, const QByteArray &Data)> Then);
// The same for a document an editor opens: Then also gets its origin.
void FetchServerDocument(const QString &Remote, QObject *Context,
                         std::function<void(bool Ok, const QByteArray &Data, const TServerOrigin &Origin)> Then);
// nullptr: back to the program's own.
void SetPlaylistFilesForTests(IPlaylistFiles *Files);
