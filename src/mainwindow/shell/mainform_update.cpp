// The self-update hand-off at start: mirror the update folder, and only when
// a new executable arrived and the signed manifest still matches every file,
// start Update, which says that it took over and installs once the program
// has ended. A release that is not handed over (no Update, or one that cannot
// be started, ends at once or does not say it took over) leaves exactly the
// old files behind, and the program runs on.
#include "mainform.h"

#include "core/log.h"
#include "core/threadwatch.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "files/fileserver.h"
#include "files/softupdate.h"
#include "updater/manifest/updhandover.h"
#include "updater/manifest/updinstall.h"
#include "updater/manifest/updstart.h"
#include "mainstate.h"
#include "platform/appdirs.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <type_traits>
#include <utility>

namespace {
// How long the update check at start may hold the start: the check itself
// (the signed manifest) within a few seconds, whatever the server does; a
// verified newer release that the server is delivering gets longer.
constexpr int UpdateCheckBoundMs = 4000;
constexpr int UpdateFetchBoundMs = 120000;
// How long a started Update has to say that it took over.
constexpr int UpdateConfirmMs = 8000;

// A hand-over counts as done only on Update's own word: its proof is made by
// the routine that heard it, nowhere else.
static_assert(!std::is_default_constructible_v<UpdManifest::TUpdateConfirmed>);
static_assert(!std::is_constructible_v<UpdManifest::TUpdateConfirmed, quint64>);

// The release that arrived for Update goes again unless Update took it over.
class TUndoUnlessHandedOver {
public:
    TUndoUnlessHandedOver(QString Dir, bool Armed) : FDir(std::move(Dir)), FArmed(Armed) {}
    ~TUndoUnlessHandedOver() {
        QString err;
        if (FArmed && !UpdManifest::UndoKeptInstall(FDir, err))
            WriteLog(false, QStringLiteral("MainForm"), QStringLiteral("SelfUpdateCheck"), err, FDir);
    }
    TUndoUnlessHandedOver(const TUndoUnlessHandedOver &) = delete;
    TUndoUnlessHandedOver &operator=(const TUndoUnlessHandedOver &) = delete;
    void HandedOver(const UpdManifest::TUpdateConfirmed &) { FArmed = false; }

private:
    QString FDir;
    bool FArmed;
};

// Every file the manifest lists is in the program folder as listed; the
// executable is checked in its ".neu" form.
bool InstalledUpdateMatches(QString &Error) {
    const QString dir = AppDirs::ProgramDirSlash();
    UpdManifest::TManifest m;
    if (!UpdManifest::LoadVerified(dir + UpdManifest::ManifestName(), dir + UpdManifest::SignatureName(),
                                   UpdManifest::BuiltInPublicKey(), m, Error))
        return false;
    const QString exe = QFileInfo(AppDirs::ExePath()).fileName();
    if (!m.Find(exe)) {
        Error = exe + QStringLiteral(" is not in the manifest");
        return false;
    }
    for (const UpdManifest::TEntry &e : m.Entries) {
        const QString local = dir + e.Path + (e.Path == exe ? QStringLiteral(".neu") : QString());
        if (!UpdManifest::FileMatches(local, e, Error))
            return false;
    }
    return true;
}
} // namespace

bool TMainForm::SelfUpdateCheck(const QString &UpdateFolder) {
    if (UpdateFolder.trimmed().isEmpty())
        return false;
    // A build without an update key trusts no update: said once, not an error.
    if (UpdManifest::BuiltInPublicKey().isEmpty()) {
        static bool said = false;
        if (!std::exchange(said, true))
            WriteLog(true, QStringLiteral("MainForm"), QStringLiteral("SelfUpdateCheck"),
                     QStringLiteral("self-update is off: this build has no update key"),
                     QStringLiteral("Dir: ") + UpdateFolder);
        return false;
    }
    const QString dir = AppDirs::ProgramDirSlash();
    const quint64 own = UpdManifest::OwnRelease();
    // Said last, so that the mirror's own texts do not cover it.
    struct TSayLast {
        QString Text;
        ~TSayLast() {
            if (!Text.isEmpty())
                StatusAdd(Text, true);
        }
    } sayLast;
    // The last hand-off: installed (or older than this program), or not
    // installed, which is said once; that release is never handed over again.
    UpdManifest::THandOver last;
    const bool recorded = UpdManifest::ReadHandOver(dir, last);
    // A release kept for a hand-over that did not complete (Update ended
    // half-way, or the program before it handed over): it stands when this
    // program runs it, otherwise the old files go back.
    if (UpdManifest::HasKeptInstall(dir)) {
        QString err;
        if (recorded && last.Release <= own)
            UpdManifest::DropKeptInstall(dir);
        else if (!UpdManifest::UndoKeptInstall(dir, err))
            WriteLog(false, QStringLiteral("MainForm"), QStringLiteral("SelfUpdateCheck"), err, dir);
    }
    if (recorded) {
        if (last.Release <= own) {
            UpdManifest::RemoveHandOver(dir);
            last = UpdManifest::THandOver();
        } else if (!last.Said) {
            const QString why = last.Reason.isEmpty() ? QStringLiteral("Update did not finish") : last.Reason;
            WriteLog(false, QStringLiteral("MainForm"), QStringLiteral("SelfUpdateCheck"),
                     QStringLiteral("release %1 was not installed: ").arg(UpdManifest::ReleaseText(last.Release)) + why,
                     QStringLiteral("Dir: ") + UpdateFolder);
            sayLast.Text = TransLang(QStringLiteral("upd-refused"), {UpdManifest::ReleaseText(last.Release), why});
            last.Said = true;
            QString err;
            if (!UpdManifest::WriteHandOver(dir, last, err))
                WriteLog(false, QStringLiteral("MainForm"), QStringLiteral("SelfUpdateCheck"), err, dir);
        }
    }
    // The window comes within a few seconds whatever the update server
    // does: past the bound the check gives up, and nothing is installed (the
    // mirror installs all or nothing); the next start tries again. Only a
    // verified newer release on its way holds the start longer (bounded).
    struct TBound {
        QDeadlineTimer At{UpdateCheckBoundMs};
        ~TBound() {
            MainFileServer().SetGiveUpAt(QDeadlineTimer(QDeadlineTimer::Forever));
            if (At.hasExpired()) {
                // A session given up half-way is not used again.
                MainFileServer().FTPDisconnect();
                WriteLog(false, QStringLiteral("MainForm"), QStringLiteral("SelfUpdateCheck"),
                         QStringLiteral("the update server did not answer in time; given up"));
            }
        }
    } bound;
    MainFileServer().SetGiveUpAt(bound.At);
    TWindowWaitAllowed allowed("SelfUpdateCheck");
    TSoftUpdate upd(MainFileServer(), dir, AppDirs::ExePath(), UpdManifest::BuiltInPublicKey(), own);
    upd.SetLockWaitMs(UpdateCheckBoundMs);
    upd.SetStageHook([&bound](TSoftUpdate::TStage Stage) {
        if (Stage != TSoftUpdate::TStage::NewRelease)
            return;
        bound.At = QDeadlineTimer(UpdateFetchBoundMs);
        MainFileServer().SetGiveUpAt(bound.At);
    });
    upd.SetRestoreDir(PanelDir(TPanelKind::FTP));
    upd.SetRefusedRelease(last.Release);
    const bool fetched = upd.FTPSoftUpdate(UpdateFolder);
    TUndoUnlessHandedOver undo(dir, fetched);
    QString err;
    if (upd.Refused()) {
        StatusAdd(Tr(QStringLiteral("upd-check-failed")), true);
        return false;
    }
    if (!fetched || !QFileInfo::exists(dir + QStringLiteral("Update")))
        return false;
    if (last.Release != 0 && upd.OfferedRelease() <= last.Release) {
        WriteLog(true, QStringLiteral("MainForm"), QStringLiteral("SelfUpdateCheck"),
                 QStringLiteral("release %1 was refused before; not handed over again")
                     .arg(UpdManifest::ReleaseText(upd.OfferedRelease())),
                 QStringLiteral("Dir: ") + UpdateFolder);
        return false;
    }
    if (!InstalledUpdateMatches(err)) {
        WriteLog(false, QStringLiteral("MainForm"), QStringLiteral("SelfUpdateCheck"), err, QStringLiteral("Dir: ") + UpdateFolder);
        StatusAdd(Tr(QStringLiteral("upd-check-failed")), true);
        return false;
    }
    UpdManifest::THandOver next;
    next.Release = upd.OfferedRelease();
    if (!UpdManifest::WriteHandOver(dir, next, err)) {
        // Without the record a refusing Update would be started at every start.
        WriteLog(false, QStringLiteral("MainForm"), QStringLiteral("SelfUpdateCheck"), err, dir);
        StatusAdd(Tr(QStringLiteral("upd-check-failed")), true);
        return false;
    }
    // Update waits for this process by its id before it replaces the
    // executable, and installs only a release newer than the one here. It
    // says at once that it took over; an Update that cannot be started, ends
    // first or stays silent is ended, and this program runs on.
    UpdManifest::TUpdateCommand update;
    update.Program = dir + QStringLiteral("Update");
    update.Args = {QStringLiteral("--pid"), QString::number(QCoreApplication::applicationPid()),
                   QStringLiteral("--installed"), UpdManifest::ReleaseText(own),
                   QFileInfo(AppDirs::ExePath()).fileName()};
    update.Dir = AppDirs::ProgramDir();
    update.Release = next.Release;
    update.WaitMs = UpdateConfirmMs;
    QString why;
    std::optional<UpdManifest::TUpdateConfirmed> confirmed;
    {
        TBlockingCall mark("SelfUpdateCheck");
        confirmed = UpdManifest::StartUpdate(update, why);
    }
    if (!confirmed) {
        // Nothing takes the release over, so the old files go back now (the
        // undo above) and this release is not handed over again.
        WriteLog(false, QStringLiteral("MainForm"), QStringLiteral("SelfUpdateCheck"),
                 why + QStringLiteral("; the old files are back"), update.Program);
        next.Reason = why;
        next.Said = true;
        if (!UpdManifest::WriteHandOver(dir, next, err))
            WriteLog(false, QStringLiteral("MainForm"), QStringLiteral("SelfUpdateCheck"), err, dir);
        sayLast.Text = TransLang(QStringLiteral("upd-refused"), {UpdManifest::ReleaseText(next.Release), why});
        return false;
    }
    undo.HandedOver(*confirmed);
    return true;
}
