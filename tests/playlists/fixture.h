#pragma once
// The main window offscreen with a fake file server and, where a test needs
// it, the playout simulator as the main instance.

#include "simsupport/playoutsim.h"
#include "mainwindow/shell/mainform.h"
#include "mainwindow/playlists/playlistfiles.h"
#include "support/memfileserver.h"
#include "support/testsupport.h"

#include <QAtomicInt>
#include <QEvent>
#include <QHash>
#include <QMutex>
#include <QSemaphore>
#include <QTreeWidget>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>

// Server files in memory; server paths "/x/y" are drive paths "E:\x\y".
class TFakeFiles : public IPlaylistFiles {
public:
    TFakeFiles() {
        Server.AnyFolder = true;
        SetPlaylistFilesForTests(this);
    }
    ~TFakeFiles() override { SetPlaylistFilesForTests(nullptr); }
    void Connect() override { ++Connects; }
    bool Download(const QString &Remote, const QString &LocalFile) override;
    bool DownloadDocument(const QString &Remote, const QString &LocalFile, TServerOrigin &Origin) override;
    bool IsLocalMode() const override { return LocalMode; }
    TUploadJob MakeUploadJob() override;
    TInfoReader MakeInfoReader() override;
    void CategoryIcon(const QString &, int &) override {}
    QString FtpToDrive(const QString &ServerPath) override;
    QString DriveToFtp(const QString &DrivePath) override;
    bool FileTime(const QString &ServerPath, QDateTime &LocalTime) override {
        LocalTime = Times.value(ServerPath);
        return LocalTime.isValid();
    }

    QByteArray File(const QString &Remote) const;
    void Put(const QString &Remote, const QByteArray &Data);

    QHash<QString, QDateTime> Times; // modification times of server files
    bool LocalMode = false;
    QString LocalRoot;
    bool FailUploads = false;
    // When set, an upload waits for one release before it writes (a slow upload).
    QSemaphore *UploadGate = nullptr;
    // When set, uploads go there instead (a real server), on the worker.
    std::function<TServerWriteResult(const TServerWrite &Write)> WriteThrough;
    int Connects = 0;
    // When set, a worker's fetch of a file waits for one release (a slow server).
    QSemaphore *FetchGate = nullptr;
    // Files fetched by workers so far.
    QAtomicInt Fetches = 0;
    // When set, a document's fetch (open, insert, reload) waits for one
    // release before it reads the file.
    QSemaphore *DocumentGate = nullptr;
    // Documents read so far (their answer is on its way to the window).
    QAtomicInt DocumentsRead = 0;

    // The files; uploads go through the one write routine on a session of it.
    TMemServer Server;
    // A second file server (another profile's), in use while OnSecond.
    TMemServer Second;
    std::atomic<bool> OnSecond{false};
    // A session on the server in use, named as that server.
    std::unique_ptr<TMemFileSession> Session();
};

class PlaylistFormTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Starts the simulator and makes it the main instance; false: not available.
    bool StartSim();
    // Runs the event loop until Done() holds (bounded; real I/O is waited for).
    bool WaitFor(const std::function<bool()> &Done, int Ms = 15000);
    bool WaitIdle() {
        return WaitFor([this] { return Form->PendingRefreshes() == 0; });
    }
    // The list read from the simulator and shown.
    void ReadOnAir();
    QTreeWidgetItem *AddEditorRow(const QString &Caption, const QString &Folder = QStringLiteral("E:\\m\\"),
                                  const QString &ExtInf = QString());
    QStringList EditorCaptions() const;
    // The editor's rows saved on the server under a name of their own, as a
    // presenter's "save as" would: nothing of them is changed then.
    void EditorSaved();
    // A new playlist without a name (New, its name left empty; the playlist
    // held before let go).
    void EditorNew();
    // The simulator's requests since the last clear, without the list and playback reads.
    QStringList Commands() const;
    // A drag event of this window's own kind, as the platform's drag would
    // send it (DragMove or Drop); true when the target took it.
    bool Drag(QWidget *Target, QEvent::Type Type, const QPoint &At);
    static QPoint RowPoint(QTreeWidget *L, int Row) { return L->visualItemRect(L->topLevelItem(Row)).center(); }

    TProgramDir Dir;
    TScriptedDialogs Dialogs;
    TFakeFiles Files;
    std::unique_ptr<TPlayoutSim> Sim;
    std::unique_ptr<TMainForm> Form;
};

// A file's bytes (empty when it cannot be read).
QByteArray FileText(const QString &Path);
// The copy a "copy kept" line of the status text names last (a path, or a
// name in the program folder's copies), empty when none was said.
QString KeptCopyNamed();
