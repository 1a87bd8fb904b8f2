#pragma once
// Audio files from outside the program: dragged from a file manager onto the
// main window or pasted from the clipboard (Ctrl+V). On the file tab they
// are uploaded into the folder shown; on the on-air page and in the playlist
// editor they are uploaded into the profile's upload folder and inserted at
// the row under the drop point (or the one selected row). The uploads, and
// the reading of each file's length and tags, run on a worker with a
// file-server session of their own; the page takes the answer. On the on-air
// page the inserts are one on-air change, aimed when the files were dropped
// and queued once the files are up. Drags that start in the program itself
// (rows between the lists) are left to the lists.

#include "core/endjoblist.h"
#include "onair/liverequests.h"

#include "mainwindow/playlists/editorrowref.h"

#include <QObject>
#include <QPoint>
#include <QStringList>
#include <functional>
#include <memory>

class QMimeData;
class TBgUploader;
class QTreeWidget;
class TPlaylistEditor;
class QTreeWidgetItem;
class TOnAirChoice;
class QWidget;

// What the file drops need of the main window.
class IFileDropHost {
public:
    virtual ~IFileDropHost() = default;
    // The window that takes the drops; its lists' viewports are watched too.
    virtual QWidget &Window() = 0;
    // The left page shown, and the three pages that take files.
    virtual QWidget *LeftPage() const = 0;
    virtual QWidget *FileTabPage() const = 0;
    virtual QWidget *OnAirPage() const = 0;
    virtual QWidget *EditorPage() const = 0;
    virtual QTreeWidget *OnAirList() const = 0;
    // The playlist editor, owner of its rows.
    virtual TPlaylistEditor &PlaylistEditor() const = 0;
    // The playout system's address and password are set.
    virtual bool PlayoutLoginSet() const = 0;
    // The file tab's folder, and reading it again.
    virtual QString FileTabDir() const = 0;
    virtual void ReloadFileTab(const QString &Dir) = 0;
    virtual void RefreshOnAir(bool Local) = 0;
    // The on-air list's one change routine, for a change made once its files
    // are up (the entries' SendPrepared): a job of the end (Said: its words;
    // GiveUp: stops its transfers when the end gives it up).
    virtual void SendPreparedChange(TEndJobCaption Said, std::function<void()> GiveUp,
                                    std::function<TLivePrepared()> Prepare) = 0;
};

class TFileDrop : public QObject {
public:
    explicit TFileDrop(IFileDropHost &Host);

    // The window takes files now: an upload folder is set and the left page
    // is the file tab, the on-air page or the playlist editor.
    bool Accepts() const;
    // Pt: the drop point in window coordinates. True when files are on
    // their way up (and then inserted where the page inserts).
    bool WMDropFiles(const QStringList &Files, const QPoint &Pt);
    bool FileFromClipbrd();

    // The local files a drag or the clipboard carries, in their order.
    static QStringList LocalFiles(const QMimeData *Data);

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    bool Work(const QStringList &Files, bool Drop, const QPoint &Pt);
    // One file on its way up: the local file, the server path asked for and,
    // after the upload, the path it is stored under or why it is not, and
    // (when asked for) its "#EXTINF" line and image read from the local file.
    struct TUpload {
        QString Local;
        QString Remote;
        bool Ok = false;
        QString Reason;
        QString ExtInf = {};
        int Img = 0;
    };
    // On a worker: uploads each file and, with ReadInfo, reads the line of
    // each one that went up (a file of an hour may be read whole).
    static void PutAll(QList<TUpload> &Files, TBgUploader &Uploader, bool ReadInfo, const QString &StationID);
    // Uploads Files on a worker, says what fails, then Then (window's
    // thread) gets the files that went up, in their order; ReadInfo: their
    // lines are read there too.
    void Upload(const QList<TUpload> &Files, bool ReadInfo, std::function<void(const QList<TUpload> &Stored)> Then);
    bool DropOnAir(const QStringList &Files, bool Drop, const QPoint &Pt);
    // The on-air entry dropped on (or the one selected row of a paste),
    // taken now; empty when there is none.
    TOnAirChoice OnAirChoice(bool Drop, const QPoint &Pt) const;
    static bool LivePositionOf(const QString &IndexText, int &Pos);
    // The editor row dropped on (or the one selected row of a paste); none: the end.
    TEditorRowRef PlayListRow(bool Drop, const QPoint &Pt) const;
    void BringToFront();

    IFileDropHost &FHost;
    // The uploads of files dropped on the editor: the end waits for them.
    TEndJobList FJobs;
};
