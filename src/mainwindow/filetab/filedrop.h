#pragma once
// Audio files from outside the program: dragged from a file manager onto the
// main window or pasted from the clipboard (Ctrl+V). On the file tab they
// are uploaded into the folder shown; on the on-air page and in the playlist
// editor they are uploaded into the profile's upload folder and inserted at
// the row under the drop point (or the one selected row). Drags that start
// in the program itself (rows between the lists) are left to the lists.

#include <QObject>
#include <QPoint>
#include <QStringList>

class TMainForm;
class QMimeData;

class TFileDrop : public QObject {
public:
    explicit TFileDrop(TMainForm *Form);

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
    int OnAirPosition(bool Drop, const QPoint &Pt) const;
    int PlayListIndex(bool Drop, const QPoint &Pt) const;
    void BringToFront();

    TMainForm *FForm;
};
