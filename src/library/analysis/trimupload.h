#pragma once
// Puts a trimmed file on the file server so that no moment leaves a half
// file under the real name: the upload goes to a temporary name beside the
// target, its size is checked, and only then is it renamed into place. A
// voice track replaces itself (the old file is set aside until the new one
// stands, and put back when the rename fails); a new name never replaces a
// file that exists.

#include <QString>

class IFileSession;
class ITransferObserver;

struct TTrimUploadResult {
    bool Ok = false;
    bool Exists = false; // refused: a file of the target's name exists
    QString Error;       // for the log
    QString Reason;      // the server's own word on the failure, for the presenter; empty: none
};

// Session: a connected file-server session on the calling thread (the main
// session on the main thread, or a background session on its worker).
// Observer (may be null) follows the upload of the file's bytes.
TTrimUploadResult TrimUpload(IFileSession &Session, const QString &LocalFile, const QString &TargetPath,
                             bool ReplaceTarget, ITransferObserver *Observer = nullptr);
