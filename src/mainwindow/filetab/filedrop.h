#pragma once
// Audio files from outside the program: dragged from a file manager onto the
// main window or pasted from the clipboard (Ctrl+V). On the file tab they
// are uploaded into the folder shown; on the on-air page and in the playlist
// editor they are uploaded into the profile's upload folder and inserted at
// the row under the drop point (or the one selected row). On the on-air page
// the uploads and inserts run in the background as one on-air change. Drags that start
// in the program itself (rows between the lists) are left to the lists.

#include <QObject>
#include <QPoint>
#include <QStringList>

class QMimeData;
class QTreeWidget;
class QTreeWidgetItem;
struct TLiveChange;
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
    virtual QTreeWidget *PlayList() const = 0;
    // Connects the main session when needed; true when it is connected.
    virtual bool FTPDoConnect() = 0;
    // The playout system's address and password are set.
    virtual bool PlayoutLoginSet() const = 0;
    // The file tab's folder, and reading it again.
    virtual QString FileTabDir() const = 0;
    virtual void ReloadFileTab(const QString &Dir) = 0;
    // The "#EXTINF" line of a local file from its own tags.
    virtual void TrackInfo(const QString &LocalFile, QString &ExtInf, int &ImgIdx) = 0;
    virtual void RefreshOnAir(bool Local) = 0;
    // The on-air list's one change routine (the entries' SendChange).
    virtual void SendLiveChange(const TLiveChange &Change) = 0;
    virtual void CalcPlaylistTimes() = 0;
    virtual QString EditorCaption() const = 0;
};

class TFileDrop : public QObject {
public:
    explicit TFileDrop(IFileDropHost &Host);

    // The window takes files now: an upload folder is set and the left page
    // is the file tab, the on-air page or the playlist editor.
    bool Accepts() const;
    // Pt: the drop point in window coordinates. True when a file was
    // uploaded (and inserted where the page inserts).
    bool WMDropFiles(const QStringList &Files, const QPoint &Pt);
    bool FileFromClipbrd();

    // The local files a drag or the clipboard carries, in their order.
    static QStringList LocalFiles(const QMimeData *Data);

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    bool Work(const QStringList &Files, bool Drop, const QPoint &Pt);
    // The on-air row dropped on (or the one selected row of a paste).
    const QTreeWidgetItem *OnAirRow(bool Drop, const QPoint &Pt) const;
    static bool LivePositionOf(const QTreeWidgetItem *Row, int &Pos);
    int PlayListIndex(bool Drop, const QPoint &Pt) const;
    void BringToFront();

    IFileDropHost &FHost;
};
