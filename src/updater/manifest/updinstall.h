#pragma once
// Putting checked update files in place: all of them or none, and never a
// file other than the one that was checked. Shared by the program's mirror
// and Update.

#include "updmanifest.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace UpdManifest {

// One file to put in place: a complete, checked file on the same file system
// as its target. The old target is kept in Staged + ".old" until the whole
// install has succeeded.
struct TInstallItem {
    QString Staged;
    QString Target;
    bool Program = false;   // the target is (or becomes) executable
};

// The rename that puts a staged file over its target (the system's rename by
// default); tests fail one to see the others put back.
using TRenameFn = std::function<int(const char *From, const char *To)>;

// Renames every staged file over its target, keeping each target's mode (a new
// one gets 0644, a program 0755). When one rename fails, every earlier target
// is put back as it was (a new file removed again) and false is returned. The
// target folders are synced either way.
bool InstallAll(const QList<TInstallItem> &Items, QString &Error, const TRenameFn &Rename = TRenameFn());

// An install that waits for the hand-over to Update: the files it replaced
// are kept in Dir's undo folder, with a list of what it changed, until
// Update has put the new program in place (DropKeptInstall) or has not, in
// which case every old file goes back and the release's files and folders
// go (UndoKeptInstall). So a refused release never leaves a folder of mixed
// releases. Never read or written through a link.
QString UndoFolderName();   // ".kv-update.undo"
// As InstallAll, with Dir the program folder that holds every target and
// NewFolders the folders made for the release (the outer ones first).
bool InstallKept(const QString &Dir, const QList<TInstallItem> &Items, const QStringList &NewFolders,
                 QString &Error, const TRenameFn &Rename = TRenameFn());
bool HasKeptInstall(const QString &Dir);
// False with what could not be put back; the undo folder goes either way.
bool UndoKeptInstall(const QString &Dir, QString &Error);
void DropKeptInstall(const QString &Dir);

// Copies From into the new private file To, hashing the bytes as they are
// written, and syncs it. Unless the result is Copied, To is removed again.
// Never reads more than one byte beyond E's size.
enum class TCopyResult {
    Copied,     // exactly E's size and hash
    Mismatch,   // other bytes than the manifest lists
    Failed,     // could not read or write
};
TCopyResult CopyVerified(const QString &From, const QString &To, const TEntry &E, QString &Error);

// Makes the renames in Dir durable.
void SyncDir(const QString &Dir);

} // namespace UpdManifest
