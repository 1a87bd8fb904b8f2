// The main file-server session and the database keep-alive as the window
// drives them.
#include "mainform.h"

#include "core/clock.h"
#include "core/db/dbconnection.h"
#include "core/db/trackdblink.h"
#include "core/db/hostprobe.h"
#include "core/db/sqltext.h"
#include "files/fileserver.h"
#include "files/listrows.h"
#include "files/rootmapping.h"
#include "mainwindow/filetab/filepanels.h"
#include "mainstate.h"
#include "platform/inifile.h"
#include "mainwindow/profiles/rules/profilelinks.h"

#include <QLabel>
#include <QPointer>
#include <QSqlQuery>

void TMainForm::LoadRoots(const QString &Section) {
    // The path mapping rows of the profile.
    ::LoadRoots(*ServersIni, Section, FTPRoot, FileRoot, FTPHost);
}

void TMainForm::ConfigureFileServer() {
    // The main session takes the loaded profile; it connects on demand.
    TFileServerSettings s;
    s.Mode = FTPMode;
    s.Host = FTPHost;
    s.Port = Profile.FTPPort;
    s.User = Profile.FTPUser;
    s.Password = Profile.FTPPass;
    s.FTPS = Profile.FTPS;
    s.FTPRoot = FTPRoot;
    s.FTPInitial = FTPInitial;
    s.Roots = RootMapsCopy();
    MainFileServer().Configure(s);
}

bool TMainForm::FTPDoConnect() {
    FTPConnectThen({});
    return MainFileServer().FTPIsConnected();
}

void TMainForm::FTPConnectThen(std::function<void(bool Connected)> Done) {
    MainFileServer().ConnectAsync([self = QPointer<TMainForm>(this), Done = std::move(Done)](bool Connected) {
        if (!self || self->Terminating())
            return;
        if (Connected)
            LastFTPActivity = Clock().MonotonicMs();
        if (Done)
            Done(Connected);
    });
}

bool TMainForm::FTPIsConnected() { return MainFileServer().FTPIsConnected(); }

QString TMainForm::FTPStateTag() { return MainFileServer().FTPStateTag(); }

void TMainForm::FTPKeepAlive(const QString &Dir) {
    MainFileServer().FTPKeepAlive(Dir);
    LastFTPActivity = Clock().MonotonicMs();
}

void TMainForm::FTPDisconnect() { MainFileServer().FTPDisconnect(); }

void TMainForm::CategoryIcon(const QString &ServerPath, int &ImgIdx) {
    ::CategoryIcon(ServerPath, ImgIdx, FilePanels().CategoryDirs(FTPRoot));
}

QString TMainForm::DriveToFtp(const QString &DrivePath) { return ::DriveToFtp(DrivePath); }

bool TMainForm::DBConnected() { return ProfileLinks().DBConnected(); }

void TMainForm::DBKeepAlive() {
    // Down: find out in the background; a failure is remembered for a minute.
    // An open connection is checked (and opened again) at its next use.
    TTrackDbLink *db = FTrackDb.get();
    if (!db || db->Connected())
        return;
    const TDBSettings s = db->Settings();
    bool ok = false;
    const int port = s.Params.value(QStringLiteral("Port")).trimmed().toInt(&ok);
    const QString host = s.Params.value(QStringLiteral("Server")).trimmed();
    if (!host.isEmpty())
        HostProbeAsync(host, ok ? port : 3306);
}
