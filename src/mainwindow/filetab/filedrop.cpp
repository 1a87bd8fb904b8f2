#include "filedrop.h"
#include "mainwindow/playlists/playlisteditor.h"

#include "backend/backendintf.h"
#include "backend/backendtypes.h"
#include "backend/radiobossbackend.h"
#include "mainwindow/shell/bilder.h"
#include "core/entrykinds.h"
#include "core/strictdecimal.h"
#include "core/endjobs.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "mainwindow/filetab/rules/filetabrules.h"
#include "files/bguploader.h"
#include "files/fileserver.h"
#include "files/serverwrite.h"
#include "files/listrows.h"
#include "files/pathnames.h"
#include "files/rootmapping.h"
#include "mainwindow/audio/rules/trackinfo.h"
#include "mainwindow/playlists/onairchoice.h"
#include "mainwindow/playlists/playlistentries.h"
#include "mainwindow/shell/mainstate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QPersistentModelIndex>
#include <QTreeWidget>
#include <QUrl>
#include <atomic>
#include <exception>

// What the end says while dropped files are uploaded.
static TEndJobCaption DropCaption(int Count) {
    return TEndJobCaption(QStringLiteral("FTP-Drop-Close-Wait-Spk"), {Count});
}

namespace {
// A local file that may go up under its own name.
bool Usable(const QString &Local) {
    const QFileInfo fi(Local);
    return fi.isFile() && IsSafeEntryName(fi.fileName());
}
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

TOnAirChoice TFileDrop::OnAirChoice(bool Drop, const QPoint &Pt) const {
    const QTreeWidget &l = *FHost.OnAirList();
    if (Drop)
        return TOnAirChoice::UnderPoint(l, l.viewport()->mapFrom(&FHost.Window(), Pt));
    const bool one = l.selectedItems().size() == 1;
    return TOnAirChoice::Selected(l, [one](const QTreeWidgetItem &) { return one; });
}

bool TFileDrop::LivePositionOf(const QString &IndexText, int &Pos) {
    qint64 v = 0;
    if (ParseDecimal(IndexText, v) != dpNumber || v <= 0 || v > 0x7fffffff)
        return false;
    Pos = int(v);
    return true;
}

TEditorRowRef TFileDrop::PlayListRow(bool Drop, const QPoint &Pt) const {
    TPlaylistEditor &e = FHost.PlaylistEditor();
    if (Drop)
        return e.RowRef(e.RowAt(FHost.Window(), Pt));
    const QList<int> sel = e.SelectedRows();
    return sel.size() == 1 ? e.RowRef(sel.first()) : TEditorRowRef();
}

void TFileDrop::PutAll(QList<TUpload> &Files, TBgUploader &Uploader, bool ReadInfo, const QString &StationID) {
    for (TUpload &u : Files) {
        u.Ok = Uploader.Put(u.Local, u.Remote, u.Reason);
        if (u.Ok && ReadInfo) {
            u.Img = ImgSong;
            TrackInfoFromFile(u.Local, u.ExtInf, u.Img, QString(), StationID);
        }
    }
}

void TFileDrop::Upload(const QList<TUpload> &Files, bool ReadInfo, std::function<void(const QList<TUpload> &)> Then) {
    StatusAdd(TrCount(int(Files.size()), QStringLiteral("FTP-Drop-Wait-Msg"), {int(Files.size())}), true);
    auto files = std::make_shared<QList<TUpload>>(Files);
    auto stop = std::make_shared<std::atomic<bool>>(false);
    auto uploader =
        std::make_shared<TBgUploader>(StoppedBy(MainFileServer().BgSettings(), stop), QStringLiteral("FileDrop"));
    const QString station = StationID;
    FJobs.Hold(TEndJobs::Start(
        DropCaption(int(Files.size())),
        {QStringLiteral("upload of dropped files"),
         [files, uploader, ReadInfo, station] { PutAll(*files, *uploader, ReadInfo, station); },
         [files, Then = std::move(Then)] {
            QList<TUpload> stored;
            for (const TUpload &u : *files) {
                if (u.Ok)
                    stored << u;
                else
                    StatusAdd(TransLang(QStringLiteral("FTP-Drop-Err-Msg"), {QFileInfo(u.Local).fileName(), u.Reason}),
                              true);
            }
            Then(stored);
         },
         [stop] { stop->store(true); }}));
}

bool TFileDrop::DropOnAir(const QStringList &Files, bool Drop, const QPoint &Pt) {
    IFileDropHost &f = FHost;
    if (!f.PlayoutLoginSet())
        return false;
    // Where the files go is taken now, from the row the presenter dropped
    // them on; the inserts are found there again when they are sent.
    const TOnAirChoice at = OnAirChoice(Drop, Pt);
    int first = -1;
    const TLiveTarget place = !at.IsEmpty() && LivePositionOf(at.Entry().Index(), first)
                                  ? TLiveTarget::BeforeEntry(at.Entry())
                                  : TLiveTarget::End();
    QList<TUpload> ups;
    QStringList drives, skipped;
    for (const QString &localFile : Files) {
        const QString name = QFileInfo(localFile).fileName();
        const QString remote = UsrUploadDir + name;
        if (!Usable(localFile) || !IsAudioFile(remote)) {
            skipped << name;
            continue;
        }
        ups << TUpload{localFile, remote, false, QString()};
        drives << FtpToDrive(remote);
    }
    if (!skipped.isEmpty())
        StatusAdd(TransLang(QStringLiteral("OAL-Drop-Skip-Msg"), {skipped.join(QStringLiteral(", "))}), true);
    if (ups.isEmpty())
        return false;
    BringToFront();
    // Uploaded and read first, outside the on-air queue: a change made
    // meanwhile goes out at once. Then the inserts go as one change: the
    // files keep their order, each right after the one before; what went
    // where and what failed are said once the playout answered.
    StatusAdd(TrCount(int(ups.size()), QStringLiteral("FTP-Drop-Wait-Msg"), {int(ups.size())}), true);
    auto stop = std::make_shared<std::atomic<bool>>(false);
    auto uploader =
        std::make_shared<TBgUploader>(StoppedBy(MainFileServer().BgSettings(), stop), QStringLiteral("FileDrop"));
    const QString station = StationID;
    const bool local = OnAirLocal;
    f.SendPreparedChange(DropCaption(int(ups.size())), [stop] { stop->store(true); }, [ups, drives, uploader, station, place, local]() mutable {
        PutAll(ups, *uploader, true, station);
        TLivePrepared out;
        QList<TLiveRequest> rows;
        for (int i = 0; i < ups.size(); ++i) {
            const TUpload &u = ups.at(i);
            if (!u.Ok) {
                out.Said << TransLang(QStringLiteral("FTP-Drop-Err-Msg"), {QFileInfo(u.Local).fileName(), u.Reason});
                continue;
            }
            // A file of that name stays on the server: the upload took the
            // next free name, and the entry plays that file.
            const QString stored = ServerFileName(u.Remote);
            const QString drive = drives.at(i);
            TLiveRequest r = TLiveRequest::InsertAt(place, drive.left(drive.lastIndexOf(QLatin1Char('\\')) + 1) + stored,
                                                    u.ExtInf);
            r.ServerPath = u.Remote;
            r.Caption = stored;
            rows << r;
        }
        if (!rows.isEmpty())
            out.Change = LiveInsertChange(rows, place, local);
        return out;
    });
    return true;
}

bool TFileDrop::Work(const QStringList &Files, bool Drop, const QPoint &Pt) {
    IFileDropHost &f = FHost;
    const QWidget *page = f.LeftPage();
    if (Files.isEmpty() || !Accepts())
        return false;
    if (page == f.FileTabPage()) {
        const QString dir = f.FileTabDir();
        if (dir.isEmpty()) {
            // The folder is not listed yet: nowhere to put them, and said so.
            StatusAdd(Tr(QStringLiteral("FTP-Paste-Wait-Msg")), true);
            return true;
        }
        QList<TUpload> ups;
        for (const QString &local : Files)
            if (Usable(local))
                ups << TUpload{local, JoinServerPath(dir, QFileInfo(local).fileName()), false, QString()};
        if (ups.isEmpty())
            return false;
        BringToFront();
        Upload(ups, false, [this, dir](const QList<TUpload> &Stored) {
            if (Stored.isEmpty())
                return;
            // The folder is read again only while the file tab still shows it.
            if (FHost.FileTabDir() == dir)
                FHost.ReloadFileTab(dir);
            StatusAdd(TrCount(int(Stored.size()), QStringLiteral("FTP-Drop-Entry-Msg"),
                              {int(Stored.size()), ServerFileName(Stored.last().Remote), dir}),
                      true);
        });
        return true;
    }
    if (page == f.OnAirPage())
        return DropOnAir(Files, Drop, Pt);
    if (page != f.EditorPage())
        return false;
    // Several files keep their order: each goes after the one before it,
    // before the row they were dropped on (or at the end), once they are on
    // the server; the row is found again then, wherever it stands.
    const TEditorRowRef anchor = PlayListRow(Drop, Pt);
    const quint64 gen = f.PlaylistEditor().Generation();
    QList<TUpload> ups;
    QStringList skipped;
    for (const QString &localFile : Files) {
        const QString name = QFileInfo(localFile).fileName();
        const QString remote = UsrUploadDir + name;
        if (Usable(localFile) && IsAudioFile(remote))
            ups << TUpload{localFile, remote, false, QString()};
        else
            skipped << name;
    }
    if (!skipped.isEmpty())
        StatusAdd(TransLang(QStringLiteral("OAL-Drop-Skip-Msg"), {skipped.join(QStringLiteral(", "))}), true);
    if (ups.isEmpty())
        return false;
    BringToFront();
    Upload(ups, true, [this, anchor, gen](const QList<TUpload> &Stored) {
        if (Stored.isEmpty())
            return;
        QStringList names;
        for (const TUpload &u : Stored)
            names << ServerFileName(u.Remote);
        TPlaylistEditor &e = FHost.PlaylistEditor();
        // The rows go into the playlist they were dropped on, before the row
        // they were dropped on, wherever it stands now.
        if (e.Generation() != gen) {
            StatusAdd(TransLang(QStringLiteral("Kvx-Drop-Gone-Msg"), {names.join(QStringLiteral(", "))}), true);
            return;
        }
        if (anchor.Taken() && !anchor.Held()) {
            StatusAdd(TransLang(QStringLiteral("Kvx-Drop-RowGone-Msg"), {names.join(QStringLiteral(", "))}), true);
            return;
        }
        const QString folder = FtpToDrive(UsrUploadDir);
        QList<TPlaylistRow> rows;
        for (const TUpload &u : Stored) {
            TPlaylistRow r;
            r.Caption = WinExtractFileName(FtpToDrive(u.Remote));
            r.Folder = folder;
            r.ExtInf = u.ExtInf;
            r.Image = u.Img;
            rows << r;
        }
        e.InsertRows(anchor, rows);
        StatusAdd(TrCount(int(Stored.size()), QStringLiteral("Kvx-Drop-Entry-Msg"),
                          {int(Stored.size()), names.last(), e.NameSaid()}),
                  true);
    });
    return true;
}
