#pragma once
// Puts a trimmed file (or a new voice track) on the file server through the
// one write routine (ServerWrite): no moment leaves a half file under the
// real name, a voice track replaces itself (only while it is as it was when
// taken: Origin), and a new name never replaces a file that exists or one
// whose folder cannot tell.

#include "files/serverwrite.h"

#include <QString>

class IFileSession;
class ITransferObserver;

struct TTrimUploadResult {
    bool Ok = false;
    bool Exists = false;     // refused: a file of the target's name exists
    bool CannotTell = false; // refused: the folder's listing cannot tell whether it does
    QString Error;       // for the log
    QString Reason;      // the server's own word on the failure, for the presenter; empty: none
    TServerOrigin Written; // Ok: the file as the server holds it now
};

// Session: a connected file-server session on the calling thread (the main
// session on the main thread, or a background session on its worker).
// Reopen: a session opened anew (ReopenUncut) where Session breaks or is cut
// between the renames of a replace. Observer (may be null) follows the
// upload of the file's bytes.
TTrimUploadResult TrimUpload(IFileSession &Session, const QString &LocalFile, const QString &TargetPath,
                             const TServerOrigin &Origin, const TReopenSession &Reopen,
                             ITransferObserver *Observer = nullptr);

