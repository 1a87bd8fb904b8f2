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
    TServerWrite W;
    W.Kind = TWriteKind::Upload;
    W.From = LocalFile;
    W.To = TargetPath;
    W.Origin = Origin;
    const TServerWriteResult Up = ServerWrite(S, W, Observer, Reopen);
    R.Ok = Up.Ok();
    R.Exists = Up.Outcome == TWriteOutcome::Exists;
    R.CannotTell = Up.Outcome == TWriteOutcome::CannotTell;
    R.Error = Up.Error;
    R.Reason = Up.Reason;
    R.Written = Up.Written;
    return R;
}
