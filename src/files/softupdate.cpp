#include "softupdate.h"
#include "core/threadwait.h"

#include "core/log.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "fileserver.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QString Unit = QStringLiteral("FTPFunctions");
const QString Routine = QStringLiteral("FTPSoftUpdate");

QString Slash(const QString &Dir) { return Dir.endsWith(QLatin1Char('/')) ? Dir : Dir + QLatin1Char('/'); }

// Path lies inside Dir (both absolute, Dir with a trailing "/").
bool Inside(const QString &Path, const QString &Dir) {
    const QString p = QDir::cleanPath(Path);
    const QString d = QDir::cleanPath(Dir) + QLatin1Char('/');
    return p.startsWith(d) && p.size() > d.size();
}

// Path and every folder above it up to Dir are what their names say: no
// link on the way (compared with the real path), and Path itself, when it
// exists, a plain file.
bool PlainPath(const QString &Path, const QString &Dir) {
    struct stat st {};
    if (::lstat(QFile::encodeName(Path).constData(), &st) == 0 && !S_ISREG(st.st_mode))
        return false;
    const QString root = QFileInfo(Dir).canonicalFilePath();
    QString d = QFileInfo(Path).absolutePath();
    while (Inside(d, Dir) && !QFileInfo::exists(d))
        d = QFileInfo(d).absolutePath();
    const QString rel = QDir(QDir::cleanPath(Dir)).relativeFilePath(d);
    const QString real = QFileInfo(d).canonicalFilePath();
    if (root.isEmpty() || real.isEmpty())
        return false;
    return rel == QLatin1String(".") ? real == root : real == root + QLatin1Char('/') + rel;
}

// Staging folders of earlier mirrors that did not end (a fetch killed
// half-way): with the lock held none of them is in use. A link under such a
// name is removed itself, never what it points to.
void RemoveLeftStaging(const QString &ProgramDir) {
    const QStringList names = QDir(ProgramDir).entryList(
        {QStringLiteral(".kv-update-??????")}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        const QByteArray path = QFile::encodeName(ProgramDir + name);
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
            QDir(ProgramDir + name).removeRecursively();
        else if (S_ISLNK(st.st_mode))
            ::unlink(path.constData());
    }
}

// An exclusive lock on a file, held until destruction.
class TFolderLock {
public:
    ~TFolderLock() {
        if (FFd >= 0)
            ::close(FFd);   // releases the lock
    }
    enum TResult { Locked, Busy, Failed };
    // Waits up to WaitMs; OnBusy is called once when the lock is held elsewhere.
    TResult Take(const QString &File, int WaitMs, const std::function<void()> &OnBusy, QString &Error) {
        // Never through a link planted under the lock's name.
        FFd = ::open(QFile::encodeName(File).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        struct stat st {};
        if (FFd >= 0 && (::fstat(FFd, &st) != 0 || !S_ISREG(st.st_mode))) {
            ::close(FFd);
            FFd = -1;
            errno = EINVAL;
        }
        QDeadlineTimer dl(WaitMs);
        for (bool first = FFd >= 0;; first = false) {
            if (FFd >= 0 && ::flock(FFd, LOCK_EX | LOCK_NB) == 0)
                return Locked;
            if (FFd < 0 || (errno != EWOULDBLOCK && errno != EINTR)) {
                Error = QString::fromLocal8Bit(strerror(errno));
                return Failed;
            }
            if (first && OnBusy)
                OnBusy();
            if (dl.hasExpired())
                return Busy;
            PauseFor(50, "TFolderLock::Take");
        }
    }

private:
    int FFd = -1;
};
} // namespace

QString UpdateToLocalPath(const QString &ServerPath, const QString &UpdateFolder, const QString &FTPRoot,
                          const QString &ProgramDir) {
    if (UpdateFolder.isEmpty() || !ServerPath.startsWith(FTPRoot, Qt::CaseInsensitive))
        return QString();
    const int at = ServerPath.indexOf(UpdateFolder, 0, Qt::CaseInsensitive);
    if (at < 0)
        return QString();
    QString out = ServerPath;
    out.replace(at, UpdateFolder.size(), Slash(ProgramDir));
    return out;
}

struct TSoftUpdate::TItem {
    QString Remote;    // server path
    QString Rel;       // path relative to the update folder (the manifest's form)
    QString Target;    // local file to replace (the executable: its ".neu" file)
    QString Staged;
    bool IsExe = false;
};

TSoftUpdate::TSoftUpdate(TFileServer &Fs, const QString &ProgramDir, const QString &ExePath,
                         const QByteArray &PublicKey, quint64 InstalledRelease)
    : Fs(Fs), FProgramDir(Slash(ProgramDir)), FExePath(ExePath), FKey(PublicKey), FInstalledRelease(InstalledRelease) {}

bool TSoftUpdate::Refuse(const QString &R, const QString &Message, const QString &Detail) {
    FRefused = true;
    FError = Message + QStringLiteral(" (") + Detail + QLatin1Char(')');
    WriteLog(false, Unit, R, Message, Detail);
    return false;
}

// Reads the folder and its sub-folders: nothing may lie there that the
// signed manifest does not list. What is fetched comes from the manifest
// alone, never from what a listing says of sizes, times or kinds.
TSoftUpdate::TWalk TSoftUpdate::Walk(const QString &U, const QString &S, int Depth) {
    IFileSession *ses = Fs.Session();
    if (!ses)
        return TWalk::Failed;
    const int mode = Fs.Settings().Mode;
    const QString dir = U + S;
    if (Depth > MaxDepth) {
        Refuse(Routine, QStringLiteral("folders nested too deep"), QStringLiteral("Dir: ") + dir);
        return TWalk::Failed;
    }
    TRemoteEntries entries;
    if (IsFtpMode(mode)) {
        if (!ses->ChangeDir(dir)) {
            WriteLog(false, Unit, Routine, ses->LastError(), QStringLiteral("Dir: ") + dir);
            return TWalk::Failed;
        }
        // Only the folder exactly as the profile spells it.
        if (Slash(ses->CurrentDir()) != dir)
            return TWalk::NotThisFolder;
        if (!ses->List(QString(), entries)) {
            WriteLog(false, Unit, Routine, ses->LastError(), QStringLiteral("Dir: ") + dir);
            return TWalk::Failed;
        }
        StatusSink().SetPanelText(ses->CurrentDir());
    } else {
        if (!ses->List(dir, entries)) {
            WriteLog(false, Unit, mode == fmSFTP ? QStringLiteral("FTPSoftUpdate(SFTP)") : Routine,
                     ses->LastError(), QStringLiteral("Dir: ") + dir);
            return TWalk::Failed;
        }
        StatusSink().SetPanelText(dir);
    }

    QStringList subs;
    for (const TRemoteEntry &e : entries) {
        if (!UpdManifest::SafeName(e.Name)) {
            // A name that could leave the folder never becomes a local path.
            WriteLog(false, Unit, Routine, QStringLiteral("name refused"), QStringLiteral("Dir: ") + dir);
            continue;
        }
        if (e.Type == TEntryType::Folder) {
            if (!e.Hidden && !e.Name.startsWith(QLatin1Char('.')))
                subs << S + e.Name + QLatin1Char('/');
            continue;
        }
        // A link that the manifest does not list is never fetched; one it lists is fetched as a file.
        if (e.Type != TEntryType::File)
            continue;
        const QString rel = S + e.Name;
        if (rel == UpdManifest::ManifestName() || rel == UpdManifest::SignatureName())
            continue;
        if (!FManifest.Find(rel)) {
            Refuse(Routine, QStringLiteral("file not in the signed manifest"), QStringLiteral("File: ") + dir + e.Name);
            return TWalk::Failed;
        }
    }
    for (const QString &s2 : subs)
        if (Walk(U, s2, Depth + 1) == TWalk::Failed && FRefused)
            return TWalk::Failed;
    return TWalk::Ok;
}

bool TSoftUpdate::FTPSoftUpdate(const QString &UpdateFolder, const QString &SubDir) {
    FRefused = false;
    FSkipped = false;
    FError.clear();
    FInstalled.clear();
    FNewFolders.clear();
    FManifest = UpdManifest::TManifest();
    const QString U = UpdateFolder;
    if (U.isEmpty() || !UpdateFolder.startsWith(QLatin1Char('/')))
        return false;
    const int mode = Fs.Settings().Mode;
    const bool top = SubDir.isEmpty();
    // A local folder is the station's own disk: nothing to fetch from.
    if (mode == fmLocal)
        return false;

    // One mirror at a time: another instance's staging folder is never touched.
    TFolderLock lock;
    QString lockError;
    const TFolderLock::TResult locked = lock.Take(
        FProgramDir + LockName(), FLockWaitMs,
        [this] {
            if (FStageHook)
                FStageHook(TStage::LockBusy);
        },
        lockError);
    if (locked == TFolderLock::Failed)
        return Refuse(Routine, QStringLiteral("staging folder cannot be locked: ") + lockError, FProgramDir + LockName());
    if (locked == TFolderLock::Busy) {
        FSkipped = true;
        WriteLog(true, Unit, Routine, QStringLiteral("another instance is updating; update skipped"),
                 QStringLiteral("Dir: ") + U);
        return false;
    }
    if (FStageHook)
        FStageHook(TStage::Locked);
    RemoveLeftStaging(FProgramDir);

    if (mode == fmSFTP)
        Fs.SFTPDoConnect();
    else
        Fs.FTPDoConnect();
    if (!Fs.FTPIsConnected())
        return false;
    FAnnounce = top && StatusSink().SpeechExists();

    // The staging folder lies in the program folder, so a rename never
    // crosses file systems: a new private folder each time. One left by an
    // earlier mirror goes; a link in its place is refused and left alone.
    const QString old = FProgramDir + QStringLiteral(".kv-update");
    struct stat st {};
    if (::lstat(QFile::encodeName(old).constData(), &st) == 0) {
        if (!S_ISDIR(st.st_mode))
            return Refuse(Routine, QStringLiteral("staging folder is not a plain folder"), old);
        QDir(old).removeRecursively();
    }
    QByteArray pattern = QFile::encodeName(FProgramDir + QStringLiteral(".kv-update-XXXXXX"));
    if (!::mkdtemp(pattern.data()))
        return Refuse(Routine, QStringLiteral("staging folder cannot be made"), FProgramDir);
    FStaging = QFile::decodeName(pattern);
    struct TCleanup {
        QString Dir;
        ~TCleanup() { QDir(Dir).removeRecursively(); }
    } cleanup{FStaging};

    bool result = false;
    Mirror(U, SubDir, top, result);

    if (top && IsFtpMode(mode) && !FRestoreDir.isEmpty() && Fs.Session() && !Fs.Session()->ChangeDir(FRestoreDir))
        WriteLog(false, Unit, Routine, Fs.Session()->LastError(), QStringLiteral("RestoreDir: ") + FRestoreDir);
    return result;
}

void TSoftUpdate::Mirror(const QString &U, const QString &SubDir, bool Top, bool &Result) {
    // 1. The signed manifest, and a release newer than the installed one.
    const QString mf = FStaging + QLatin1Char('/') + UpdManifest::ManifestName();
    const QString sf = FStaging + QLatin1Char('/') + UpdManifest::SignatureName();
    QString err;
    if (!Fs.FTPLoadFile(U + UpdManifest::ManifestName(), mf, UpdManifest::MaxManifestBytes) ||
        !Fs.FTPLoadFile(U + UpdManifest::SignatureName(), sf, UpdManifest::MaxSignatureBytes)) {
        Refuse(Routine, QStringLiteral("no signed manifest in the update folder"), QStringLiteral("Dir: ") + U);
        return;
    }
    if (!UpdManifest::LoadVerified(mf, sf, FKey, FManifest, err)) {
        Refuse(Routine, err, QStringLiteral("Dir: ") + U);
        return;
    }
    if (FManifest.Release <= FRefusedRelease && FManifest.Release > FInstalledRelease) {
        // Update did not install it: fetched again, it would only be put back again.
        WriteLog(true, Unit, Routine,
                 QStringLiteral("release %1 was refused before; not handed over again")
                     .arg(UpdManifest::ReleaseText(FManifest.Release)),
                 QStringLiteral("Dir: ") + U);
        return;
    }
    if (FManifest.Release <= FInstalledRelease) {
        // The same release is the usual case once installed; an older one
        // (a replayed folder) is worth a line, never a downgrade.
        const bool older = FManifest.Release < FInstalledRelease;
        WriteLog(!older, Unit, Routine,
                 QStringLiteral("release %1 is not newer than the installed %2; nothing changed")
                     .arg(UpdManifest::ReleaseText(FManifest.Release), UpdManifest::ReleaseText(FInstalledRelease)),
                 QStringLiteral("Dir: ") + U);
        return;
    }
    if (FStageHook)
        FStageHook(TStage::NewRelease);
    if (!Fs.Session())
        return;
    // 2. The folder as the profile spells it, holding nothing unlisted.
    if (Walk(U, SubDir, int(SubDir.count(QLatin1Char('/')))) != TWalk::Ok)
        return;
    // 3. Every listed file whose local copy differs, by its hash; the running
    // executable is compared as it runs and, when it differs, as its ".neu" file.
    QList<TItem> plan;
    bool exeNeeded = false;
    for (const UpdManifest::TEntry &e : FManifest.Entries) {
        if (!e.Path.startsWith(SubDir))
            continue;
        const QString local = UpdateToLocalPath(U + e.Path, U, Fs.Settings().FTPRoot, FProgramDir);
        if (local.isEmpty() || !Inside(local, FProgramDir)) {
            Refuse(Routine, QStringLiteral("a listed file has no place in the program folder"),
                   QStringLiteral("File: ") + U + e.Path);
            return;
        }
        TItem it;
        it.Remote = U + e.Path;
        it.Rel = e.Path;
        it.IsExe = QDir::cleanPath(local).compare(QDir::cleanPath(FExePath), Qt::CaseInsensitive) == 0;
        if (!PlainPath(local, FProgramDir) || (it.IsExe && !PlainPath(local + QStringLiteral(".neu"), FProgramDir))) {
            Refuse(Routine, QStringLiteral("a listed file lies behind a link or is no plain file"),
                   QStringLiteral("File: ") + local);
            return;
        }
        if (it.IsExe && UpdManifest::FileMatches(local, e, err))
            continue;   // this release runs already
        it.Target = it.IsExe ? local + QStringLiteral(".neu") : local;
        exeNeeded = exeNeeded || it.IsExe;
        if (UpdManifest::FileMatches(it.Target, e, err))
            continue;
        plan.append(it);
    }
    if (!plan.isEmpty() && FAnnounce) {
        StatusAdd(Tr(QStringLiteral("upd-in-progress")), true);
        FAnnounce = false;
    }
    // 4. Fetch and check everything before anything is put in place; no
    // download goes beyond the size the manifest gives.
    for (int i = 0; i < plan.size(); ++i) {
        TItem &it = plan[i];
        it.Staged = FStaging + QStringLiteral("/f%1.part").arg(i);
        const UpdManifest::TEntry &e = *FManifest.Find(it.Rel);
        if (!Fs.FTPLoadFile(it.Remote, it.Staged, e.Size)) {
            Refuse(Routine, QStringLiteral("download failed, update not installed"), QStringLiteral("File: ") + it.Remote);
            return;
        }
        if (!UpdManifest::FileMatches(it.Staged, e, err)) {
            Refuse(Routine, err, QStringLiteral("File: ") + it.Remote);
            return;
        }
    }
    // The whole listed set now checks: each file matches in place or as fetched.
    QStringList missing;
    for (const TItem &it : plan) {
        for (QString d = QFileInfo(it.Target).absolutePath(); Inside(d, FProgramDir) && !QFileInfo(d).isDir();
             d = QFileInfo(d).absolutePath())
            if (!missing.contains(d))
                missing.prepend(d);
    }
    std::sort(missing.begin(), missing.end(), [](const QString &A, const QString &B) { return A.size() < B.size(); });
    FNewFolders = missing;
    // 4. Everything in place or nothing, the manifest beside it for Update's own check.
    QStringList made;
    for (const QString &d : FNewFolders) {
        if (!QDir().mkdir(d)) {
            for (qsizetype i = made.size() - 1; i >= 0; --i)
                QDir().rmdir(made[i]);
            Refuse(Routine, QStringLiteral("folder cannot be made"), d);
            return;
        }
        made << d;
    }
    QList<UpdManifest::TInstallItem> items;
    for (const TItem &it : plan)
        items.append({it.Staged, it.Target, it.IsExe || it.Rel == QLatin1String("Update")});
    items.append({mf, FProgramDir + UpdManifest::ManifestName(), false});
    items.append({sf, FProgramDir + UpdManifest::SignatureName(), false});
    // A release that brings a new program is handed over to Update: what it
    // replaces is kept until Update has put the program in place, and put
    // back when it does not.
    const bool handOver = exeNeeded && Top;
    if (handOver ? !UpdManifest::InstallKept(FProgramDir, items, made, err, FRename)
                 : !UpdManifest::InstallAll(items, err, FRename)) {
        for (qsizetype i = made.size() - 1; i >= 0; --i)
            QDir().rmdir(made[i]);
        Refuse(Routine, QStringLiteral("install failed, the old files are back: ") + err, QStringLiteral("Dir: ") + U);
        return;
    }
    for (const TItem &it : plan)
        FInstalled << (it.IsExe ? it.Rel + QStringLiteral(".neu") : it.Rel);
    Result = handOver;
    WriteLog(true, Unit, Routine,
             QStringLiteral("release %1: %2 files updated").arg(UpdManifest::ReleaseText(FManifest.Release)).arg(FInstalled.size()),
             QStringLiteral("Dir: ") + U);
}
