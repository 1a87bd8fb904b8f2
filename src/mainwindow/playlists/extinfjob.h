#pragma once
// The "#EXTINF" lines (length and title) of server files, read on a worker
// of the network pool: the track database first, with a connection of the
// job's own; else the file's own tags and length, read in place on a local
// file server or over the job's one file-server session: only the file's head
// and tail where its format states the length there, else the whole file.
// Everything
// the job needs is copied on the main thread when it is made.

#include "mainwindow/playlists/playlistfiles.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>

class TDBConnection;

struct TExtInfSetup {
    QMap<QString, QString> DBParams; // the track database's connection parameters; empty: none
    QStringList DBSessionStatements;
    QString StationID;
    IPlaylistFiles::TInfoReader Files;
};

class TExtInfReader {
public:
    explicit TExtInfReader(TExtInfSetup Setup);
    ~TExtInfReader();
    TExtInfReader(const TExtInfReader &) = delete;
    TExtInfReader &operator=(const TExtInfReader &) = delete;

    // The line of one file; ImgIdx starts from the row's image. False (with
    // "#EXTINF:0," and the file name) when neither source knew the file.
    bool Read(const QString &ServerPath, const QString &DrivePath, QString &ExtInf, int &ImgIdx);

private:
    bool FromDatabase(const QString &ServerPath, const QString &DrivePath, QString &ExtInf, int &ImgIdx);
    bool FromPart(const QString &ServerPath, const QString &DrivePath, const QString &Ext, QString &ExtInf,
                  int &ImgIdx);

    TExtInfSetup FSetup;
    std::unique_ptr<TDBConnection> FDB;
    bool FDBTried = false;
};

// The set-up of a job, taken on the main thread (the main window's database
// connection, the station ID, the file server's settings).
TExtInfSetup MakeExtInfSetup();
