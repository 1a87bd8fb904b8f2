#include "playlistfiles.h"

#include "files/bgsession.h"
#include "files/fileserver.h"
#include "files/listrows.h"
#include "files/localsession.h"
#include "files/rootmapping.h"
#include "mainwindow/shell/mainform.h"
#include "mainwindow/filetab/filepanels.h"
#include "mainwindow/shell/mainstate.h"

#include <QFileInfo>
#include <memory>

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
    TUploadJob MakeUploadJob() override {
        TUploadJob job;
        const TFileServerSettings s = MainFileServer().BgSettings();
        job.Routine = s.Mode == fmSFTP    ? QStringLiteral("FTPSaveList(SFTP)")
                      : s.Mode == fmLocal ? QStringLiteral("FTPSaveList(Local)")
                                          : QStringLiteral("FTPSaveList");
        job.Run = [s](const QString &LocalFile, const QString &Remote, bool Replace) {
            TServerWrite w;
            w.Kind = TWriteKind::Upload;
            w.From = LocalFile;
            w.To = Remote;
            w.Replace = Replace;
            return BgServerWrite(s, w);
        };
        return job;
    }
    TInfoReader MakeInfoReader() override {
        const TFileServerSettings s = MainFileServer().BgSettings();
        // One session for the whole job, opened at the first use (a job whose
        // files the database knows opens none) and tried once.
        struct TOnce {
            TBgSession Bg;
            bool Tried = false;
            ~TOnce() { BgClose(Bg); }
        };
        auto once = std::make_shared<TOnce>();
        auto session = [s, once]() -> IFileSession * {
            if (!once->Tried) {
                once->Tried = true;
                BgOpen(once->Bg, s);
            }
            return once->Bg.IsOpen() ? once->Bg.Session.get() : nullptr;
        };
        TInfoReader r;
        r.FileTime = [session](const QString &ServerPath, QDateTime &LocalTime) {
            QDateTime utc;
            IFileSession *f = session();
            if (!f || !f->FileTime(ServerPath, utc))
                return false;
            LocalTime = utc.toLocalTime();
            return LocalTime.isValid();
        };
        r.LocalCopy = [session, s](const QString &ServerPath, const QString &Temp) -> QString {
            if (s.Mode == fmLocal) { // read in place, nothing copied
                const QString l = TLocalSession(s).ToLocal(ServerPath);
                return !l.isEmpty() && QFileInfo(l).isFile() ? l : QString();
            }
            IFileSession *f = session();
            return f && f->Download(ServerPath, Temp, nullptr) ? Temp : QString();
        };
        if (s.Mode != fmLocal) {
            r.FileSize = [session](const QString &ServerPath, qint64 &Size) {
                IFileSession *f = session();
                return f && f->FileSize(ServerPath, Size);
            };
            r.ReadPart = [session](const QString &ServerPath, qint64 Offset, qint64 Bytes, QByteArray &Data) {
                IFileSession *f = session();
                return f && f->ReadPart(ServerPath, Offset, Bytes, Data);
            };
        }
        return r;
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
