#include "playlistfiles.h"

#include "files/bgsession.h"
#include "files/fileserver.h"
#include "files/listrows.h"
#include "files/localsession.h"
#include "files/rootmapping.h"
#include "mainwindow/shell/mainform.h"
#include "mainwindow/filetab/filepanels.h"
#include "mainwindow/shell/mainstate.h"

namespace {
class TServerPlaylistFiles : public IPlaylistFiles {
public:
    void Connect() override {
        // Through the window, which also notes the activity for the keep-alive.
        if (MainForm)
            MainForm->FTPDoConnect();
        else
            MainFileServer().FTPDoConnect();
    }
    bool Download(const QString &Remote, const QString &LocalFile) override {
        return MainFileServer().FTPLoadFile(Remote, LocalFile);
    }
    bool IsLocalMode() const override { return MainFileServer().Settings().Mode == fmLocal; }
    // Through the local session's rules: nothing outside the root, not even by a link.
    QString FtpToLocal(const QString &ServerPath) override {
        return TLocalSession(MainFileServer().Settings()).ToLocal(ServerPath);
    }
    TUploadJob MakeUploadJob() override {
        TUploadJob job;
        const TFileServerSettings s = MainFileServer().BgSettings();
        job.Routine = s.Mode == fmSFTP ? QStringLiteral("FTPSaveList(SFTP)") : QStringLiteral("FTPSaveList");
        job.Run = [s](const QString &LocalFile, const QString &Remote, QString &Error) {
            TBgSession bg;
            if (!BgOpen(bg, s)) {
                Error = QStringLiteral("no session");
                return false;
            }
            const bool ok = bg.Session->Upload(LocalFile, Remote, nullptr);
            if (!ok)
                Error = bg.Session->LastError();
            BgClose(bg);
            return ok;
        };
        return job;
    }
    void CategoryIcon(const QString &ServerPath, int &ImgIdx) override {
        // The folders are the file panels'; without a window only the fixed rules apply.
        ::CategoryIcon(ServerPath, ImgIdx,
                       MainForm ? MainForm->FilePanels().CategoryDirs(FTPRoot) : TCategoryDirs{FTPRoot, {}, {}, {}, {}, {}});
    }
    QString FtpToDrive(const QString &ServerPath) override { return ::FtpToDrive(ServerPath); }
    QString DriveToFtp(const QString &DrivePath) override { return ::DriveToFtp(DrivePath); }
    bool FileTime(const QString &ServerPath, QDateTime &LocalTime) override {
        return MainFileServer().FTPFileTime(ServerPath, LocalTime);
    }
};

IPlaylistFiles *GTestFiles = nullptr;
} // namespace

IPlaylistFiles &PlaylistFiles() {
    static TServerPlaylistFiles real;
    return GTestFiles ? *GTestFiles : real;
}

void SetPlaylistFilesForTests(IPlaylistFiles *Files) { GTestFiles = Files; }
