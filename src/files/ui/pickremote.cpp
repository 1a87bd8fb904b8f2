/*
 * Opens the picker on the current file server session and hands back the chosen path, as a server
 * path or in drive form. Both public functions go through Pick, which takes the context, checks
 * the connection, finds the start folder, runs the dialog and converts the result. Path is written
 * only on success, so after a cancel or a failure the caller still has its old value.
 */
#include "pickremote.h"

#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "files/fileserver.h"
#include "files/rootmapping.h"
#include "ftppickform.h"

namespace {
// Built on first use, so a source can be registered even during static initialisation.
std::function<TPickContext()> &Source() {
    static std::function<TPickContext()> s;
    return s;
}
} // namespace

void SetPickContextSource(std::function<TPickContext()> S) { Source() = std::move(S); }

TPickContext CurrentPickContext() {
    TPickContext c;
    if (Source())
        c = Source()();
    if (!c.Server) {
        c.Server = &MainFileServer();
        // A registered source that leaves Server null still decides the folders, even empty ones.
        if (!Source()) {
            c.FTPRoot = c.Server->Settings().FTPRoot;
            c.FTPInitial = c.Server->Settings().FTPInitial;
        }
    }
    return c;
}

namespace {
bool Pick(QString &Path, TPickMode Mode, bool MapToDrive, const QString &Exts,
          std::optional<TReplaceConsent> *Consent) {
    // Cleared before the first return, so a yes from an earlier call cannot pass for one given
    // now.
    if (Consent)
        Consent->reset();
    const TPickContext ctx = CurrentPickContext();
    TFileServer &server = *ctx.Server;
    if (!server.FTPIsConnected()) {
        StatusMsg(Tr(QStringLiteral("Pick-NoConn-Msg")), true, true);
        return false;
    }
    const QString start = PickStartFolder(Path, Mode, MapToDrive, {ctx.CurFTPDir, ctx.FTPInitial, ctx.FTPRoot},
                                          [](const QString &P) { return DriveToFtp(P); });
    QString result;
    {
        TFTPPickForm picker(Mode, Exts, server, ctx.FTPRoot, nullptr, ctx.Lister);
        picker.Navigate(start, ctx.FTPRoot);
        if (picker.exec() != QDialog::Accepted)
            return false;
        result = picker.Result();
        if (Consent)
            *Consent = picker.TakeConsent();
    }
    if (result.isEmpty())
        return false;
    if (!MapToDrive) {
        Path = result;
        return true;
    }
    const QString drive = FtpToDrive(result);
    if (drive.isEmpty()) {
        StatusMsg(TransLang(QStringLiteral("Pick-Outside-Msg"), {result}), true, true);
        return false;
    }
    Path = drive;
    return true;
}
} // namespace

bool PickRemote(QString &Path, TPickMode Mode, bool MapToDrive, const QString &Exts) {
    return Pick(Path, Mode, MapToDrive, Exts, nullptr);
}

bool PickRemoteSave(QString &Path, const QString &Exts, std::optional<TReplaceConsent> &Consent) {
    return Pick(Path, pmSave, false, Exts, &Consent);
}
