#pragma once
// Temporary files of our own that a write could not take away again: the
// bytes of an upload lie under "<name>.kvx-<hex>.part" beside its target
// until they take the target's name, and when the server falls silent, or
// the connection breaks and cannot be opened again within its bound (the
// program's end among them), the write cannot delete them. Each such file is
// noted in the program's settings file with the server it lies on (host,
// port, user; never the password) and deleted the next time a session to
// that server connects, so that no litter stays in the station's folders.
//
// A write marks its temporary file while it may lie on the server (TMark,
// any thread): one the write gave up on is noted at once, one still marked
// when the settings file goes (the program's end) is noted then. Only names
// of that very pattern are ever deleted: the settings file is the user's,
// and an old file stepped aside (".old") may be the only copy of it, put
// back by its own routine.

#include "core/endjoblist.h"
#include "ifilesession.h"

#include <QString>
#include <QStringList>

class TIniFile;

class TLeftTemps {
public:
    TLeftTemps() = delete;

    // The section of the settings file the notes are kept in.
    static QString Section();
    // Whether Path names one of our temporary uploads: an absolute server
    // path whose file name is "<name>.kvx-<hex>.part" (a write's) or
    // "kvx-trim-<8 hex>.part" (a message trim's).
    static bool IsOurTemp(const QString &Path);

    // A temporary file of a write on Server, marked while it may lie there.
    // The write that took it away again ends the mark without a word; Left
    // notes it as left behind.
    class TMark {
    public:
        TMark(TFileServerId Server, QString Path);
        ~TMark();
        TMark(const TMark &) = delete;
        TMark &operator=(const TMark &) = delete;
        void Left();

    private:
        TFileServerId FServer;
        QString FPath;
        bool FDone = false;
    };

    // Main thread: the settings file notes go to (null: none any more). What
    // the one before it still had to take goes there first, the files still
    // marked among it (a write the end cuts cannot take its file away).
    static void Keep(TIniFile *Ini);
    // Main thread: notes made since go to the settings file now.
    static void Flush();

    // A session to Settings' server connected (main thread): the noted files
    // on it go, as a job of the program's end on a background session of its
    // own; Jobs holds it.
    static void SweepAsync(const TFileServerSettings &Settings, TEndJobList &Jobs);
    // The steps of a sweep. Noted (main thread): the paths noted for Server;
    // a note that is not of our pattern is dropped here, its file untouched.
    // Remove (any thread): deletes each of Paths on S and gives those gone
    // or not there; one the server refuses stays (logged). Cleared (main
    // thread): the notes of Gone on Server are dropped.
    static QStringList Noted(const TFileServerId &Server);
    static QStringList Remove(IFileSession &S, const QStringList &Paths);
    static void Cleared(const TFileServerId &Server, const QStringList &Gone);
};
