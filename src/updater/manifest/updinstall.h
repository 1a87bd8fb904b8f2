#pragma once
// Putting checked update files in place: all of them or none, and never a
// file other than the one that was checked. Shared by the program's mirror
// and Update.

#include "updmanifest.h"

#include <QList>
#include <QString>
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
