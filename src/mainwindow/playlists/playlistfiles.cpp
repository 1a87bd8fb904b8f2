/*
 * Gives the playlist code its file access over the main file server. Connecting goes through the
 * main session, while downloads, uploads and tag reading run on background sessions opened from a
 * copy of its settings. ConnectThen stores that copy once the connect has answered, and the
 * download and file time calls read it, so they depend on an earlier connect; upload jobs and info
 * readers take a copy of their own when made. The fetch functions at the end chain the connect, a
 * worker's download into a temporary file and a queued call back to the application's thread.
 */
#include "playlistfiles.h"

#include "core/endjobs.h"
#include "core/netpool.h"
#include "files/bgsession.h"
#include "platform/appdirs.h"
#include "files/fileserver.h"
#include "files/listrows.h"
#include "files/localsession.h"
#include "files/rootmapping.h"
#include "mainwindow/shell/mainform.h"
#include "mainwindow/filetab/filepanels.h"
#include "mainwindow/shell/mainstate.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <atomic>
#include <QMutex>
#include <memory>

namespace {
class TServerPlaylistFiles : public IPlaylistFiles {
public:
    void Connect() override { ConnectThen({}); }
    void ConnectThen(std::function<void(bool)> Done) override {
        // Capturing this holds because the one instance is the static inside PlaylistFiles(),
        // which outlives a pending connect.
        auto then = [this, Done = std::move(Done)](bool Connected) {
            {
                // The settings are stored whether or not the connect succeeded. The lock ends with
                // this block, before Done runs: Done may start a download, whose Settings() takes
                // the same non-recursive mutex.
                QMutexLocker l(&FLock);
                FBg = MainFileServer().BgSettings();
            }
            if (Done)
                Done(Connected);
        };
        // Through the window, which also notes the activity for the keep-alive.
        if (MainForm)
            MainForm->FTPConnectThen(std::move(then));
        else
            MainFileServer().ConnectAsync(std::move(then));
    }
    bool Download(const QString &Remote, const QString &LocalFile) override {
        return BgFetch(Settings(), Remote, LocalFile);
    }
    bool DownloadDocument(const QString &Remote, const QString &LocalFile, TServerOrigin &Origin) override {
        // Reset first, so that a failed open or fetch leaves the caller with an unknown origin and
        // not with one from an earlier document.
        Origin = TServerOrigin();
        TBgSession bg;
        if (!BgOpen(bg, Settings()) || !bg.Session) {
            BgClose(bg);
            return false;
        }
        const std::optional<TServerOrigin> fetched = ServerFetch(*bg.Session, Remote, LocalFile);
        BgClose(bg);
        if (fetched)
            Origin = *fetched;
        return fetched.has_value();
    }
    bool IsLocalMode() const override { return MainFileServer().Settings().Mode == fmLocal; }
    TUploadJob MakeUploadJob() override {
        TUploadJob job;
        const TFileServerSettings s = MainFileServer().BgSettings();
        job.Routine = s.Mode == fmSFTP    ? QStringLiteral("FTPSaveList(SFTP)")
                      : s.Mode == fmLocal ? QStringLiteral("FTPSaveList(Local)")
                                          : QStringLiteral("FTPSaveList");
        // Run holds the settings by value: a worker never reaches into the main server object, and
        // a later change of the settings does not touch a job already made.
        job.Run = [s](const TServerWrite &W) { return BgServerWrite(s, W); };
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
        // The lambdas below share this object through their copies of session, so they work on one
        // connection; it closes when the last of them is destroyed. Nothing locks it, hence the
        // rule of one worker per reader.
        auto once = std::make_shared<TOnce>();
        auto session = [s, once]() -> IFileSession * {
            if (!once->Tried) {
                // Set before the open, so a failure counts as the one try: with an unreachable
                // server, a job of 200 files waits for one connect and not for 200.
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
        // In local mode both functions stay empty. A caller has to test them first, since calling
        // an empty std::function throws.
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
        // Like Download: a session of its own, so any thread may ask.
        TBgSession bg;
        QDateTime utc;
        // The order matters: Session is used only after BgOpen succeeded. On failure LocalTime
        // becomes an invalid date, not the caller's old value.
        const bool ok = BgOpen(bg, Settings()) && bg.Session->FileTime(ServerPath, utc);
        BgClose(bg);
        LocalTime = ok ? utc.toLocalTime() : QDateTime();
        return ok && LocalTime.isValid();
    }

private:
    // Returns a copy made under the lock, so a worker keeps one consistent set while a new connect
    // on another thread replaces FBg.
    TFileServerSettings Settings() {
        QMutexLocker l(&FLock);
        return FBg;
    }
    QMutex FLock;
    TFileServerSettings FBg; // the settings the next download uses
};

IPlaylistFiles *GTestFiles = nullptr;
} // namespace

// Chosen anew at each call. A fetch asks once for the connect and again on the worker, so a test's
// double has to stay in place until its fetches have ended.
IPlaylistFiles &PlaylistFiles() {
    static TServerPlaylistFiles real;
    return GTestFiles ? *GTestFiles : real;
}

void SetPlaylistFilesForTests(IPlaylistFiles *Files) { GTestFiles = Files; }

void FetchServerFile(const QString &Remote, QObject *Context, std::function<void(bool, const QByteArray &)> Then) {
    FetchServerDocument(Remote, Context,
                        [Then = std::move(Then)](bool Ok, const QByteArray &Data, const TServerOrigin &) {
                            Then(Ok, Data);
                        });
}

void FetchServerDocument(const QString &Remote, QObject *Context,
                         std::function<void(bool, const QByteArray &, const TServerOrigin &)> Then) {
    // Guards Then against a Context that went away during the connect or the download. A Context
    // that is null from the start means Then is never called.
    QPointer<QObject> ctx = Context;
    PlaylistFiles().ConnectThen([ctx, Remote, Then = std::move(Then)](bool Connected) {
        if (!ctx)
            return;
        if (!Connected) {
            Then(false, QByteArray(), TServerOrigin());
            return;
        }
        TEndJobs::StartShort([ctx, Remote, Then] {
            // Numbers the temporary files (fetch-1.tmp, fetch-2.tmp and so on), so that fetches
            // running side by side, even of the same server file, do not write into each other's
            // copy.
            static std::atomic<int> serial{0};
            const QString local = QDir(AppDirs::KalvoraTempDir())
                                      .filePath(QStringLiteral("fetch-%1.tmp").arg(serial.fetch_add(1) + 1));
            auto data = std::make_shared<QByteArray>();
            auto origin = std::make_shared<TServerOrigin>();
            bool ok = false;
            if (PlaylistFiles().DownloadDocument(Remote, local, *origin)) {
                QFile f(local);
                // An empty file that opens is a success with no bytes; Ok tells it apart from a
                // failed read.
                ok = f.open(QIODevice::ReadOnly);
                if (ok)
                    *data = f.readAll();
            }
            // Runs after a failed download too, which may have left a partial file. The QFile
            // above is already out of scope and closed, as Windows does not delete an open file.
            QFile::remove(local);
            // Posted to the application object because Context may be gone by now; whether it
            // still lives is tested only on the receiving thread.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [ctx, ok, data, origin, Then] {
                    if (ctx)
                        Then(ok, *data, *origin);
                },
                Qt::QueuedConnection);
        });
    });
}
