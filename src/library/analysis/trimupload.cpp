#include "trimupload.h"

#include "core/log.h"
#include "files/serverwrite.h"

#include <QFileInfo>

TTrimUploadResult TrimUpload(IFileSession &S, const QString &LocalFile, const QString &TargetPath, bool ReplaceTarget,
                             ITransferObserver *Observer)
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
    W.Replace = ReplaceTarget;
    const TServerWriteResult Up = ServerWrite(S, W, Observer);
    R.Ok = Up.Ok();
    R.Exists = Up.Outcome == TWriteOutcome::Exists;
    R.CannotTell = Up.Outcome == TWriteOutcome::CannotTell;
    R.Error = Up.Error;
    R.Reason = Up.Reason;
    return R;
}

TTrimUploadResult UploadNewName(IFileSession &S, const QString &LocalFile, const QString &Dir, const QString &Name,
                                const std::function<QString(const QString &, int)> &Numbered, QString &Final,
                                ITransferObserver *Observer)
{
    const QString Folder = Dir.endsWith(QLatin1Char('/')) ? Dir : Dir + QLatin1Char('/');
    Final = Name;
    for (int N = 2;; ++N) {
        const TTrimUploadResult R = TrimUpload(S, LocalFile, Folder + Final, false, Observer);
        if (R.Ok || !R.Exists || N > 99)
            return R;
        Final = Numbered(Name, N);
    }
}
