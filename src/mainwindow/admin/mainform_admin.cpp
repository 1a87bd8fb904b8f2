/*
 * Connects the five admin menu handlers to the admin tools and acts as the host those tools call
 * back. A handler takes a new profile snapshot, built from the INI and the track database link,
 * and passes it to its tool together with the host. Through the host a tool can drive the main
 * window's progress bar, store the local path, and ask for the FTP connection or the file server
 * settings.
 */
#include "mainform_admin.h"

#include "core/db/dbconnection.h"
#include "core/db/trackdblink.h"
#include "files/fileserver.h"
#include "files/ui/pickremote.h"
#include "library/admin/ui/admintools.h"
#include "mainwindow/shell/mainform.h"
#include "mainwindow/shell/mainstate.h"
#include "platform/inifile.h"

#include <QObject>
#include <QProgressBar>

namespace {
const QString kLocalPathKey = QStringLiteral("Admin-LocalPath");

class TMainAdminHost : public QObject, public IAdminHost {
public:
    explicit TMainAdminHost(TMainForm &Form) : QObject(&Form), FForm(Form) {
        setObjectName(QStringLiteral("AdminTools"));
    }

    void AdminProgressMarquee() override {
        if (QProgressBar *bar = FForm.ProgressBar1) {
            // A range of 0 to 0 makes Qt show a busy bar without a percentage, for work of unknown
            // length.
            bar->setRange(0, 0);
            bar->show();
        }
    }
    void AdminProgressRange(int Max) override {
        if (QProgressBar *bar = FForm.ProgressBar1) {
            // The range comes before the value because QProgressBar ignores a value outside its
            // range. A Max of 0 gives the busy bar again.
            bar->setRange(0, Max);
            bar->setValue(0);
            bar->show();
        }
    }
    void AdminProgressPosition(int Pos) override {
        if (FForm.ProgressBar1)
            FForm.ProgressBar1->setValue(Pos);
    }
    void AdminProgressHide() override {
        if (QProgressBar *bar = FForm.ProgressBar1) {
            bar->hide();
            // Ends a busy range too, so the bar is back at 0 to 100 for its next use.
            bar->setRange(0, 100);
        }
    }
    void StoreAdminLocalPath(const QString &Path) override {
        // Without an INI the path is dropped silently, and Profile() then leaves LocalPath unset
        // as well.
        if (!FForm.ServersIni)
            return;
        FForm.ServersIni->WriteString(FForm.ProfileSection(), kLocalPathKey, Path);
        FForm.ServersIni->UpdateFile();
    }
    bool FTPDoConnect() override { return FForm.FTPDoConnect(); }
    TFileServerSettings BgSettings() const override { return MainFileServer().BgSettings(); }
    QWidget *AdminWindowParent() override { return &FForm; }

    // Copied when a tool starts: the tool's thread never reads the INI.
    TAdminProfile Profile() const {
        TAdminProfile p;
        p.Name = ActiveServer;
        if (FForm.ServersIni)
            p.LocalPath = FForm.ServersIni->ReadString(FForm.ProfileSection(), kLocalPathKey, QString());
        if (TTrackDbLink *db = FForm.TrackDb()) {
            p.Db = AdminDbParamsOf(db->Settings(), db->Connected());
            // While the profile's connect is on its way, its settings are not
            // there yet: the tool checks the server the profile names.
            const TDBProfile asked = db->Asked();
            // Applies only if the link's settings name no server (blanks count as none) and the
            // requested profile does. With Server " " and asked Host "db1", the snapshot gets
            // "db1" plus that profile's port, database, user and password, so the values come from
            // one source, and Open is false.
            if (p.Db.Server.trimmed().isEmpty() && !asked.Host.trimmed().isEmpty()) {
                p.Db.Server = asked.Host;
                p.Db.Port = asked.Port;
                p.Db.Database = asked.Database;
                p.Db.User = asked.User;
                p.Db.Password = asked.Password;
                p.Db.Open = false;
            }
        }
        return p;
    }

    void FillTags(TTagFillMode Mode) { FillTagsFromLocalFiles(Mode, Profile(), *this); }
    void Orphans() { MarkOrphanedTracks(Profile(), *this); }
    void CleanUp() { ReviewOrphanedTracks(QString(), opCleanUp, Profile(), *this); }
    void Restore() {
        // Restoring is limited to a folder picked on the server, asked for
        // once the database is known to be there.
        RestoreOrphanedTracks(
            [] {
                QString dir;
                // A pick that returns false yields an empty string, whatever dir holds by then.
                return PickRemote(dir, pmDir, false, QString()) ? dir : QString();
            },
            Profile(), *this);
    }

private:
    TMainForm &FForm;
};
} // namespace

void InstallAdminTools(TMainForm &Form) {
    // The form, as QObject parent, deletes the host; the handlers below capture the bare pointer,
    // so nothing else may delete it.
    auto *host = new TMainAdminHost(Form);
    THandlerTable &t = Form.Handlers();
    t.Set(QStringLiteral("AdmFuncFillTags1Execute"), [host](const THandlerCall &) { host->FillTags(tfmComplete); });
    t.Set(QStringLiteral("AdmFuncGranTags1Execute"), [host](const THandlerCall &) { host->FillTags(tfmGranular); });
    t.Set(QStringLiteral("AdmFuncOrphan1Execute"), [host](const THandlerCall &) { host->Orphans(); });
    t.Set(QStringLiteral("AdmFuncOrphDel1Execute"), [host](const THandlerCall &) { host->CleanUp(); });
    t.Set(QStringLiteral("AdmFuncOrphBack1Execute"), [host](const THandlerCall &) { host->Restore(); });
}
