#pragma once
// The self-update download: mirrors the profile's update folder on the file
// server into the program folder through the main session. The running
// executable arrives beside itself with ".neu" appended.
//
// Nothing is installed unless the folder's signed manifest verifies, names a
// release newer than the installed one, and every fetched file matches its
// line: every listed file whose local copy has other bytes (compared by hash)
// is first downloaded (never beyond their listed size)
// into a staging folder inside the program folder, checked, and only then
// renamed into place, all or none. A refused or broken update leaves every
// local file as it was. One instance at a time: the staging folder is held
// under an exclusive lock for the whole mirror.

#include "updater/manifest/updinstall.h"
#include "updater/manifest/updmanifest.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class TFileServer;

// The local counterpart of a server path below the update folder: the first
// occurrence of UpdateFolder (any case) replaced by ProgramDir (trailing "/"),
// only for server paths below FTPRoot (any case); empty otherwise.
QString UpdateToLocalPath(const QString &ServerPath, const QString &UpdateFolder, const QString &FTPRoot,
                          const QString &ProgramDir);

class TSoftUpdate {
public:
    // ProgramDir with a trailing "/"; ExePath the running executable;
    // InstalledRelease the release of the running program (a manifest must name a higher one).
    TSoftUpdate(TFileServer &Fs, const QString &ProgramDir, const QString &ExePath, const QByteArray &PublicKey,
                quint64 InstalledRelease);

    // How deep the update folder's sub-folders may nest.
    static constexpr int MaxDepth = 16;

    // The lock file beside the staging folder (kept: removing it would let two instances lock two files).
    static QString LockName() { return QStringLiteral(".kv-update.lock"); }
    // How long a second instance waits for the lock before it skips the update.
    void SetLockWaitMs(int Ms) { FLockWaitMs = Ms; }
    // Seams for tests: where the mirror stands, and the rename that installs.
    // NewRelease: a verified newer release is offered; its files come next.
    enum class TStage { LockBusy, Locked, NewRelease };
    void SetStageHook(std::function<void(TStage)> Hook) { FStageHook = std::move(Hook); }
    void SetRenameForTests(UpdManifest::TRenameFn Rename) { FRename = std::move(Rename); }

    // The release Update did not install at the last hand-over: it and older
    // ones are not installed again (0: none).
    void SetRefusedRelease(quint64 Release) { FRefusedRelease = Release; }

    // The FTP panel's folder, entered again after the mirror (FTP modes).
    void SetRestoreDir(const QString &Dir) { FRestoreDir = Dir; }

    // True when a new copy of the running executable was installed as its
    // ".neu" file; the files the release replaced are then kept until the
    // hand-over to Update has completed (UpdManifest::InstallKept). SubDir
    // empty: the whole folder (the start-up's call).
    bool FTPSoftUpdate(const QString &UpdateFolder, const QString &SubDir = QString());

    // The update was refused (manifest missing or not verified, a file not
    // listed or not matching, a failed or oversized download, a failed
    // install); nothing was installed.
    bool Refused() const { return FRefused; }
    // Another instance held the staging folder longer than the wait; nothing was done.
    bool Skipped() const { return FSkipped; }
    // The release of the last verified manifest (0 when none).
    quint64 OfferedRelease() const { return FManifest.Release; }
    QString LastError() const { return FError; }
    // Files installed by the last call (relative paths; the executable as ".neu").
    const QStringList &Installed() const { return FInstalled; }

private:
    struct TItem;
    enum class TWalk { Ok, NotThisFolder, Failed };
    TWalk Walk(const QString &U, const QString &S, int Depth);
    void Mirror(const QString &U, const QString &SubDir, bool Top, bool &Result);
    bool Refuse(const QString &Routine, const QString &Message, const QString &Detail);

    TFileServer &Fs;
    QString FProgramDir, FExePath, FRestoreDir, FStaging, FError;
    QByteArray FKey;
    quint64 FInstalledRelease = 0;
    quint64 FRefusedRelease = 0;
    int FLockWaitMs = 30000;
    std::function<void(TStage)> FStageHook;
    UpdManifest::TRenameFn FRename;
    bool FRefused = false;
    bool FSkipped = false;
    bool FAnnounce = false;
    QStringList FInstalled;
    QStringList FNewFolders;
    UpdManifest::TManifest FManifest;
};
