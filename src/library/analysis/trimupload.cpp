/*
 * Checks that there is a local file with content, hands it to ServerWrite as a write over the file
 * Origin describes, and translates the outcome into the flags and texts the caller needs.
 */
#include "trimupload.h"

#include "core/log.h"
#include "files/serverwrite.h"

#include <QFileInfo>

TTrimUploadResult TrimUpload(IFileSession &S, const QString &LocalFile, const QString &TargetPath,
                             const TServerOrigin &Origin, const TReopenSession &Reopen, ITransferObserver *Observer)
{
    TTrimUploadResult R;
    const QFileInfo Local(LocalFile);
    if (!Local.isFile() || Local.size() <= 0) {
        R.Error = QStringLiteral("nothing to upload");
        WriteLog(false, QStringLiteral("CueEditor"), QStringLiteral("TrimUpload"), R.Error, LocalFile);
        return R;
    }
    // Origin names the file it replaces: another target is never replaced.
    TServerWrite W = TServerWrite::UploadOver(LocalFile, Origin);
    // Set after UploadOver, so that the destination is TargetPath whatever the request held
    // before.
    W.To = TargetPath;
    const TServerWriteResult Up = ServerWrite(S, W, Observer, Reopen);
    R.Ok = Up.Ok();
    // Exists and CannotTell are kept apart from other failures so that a caller can react to a
    // name conflict; Ok is false for both.
    R.Exists = Up.Outcome == TWriteOutcome::Exists;
    R.CannotTell = Up.Outcome == TWriteOutcome::CannotTell;
    R.Error = Up.Error;
    R.Reason = Up.Reason;
    R.Written = Up.Written;
    return R;
}
