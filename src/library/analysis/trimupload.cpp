#include "trimupload.h"

#include "core/log.h"
#include "files/ifilesession.h"

#include <QFileInfo>
#include <QRandomGenerator>

namespace {
const QString Unit = QStringLiteral("CueEditor");
const QString Routine = QStringLiteral("TrimUpload");

TTrimUploadResult Fail(const QString &Error, const QString &Detail, const QString &Reason = QString())
{
    WriteLog(false, Unit, Routine, Error, Detail);
    TTrimUploadResult R;
    R.Error = Error;
    R.Reason = Reason;
    return R;
}

void Split(const QString &Path, QString &Dir, QString &Name)
{
    const int Slash = Path.lastIndexOf(QLatin1Char('/'));
    Dir = Slash < 0 ? QString() : Slash == 0 ? QStringLiteral("/") : Path.left(Slash);
    Name = Slash < 0 ? Path : Path.mid(Slash + 1);
}

QString Join(const QString &Dir, const QString &Name)
{
    if (Dir.isEmpty())
        return Name;
    return Dir.endsWith(QLatin1Char('/')) ? Dir + Name : Dir + QLatin1Char('/') + Name;
}

// Whether the folder holds Name; letter case is ignored, as servers on
// Windows would treat both names as one file.
bool Holds(IFileSession &S, const QString &Dir, const QString &Name, bool &Listed)
{
    TRemoteEntries Entries;
    Listed = S.List(Dir.isEmpty() ? QString() : Dir, Entries);
    for (const TRemoteEntry &E : Entries)
        if (E.Name.compare(Name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString Tag() { return QString::number(QRandomGenerator::global()->generate(), 16); }
} // namespace

TTrimUploadResult TrimUpload(IFileSession &S, const QString &LocalFile, const QString &TargetPath, bool ReplaceTarget,
                             ITransferObserver *Observer)
{
    const QFileInfo Local(LocalFile);
    if (!Local.isFile() || Local.size() <= 0)
        return Fail(QStringLiteral("nothing to upload"), LocalFile);
    QString Dir, Name;
    Split(TargetPath, Dir, Name);
    if (Name.isEmpty())
        return Fail(QStringLiteral("no file name"), TargetPath);
    bool Listed = false;
    const bool Exists = Holds(S, Dir, Name, Listed);
    if (!Listed)
        return Fail(QStringLiteral("folder cannot be listed: ") + S.LastError(), TargetPath, S.LastPeerReason());
    if (Exists && !ReplaceTarget) {
        TTrimUploadResult R = Fail(QStringLiteral("a file of that name exists"), TargetPath);
        R.Exists = true;
        return R;
    }
    const QString Temp = Join(Dir, Name + QStringLiteral(".kvx-") + Tag() + QStringLiteral(".part"));
    if (Observer)
        Observer->WorkBegin(TWorkMode::Write, Local.size());
    const bool Up = S.Upload(LocalFile, Temp, Observer);
    if (Observer)
        Observer->WorkEnd(TWorkMode::Write);
    if (!Up) {
        const QString E = S.LastError(), Why = S.LastPeerReason();
        S.DeleteFile(Temp);
        return Fail(QStringLiteral("upload failed: ") + E, Temp, Why);
    }
    qint64 Size = -1;
    if (!S.FileSize(Temp, Size) || Size != Local.size()) {
        const QString E = QStringLiteral("uploaded %1 of %2 bytes").arg(Size).arg(Local.size());
        S.DeleteFile(Temp);
        return Fail(E, Temp);
    }
    if (!Exists) {
        // Asked again just before: another workstation may have put a file
        // there meanwhile, and some servers' rename would replace it.
        bool Again = false;
        if (Holds(S, Dir, Name, Again) || !Again) {
            S.DeleteFile(Temp);
            TTrimUploadResult R = Fail(QStringLiteral("a file of that name exists"), TargetPath);
            R.Exists = Again;
            return R;
        }
        if (!S.Rename(Temp, TargetPath)) {
            const QString E = S.LastError(), Why = S.LastPeerReason();
            S.DeleteFile(Temp);
            return Fail(QStringLiteral("rename failed: ") + E, Temp + QStringLiteral(" -> ") + TargetPath, Why);
        }
        TTrimUploadResult R;
        R.Ok = true;
        return R;
    }
    // Replacing: the old file steps aside first (not every server's rename
    // replaces a file), and comes back when the new one cannot take its place.
    const QString Old = Join(Dir, Name + QStringLiteral(".kvx-") + Tag() + QStringLiteral(".old"));
    if (!S.Rename(TargetPath, Old)) {
        const QString E = S.LastError(), Why = S.LastPeerReason();
        S.DeleteFile(Temp);
        return Fail(QStringLiteral("old file cannot be set aside: ") + E, TargetPath, Why);
    }
    if (!S.Rename(Temp, TargetPath)) {
        const QString E = S.LastError(), Why = S.LastPeerReason();
        if (!S.Rename(Old, TargetPath))
            WriteLog(false, Unit, Routine, QStringLiteral("old file could not be put back: ") + S.LastError(),
                     Old + QStringLiteral(" -> ") + TargetPath);
        S.DeleteFile(Temp);
        return Fail(QStringLiteral("rename failed: ") + E, Temp + QStringLiteral(" -> ") + TargetPath, Why);
    }
    if (!S.DeleteFile(Old))
        WriteLog(false, Unit, Routine, QStringLiteral("old file left beside the new one: ") + S.LastError(), Old);
    TTrimUploadResult R;
    R.Ok = true;
    return R;
}
