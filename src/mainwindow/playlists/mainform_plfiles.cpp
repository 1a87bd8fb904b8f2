// Playlist files of the file server in the editor: opening, inserting,
// saving in the background.
#include "mainwindow/shell/mainform.h"
#include "mainwindow/playlists/rules/entryrules.h"

#include "mainwindow/shell/bilder.h"
#include "core/dialogs.h"
#include "core/entrykinds.h"
#include "core/log.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "files/localsession.h"
#include "files/playlist/playlistformat.h"
#include "files/ui/pickremote.h"
#include "mainwindow/onair/rules/onairlogic.h"
#include "mainwindow/shell/mainstate.h"
#include "widgets/panel.h"
#include "platform/appdirs.h"
#include "playlistfiles.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QThread>
#include <QTreeWidget>

namespace {
const QString Module = QStringLiteral("FTPFunctions");

// Columns of the editor: caption, folder (drive form), "#EXTINF" text, start.
constexpr int ColFolder = 1;
constexpr int ColExtInf = 2;

QString TempFile(const QString &Name) { return QDir(AppDirs::KalvoraTempDir()).filePath(Name); }

QList<TPlaylistRow> EditorRows(const QTreeWidget *List) {
    QList<TPlaylistRow> rows;
    for (int i = 0; i < List->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *it = List->topLevelItem(i);
        TPlaylistRow r;
        r.Caption = it->text(0);
        r.Folder = it->text(ColFolder);
        r.ExtInf = it->text(ColExtInf);
        rows.append(r);
    }
    return rows;
}

bool WriteAll(const QString &Path, const QByteArray &Data) {
    QFile f(Path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(Data) == Data.size() && f.flush();
}
} // namespace

void TMainForm::PlayListHint() {
    const int n = PlayList->topLevelItemCount();
    const QList<QTreeWidgetItem *> sel = PlayList->selectedItems();
    const int s = int(sel.size());
    if (s == 1)
        PlayList->setToolTip(TrCounts({n, s}, QStringLiteral("PCL-PL-List-Hnt"), {n, s, sel.first()->text(0)}));
    else
        PlayList->setToolTip(TrCount(n, QStringLiteral("PCL-PL-List-Hnt"), {n, s}));
}

bool TMainForm::LoadPlaylistFile(const QString &RemotePath, int Index) {
    PlaylistFiles().Connect();
    const bool opening = Index < 0;
    if (opening && (PLModified || PLIsNew)) {
        const QString cap = PlaylistNameSaid(PnlPlay->Caption());
        StatusAdd(TransLang(QStringLiteral("PL-Chg-Save-Msg"), {cap}), true);
        const TModalResult r = Dialogs().MessageDlg(QString(), TransLang(QStringLiteral("PL-Chg-Save-Qry"), {cap}),
                                                    mtWarning, mbYes | mbNo | mbCancel, mbYes);
        if (r == mrCancel)
            return false;
        // The save writes its copy of the rows before the editor is cleared;
        // when it cannot start, the editor keeps the old playlist.
        if (r == mrYes && !FTPSaveList())
            return false;
    }
    if (opening) {
        PlayList->clear();
        ++FPLOpenGen;
    }

    const QString local = TempFile(QStringLiteral("liste.m3u8"));
    if (!PlaylistFiles().Download(RemotePath, local)) {
        QFile::remove(local);
        if (opening) {
            PnlPlay->SetCaption(QString());
            PnlPlay->setToolTip(TransLang(QStringLiteral("PCL-PL-Pnl-Hnt"), {Tr(QStringLiteral("App-File-NF-Err"))}));
        }
        return false;
    }
    if (opening) {
        PnlPlay->SetCaption(RemotePath);
        PnlPlay->setToolTip(TransLang(QStringLiteral("PCL-PL-Pnl-Hnt"), {RemotePath}));
    }

    QByteArray data;
    {
        QFile f(local);
        if (f.open(QIODevice::ReadOnly))
            data = f.readAll();
    }
    QFile::remove(local);
    int added = 0;
    int at = Index;
    IPlaylistFiles &files = PlaylistFiles();
    const auto category = [&files](const QString &Folder, int &Img) {
        files.CategoryIcon(files.DriveToFtp(Folder), Img);
    };
    for (const TPlaylistEntry &e : ParsePlaylistFile(data)) {
        const TPlaylistRow row = MakePlaylistRow(e, RelayRoot, StationID, category);
        auto *it = new QTreeWidgetItem();
        it->setText(0, row.Caption);
        it->setText(ColFolder, row.Folder);
        it->setText(ColExtInf, row.ExtInf);
        SetRowImage(it, row.Image);
        if (at < 0 || at > PlayList->topLevelItemCount())
            PlayList->addTopLevelItem(it);
        else
            PlayList->insertTopLevelItem(at, it);
        ++added;
        if (opening) {
            PLModified = false;
            PLIsNew = false;
        } else {
            ++at;
            if (!PLIsNew)
                PLModified = true;
        }
    }
    CalcPlaylistTimes();
    PlayListHint();
    if (opening && added > 0 && PnlPreset && !PnlPreset->Caption().isEmpty())
        PresetModified = true;
    return added > 0;
}

namespace {
// A playlist that has no name yet: the server picker in save mode, opened in
// the playlist folder (that of the on-air playlist, else the file tab's);
// empty when no name was chosen, which is said.
QString AskNewPlaylistPath(IPlaylistFiles &Files, const QString &OnAirCaption, const QString &FileTabDir) {
    QString folder = Files.DriveToFtp(OnAirFolderPart(OnAirCaption));
    if (folder.isEmpty())
        folder = FileTabDir;
    StatusAdd(Tr(QStringLiteral("PL-Save-Pick-Msg")), true);
    QString path = folder.isEmpty() ? QString() : (folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
    if (!PickRemote(path, pmSave, false, QStringLiteral(".m3u8")) || path.isEmpty()) {
        StatusAdd(Tr(QStringLiteral("PL-Save-NoName-Msg")), true);
        return QString();
    }
    return path;
}
} // namespace

bool TMainForm::FTPSaveList() {
    if (SaveBusy)
        return false;
    QString path = PnlPlay->Caption();
    if (path.isEmpty()) {
        path = AskNewPlaylistPath(PlaylistFiles(), PnlOnAir->Caption(), PanelDir(TPanelKind::FTP));
        if (path.isEmpty() || SaveBusy)
            return false;
        // From now on the editor holds the playlist under that name.
        PnlPlay->SetCaption(path);
        PnlPlay->setToolTip(TransLang(QStringLiteral("PCL-PL-Pnl-Hnt"), {path}));
    }
    const QString tmp =
        TempFile(QStringLiteral("liste") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")) +
                 QStringLiteral(".m3u8"));
    if (!WriteAll(tmp, BuildPlaylistFile(EditorRows(PlayList)))) {
        WriteLog(false, Module, QStringLiteral("FTPSaveList"), QStringLiteral("temporary file not written"),
                 QStringLiteral("File: ") + tmp);
        QFile::remove(tmp);
        StatusAdd(Tr(QStringLiteral("FTP-Err-Con-Fail")), true);
        return false;
    }
    IPlaylistFiles &files = PlaylistFiles();
    const quint64 gen = FPLOpenGen;
    if (files.IsLocalMode()) {
        const QString target = files.FtpToLocal(path);
        QString err;
        bool ok = !target.isEmpty();
        if (!ok)
            err = QStringLiteral("path outside the mapped roots");
        if (ok && !QDir().mkpath(QFileInfo(target).absolutePath())) {
            ok = false;
            err = QStringLiteral("folder not created");
        }
        // Replaced in one step: a copy that fails leaves the old playlist.
        if (ok && !ReplaceFileWith(tmp, target, err))
            ok = false;
        if (ok)
            WriteLog(true, Module, QStringLiteral("FTPSaveList(Local)"), QStringLiteral("OK"), QStringLiteral("File: ") + path);
        else
            WriteLog(false, Module, QStringLiteral("FTPSaveList(Local)"), err, QStringLiteral("File: ") + path);
        SaveReport(ok, path, tmp, gen);
        return true;
    }
    const IPlaylistFiles::TUploadJob job = files.MakeUploadJob();
    SaveBusy = true;
    QPointer<TMainForm> self = this;
    QThread *worker = QThread::create([self, job, path, tmp, gen] {
        QString err;
        bool ok = false;
        try {
            ok = job.Run && job.Run(tmp, path, err);
        } catch (const std::exception &E) {
            err = QString::fromUtf8(E.what());
        }
        if (ok)
            WriteLog(true, Module, job.Routine, QStringLiteral("OK"), QStringLiteral("File: ") + path);
        else
            WriteLog(false, Module, job.Routine, err, QStringLiteral("File: ") + path);
        QMetaObject::invokeMethod(
            qApp,
            [self, ok, path, tmp, gen] {
                if (self)
                    self->SaveReport(ok, path, tmp, gen);
                else
                    SaveBusy = false;
            },
            Qt::QueuedConnection);
    });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
    return true;
}

void TMainForm::SaveReport(bool Ok, const QString &Path, const QString &TempFile, quint64 OpenGen) {
    SaveBusy = false;
    if (Ok) {
        QFile::remove(TempFile);
        // Only the playlist that was saved is marked saved; the editor may
        // have moved on to another one meanwhile.
        if (OpenGen == FPLOpenGen && PnlPlay->Caption() == Path) {
            PLModified = false;
            PLIsNew = false;
        }
        StatusAdd(TransLang(QStringLiteral("PL-Save-Conf-Msg"), {Path}), true);
    } else {
        // The copy stays, so the edits survive even when the editor has moved on.
        StatusAdd(Tr(QStringLiteral("FTP-Err-Con-Fail")), true);
        StatusAdd(TransLang(QStringLiteral("PL-Save-Kept-Msg"), {TempFile}), true);
    }
}

void TMainForm::FTPSaveListInBackground() { FTPSaveList(); }
