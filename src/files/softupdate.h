#pragma once
// The self-update download: mirrors the profile's update folder on the file
// server into the program folder through the main session. The running
// executable arrives beside itself with ".neu" appended.
//
// Nothing is installed unless the folder's signed manifest verifies and every
// fetched file matches its line: changed files are first downloaded into a
// staging folder inside the program folder, checked, and only then renamed
// into place. A refused or broken update leaves every local file as it was.

#include "updater/manifest/updmanifest.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class TFileServer;

// The local counterpart of a server path below the update folder: the first
// occurrence of UpdateFolder (any case) replaced by ProgramDir (trailing "/"),
// only for server paths below FTPRoot (any case); empty otherwise.
QString UpdateToLocalPath(const QString &ServerPath, const QString &UpdateFolder, const QString &FTPRoot,
                          const QString &ProgramDir);

class TSoftUpdate {
public:
    // ProgramDir with a trailing "/"; ExePath the running executable.
    TSoftUpdate(TFileServer &Fs, const QString &ProgramDir, const QString &ExePath, const QByteArray &PublicKey);

    // The FTP panel's folder, entered again after the mirror (FTP modes).
    void SetRestoreDir(const QString &Dir) { FRestoreDir = Dir; }

    // True when a new copy of the running executable was installed as its
    // ".neu" file. SubDir empty: the whole folder (the start-up's call).
    bool FTPSoftUpdate(const QString &UpdateFolder, const QString &SubDir = QString());

    // The update was refused (manifest missing or not verified, a file not
    // listed or not matching, a failed download); nothing was installed.
    bool Refused() const { return FRefused; }
    QString LastError() const { return FError; }
    // Files installed by the last call (relative paths; the executable as ".neu").
    const QStringList &Installed() const { return FInstalled; }

private:
    struct TItem;
    bool Walk(const QString &U, const QString &S, QList<TItem> &Plan);
    bool Refuse(const QString &Routine, const QString &Message, const QString &Detail);
    static bool Changed(qint64 ServerSize, const QDateTime &ServerUtc, const QString &Local);

    TFileServer &Fs;
    QString FProgramDir, FExePath, FRestoreDir, FStaging, FError;
    QByteArray FKey;
    bool FRefused = false;
    bool FAnnounce = false;
    QStringList FInstalled;
    QStringList FNewFolders;
    UpdManifest::TManifest FManifest;
};
