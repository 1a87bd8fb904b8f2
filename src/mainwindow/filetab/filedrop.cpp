#include "filedrop.h"

#include "backend/backendintf.h"
#include "backend/backendtypes.h"
#include "backend/radiobossbackend.h"
#include "mainwindow/shell/bilder.h"
#include "core/entrykinds.h"
#include "core/log.h"
#include "core/strictdecimal.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "mainwindow/filetab/rules/filetabrules.h"
#include "files/fileserver.h"
#include "files/listrows.h"
#include "files/pathnames.h"
#include "files/rootmapping.h"
#include "mainwindow/playlists/playlistentries.h"
#include "mainwindow/shell/mainstate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QTreeWidget>
#include <QUrl>
#include <exception>

namespace {
const QString Module = QStringLiteral("MainFrm");
// On-air list: the playout position ("#") column.
constexpr int ColIndex = 4;
} // namespace

TFileDrop::TFileDrop(IFileDropHost &Host) : QObject(&Host.Window()), FHost(Host) {
    // The lists that take rows dragged inside the program see a drag first;
    // files from outside are taken here before they do.
    FHost.Window().installEventFilter(this);
    for (QAbstractItemView *v : FHost.Window().findChildren<QAbstractItemView *>())
        v->viewport()->installEventFilter(this);
}

bool TFileDrop::Accepts() const {
    const QWidget *page = FHost.LeftPage();
    return !UsrUploadDir.isEmpty() &&
           (page == FHost.FileTabPage() || page == FHost.OnAirPage() || page == FHost.EditorPage());
}

QStringList TFileDrop::LocalFiles(const QMimeData *Data) {
    QStringList r;
    if (!Data)
        return r;
    for (const QUrl &u : Data->urls())
        if (u.isLocalFile() && !u.toLocalFile().isEmpty())
            r << u.toLocalFile();
    if (r.isEmpty() && Data->hasFormat(QStringLiteral("x-special/gnome-copied-files"))) {
        // GNOME's file manager: "copy" or "cut", then one URL per line.
        const QStringList lines =
            QString::fromUtf8(Data->data(QStringLiteral("x-special/gnome-copied-files"))).split(QLatin1Char('\n'));
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QUrl u(lines.at(i).trimmed());
            if (u.isLocalFile() && !u.toLocalFile().isEmpty())
                r << u.toLocalFile();
        }
    }
    return r;
}

bool TFileDrop::eventFilter(QObject *Watched, QEvent *Event) {
    const QEvent::Type t = Event->type();
    if (t != QEvent::DragEnter && t != QEvent::DragMove && t != QEvent::Drop)
        return QObject::eventFilter(Watched, Event);
    auto *d = static_cast<QDropEvent *>(Event);
    // A drag that started in the program is the lists' own business.
    if (d->source())
        return false;
    const QStringList files = LocalFiles(d->mimeData());
    if (files.isEmpty())
        return false;
    if (!Accepts()) {
        d->ignore();
        return true;
    }
    d->setDropAction(Qt::CopyAction);
    d->accept();
    if (t == QEvent::Drop) {
        auto *w = qobject_cast<QWidget *>(Watched);
        QWidget *window = &FHost.Window();
        const QPoint pt = w && w != window ? w->mapTo(window, d->position().toPoint()) : d->position().toPoint();
        // The work runs once the drop itself is over, so the file manager is
        // not kept waiting for the uploads.
        QMetaObject::invokeMethod(this, [this, files, pt] { WMDropFiles(files, pt); }, Qt::QueuedConnection);
    }
    return true;
}

bool TFileDrop::WMDropFiles(const QStringList &Files, const QPoint &Pt) { return Work(Files, true, Pt); }

bool TFileDrop::FileFromClipbrd() {
    const QStringList files = LocalFiles(QApplication::clipboard()->mimeData());
    if (files.isEmpty())
        return false;
    return Work(files, false, QPoint());
}

void TFileDrop::BringToFront() {
    FHost.Window().raise();
    FHost.Window().activateWindow();
}

const QTreeWidgetItem *TFileDrop::OnAirRow(bool Drop, const QPoint &Pt) const {
    QTreeWidget *l = FHost.OnAirList();
    if (Drop)
        return l->itemAt(l->viewport()->mapFrom(&FHost.Window(), Pt));
    const QList<QTreeWidgetItem *> sel = l->selectedItems();
    return sel.size() == 1 ? sel.first() : nullptr;
}

bool TFileDrop::LivePositionOf(const QTreeWidgetItem *Row, int &Pos) {
    qint64 v = 0;
    if (!Row || ParseDecimal(Row->text(ColIndex), v) != dpNumber || v <= 0 || v > 0x7fffffff)
        return false;
    Pos = int(v);
    return true;
}

int TFileDrop::PlayListIndex(bool Drop, const QPoint &Pt) const {
    QTreeWidget *l = FHost.PlayList();
    QTreeWidgetItem *it = nullptr;
    if (Drop) {
        it = l->itemAt(l->viewport()->mapFrom(&FHost.Window(), Pt));
    } else {
        const QList<QTreeWidgetItem *> sel = l->selectedItems();
        if (sel.size() == 1)
            it = sel.first();
    }
    return it ? l->indexOfTopLevelItem(it) : l->topLevelItemCount() + 1;
}

bool TFileDrop::Work(const QStringList &Files, bool Drop, const QPoint &Pt) {
    IFileDropHost &f = FHost;
    const QString routine = Drop ? QStringLiteral("WMDropFiles") : QStringLiteral("FileFromClipbrd");
    const QWidget *page = f.LeftPage();
    if (Files.isEmpty() || !Accepts())
        return false;
    const QString lastName = QFileInfo(Files.last()).fileName();
    auto usable = [](const QString &Local) {
        const QFileInfo fi(Local);
        return fi.isFile() && IsSafeEntryName(fi.fileName());
    };
    // An audio file that is there and could be uploaded to Remote (a file
    // of that name stays: the new one takes the next free number, and
    // Remote becomes its path).
    auto uploadAudio = [&usable](const QString &Local, QString &Remote) {
        return usable(Local) && IsAudioFile(Remote) &&
               MainFileServer().FTPSaveFile(TUploadSender::FTPUpload, Remote, Local, QString(), nullptr, false, nullptr,
                                            &Remote);
    };
    int count = 0;
    if (page == f.FileTabPage()) {
        if (!f.FTPDoConnect())
            return false;
        BringToFront();
        const QString dir = f.FileTabDir();
        for (const QString &local : Files) {
            if (!usable(local))
                continue;
            QString stored;
            if (MainFileServer().FTPSaveFile(TUploadSender::FTPUpload, JoinServerPath(dir, QFileInfo(local).fileName()),
                                             local, QString(), nullptr, false, nullptr, &stored))
                ++count;
        }
        if (count > 0) {
            f.ReloadFileTab(dir);
            StatusAdd(TrCount(count, QStringLiteral("FTP-Drop-Entry-Msg"), {count, lastName, dir}), true);
        }
    } else if (page == f.OnAirPage()) {
        if (!f.PlayoutLoginSet())
            return false;
        BringToFront();
        // Uploaded and inserted in the background as one change of the
        // on-air list: the files keep their order, each goes right after the
        // one before; what went where, a failed upload and a refusal are said
        // when the playout answered.
        const QTreeWidgetItem *at = OnAirRow(Drop, Pt);
        int first = -1;
        if (at && !LivePositionOf(at, first))
            at = nullptr;
        QList<TLiveRequest> rows;
        QStringList skipped;
        for (const QString &localFile : Files) {
            const QString name = QFileInfo(localFile).fileName();
            const QString remote = UsrUploadDir + name;
            if (!usable(localFile) || !IsAudioFile(remote)) {
                skipped << name;
                continue;
            }
            QString title = name;
            int img = ImgSong;
            f.TrackInfo(localFile, title, img);
            TLiveRequest r{TLiveRequest::Insert, at ? first : -1, 0, FtpToDrive(remote), title};
            r.ServerPath = remote;
            r.LocalFile = localFile;
            r.Caption = name;
            if (at)
                r.Anchors = {TPlaylistEntries::AnchorOf(f.OnAirList(), at)};
            rows << r;
        }
        if (!skipped.isEmpty())
            StatusAdd(TransLang(QStringLiteral("OAL-Drop-Skip-Msg"), {skipped.join(QStringLiteral(", "))}), true);
        if (rows.isEmpty())
            return false;
        f.SendLiveChange(LiveInsertChange(rows, at ? TLivePlace::Before : TLivePlace::Append,
                                          at ? at->text(0) : QString(), OnAirLocal));
        return true;
    } else if (page == f.EditorPage()) {
        if (!Drop && !f.FTPDoConnect())
            return false;
        BringToFront();
        QTreeWidget *pl = f.PlayList();
        const QString folder = FtpToDrive(UsrUploadDir);
        // Several files keep their order: each goes after the one before it.
        const int first = PlayListIndex(Drop, Pt);
        for (const QString &localFile : Files) {
            const QString name = QFileInfo(localFile).fileName();
            QString remote = UsrUploadDir + name;
            if (!uploadAudio(localFile, remote))
                continue;
            const int at = first + count;
            QString extInf;
            int img = ImgSong;
            f.TrackInfo(localFile, extInf, img);
            auto *it = new QTreeWidgetItem({WinExtractFileName(FtpToDrive(remote)), folder, extInf});
            SetRowImage(it, img);
            pl->insertTopLevelItem(qMin(at, pl->topLevelItemCount()), it);
            ++count;
        }
        if (count > 0) {
            MarkPlaylistEdited();
            f.CalcPlaylistTimes();
            StatusAdd(TrCount(count, QStringLiteral("Kvx-Drop-Entry-Msg"), {count, lastName, f.EditorCaption()}),
                      true);
        }
    }
    if (count == 0)
        WriteLog(true, Module, routine, QStringLiteral("nothing uploaded"),
                 QStringLiteral("Files: ") + QString::number(Files.size()));
    return count > 0;
}
