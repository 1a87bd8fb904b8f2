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
#include <QTimer>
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

void TMainForm::LoadPlaylistFile(const QString &RemotePath, int Index, std::function<void(bool Added)> Done) {
    const auto finish = [&Done](bool Added) {
        if (Done)
            Done(Added);
    };
    // One load at a time: a second open or insert is said, never done twice.
    if (FPLLoading) {
        StatusAdd(Tr(QStringLiteral("PL-Load-Busy-Msg")), true);
        finish(false);
        return;
    }
    IPlaylistFiles &files = PlaylistFiles();
    files.Connect(); // the connect runs aside while the presenter is asked
    const bool opening = Index < 0;
    if (opening && (PLModified || PLIsNew)) {
        const QString cap = PlaylistNameSaid(PnlPlay->Caption());
        StatusAdd(TransLang(QStringLiteral("PL-Chg-Save-Msg"), {cap}), true);
        const TModalResult r = Dialogs().MessageDlg(QString(), TransLang(QStringLiteral("PL-Chg-Save-Qry"), {cap}),
                                                    mtWarning, mbYes | mbNo | mbCancel, mbYes);
        if (r == mrCancel) {
            finish(false);
            return;
        }
        // The save writes its copy of the rows before the editor is cleared;
        // when it cannot start, the editor keeps the old playlist.
        if (r == mrYes && !FTPSaveList()) {
            finish(false);
            return;
        }
    }
    FPLLoading = true;
    const quint64 load = ++FPLLoadGen;
    QPointer<TMainForm> self = this;
    // Said only where the file server keeps the presenter waiting.
    QTimer::singleShot(1000, this, [this, load, RemotePath] {
        if (FPLLoading && load == FPLLoadGen)
            StatusAdd(TransLang(QStringLiteral("PL-Load-Wait-Msg"), {PlaylistNameSaid(RemotePath)}), true);
    });
    FetchServerFile(RemotePath, this, [self, load, RemotePath, Index, Done](bool Ok, const QByteArray &Data) {
        if (self && load == self->FPLLoadGen)
            self->PlaylistFetched(RemotePath, Index, Ok, Data, Done);
    });
}

void TMainForm::PlaylistFetched(const QString &RemotePath, int Index, bool Fetched, const QByteArray &Data,
                                const std::function<void(bool Added)> &Done) {
    FPLLoading = false;
    const auto finish = [&Done](bool Added) {
        if (Done)
            Done(Added);
    };
    const bool opening = Index < 0;
    if (opening) {
        PlayList->clear();
        ++FPLOpenGen;
    }
    if (!Fetched) {
        if (opening) {
            PnlPlay->SetCaption(QString());
            PnlPlay->setToolTip(TransLang(QStringLiteral("PCL-PL-Pnl-Hnt"), {Tr(QStringLiteral("App-File-NF-Err"))}));
        }
        // Said for every caller: the open, the insert, the replace, a preset, the reload key.
        StatusAdd(TransLang(QStringLiteral("PL-Load-Err-Msg"), {RemotePath.mid(RemotePath.lastIndexOf(QLatin1Char('/')) + 1)}),
                  true);
        finish(false);
        return;
    }
    if (opening) {
        PnlPlay->SetCaption(RemotePath);
        PnlPlay->setToolTip(TransLang(QStringLiteral("PCL-PL-Pnl-Hnt"), {RemotePath}));
    }

    const QByteArray &data = Data;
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
            MarkPlaylistEdited();
        }
    }
    CalcPlaylistTimes();
    PlayListHint();
    if (opening && added > 0 && PnlPreset && !PnlPreset->Caption().isEmpty())
        PresetModified = true;
    finish(added > 0);
}

namespace {
// A playlist that has no name yet: the server picker in save mode, opened in
// the playlist folder (that of the on-air playlist, else the file tab's);
// empty when no name was chosen, which is said. Replace: the presenter said
// yes to replacing a file of that name.
QString AskNewPlaylistPath(IPlaylistFiles &Files, const QString &OnAirCaption, const QString &FileTabDir,
                           bool &Replace) {
    QString folder = Files.DriveToFtp(OnAirFolderPart(OnAirCaption));
    if (folder.isEmpty())
        folder = FileTabDir;
    StatusAdd(Tr(QStringLiteral("PL-Save-Pick-Msg")), true);
    QString path = folder.isEmpty() ? QString() : (folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
    if (!PickRemoteSave(path, QStringLiteral(".m3u8"), Replace) || path.isEmpty()) {
        StatusAdd(Tr(QStringLiteral("PL-Save-NoName-Msg")), true);
        return QString();
    }
    return path;
}
} // namespace

bool TMainForm::FTPSaveList(bool QueueWhenBusy) {
    if (SaveBusy) {
        // The running save took its copy before: the edits since go up with
        // another save, once it ended.
        if (QueueWhenBusy) {
            FSaveAgain = true;
            StatusAdd(Tr(QStringLiteral("PL-Save-Queued-Msg")), true);
        } else {
            StatusAdd(Tr(QStringLiteral("PL-Save-Busy-Msg")), true);
        }
        return false;
    }
    QString path = PnlPlay->Caption();
    // The playlist saved under the name it has replaces its own file.
    bool replace = true;
    if (path.isEmpty()) {
        path = AskNewPlaylistPath(PlaylistFiles(), PnlOnAir->Caption(), PanelDir(TPanelKind::FTP), replace);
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
    const quint64 edits = PLEditCount; // the edits the copy holds
    const IPlaylistFiles::TUploadJob job = files.MakeUploadJob();
    // Through the one write routine: a failed copy leaves the old playlist,
    // and a file of a new name is replaced only on the presenter's yes.
    const auto run = [job, path, tmp, replace] {
        TServerWriteResult r;
        try {
            if (job.Run)
                r = job.Run(tmp, path, replace);
        } catch (const std::exception &E) {
            r.Error = QString::fromUtf8(E.what());
        }
        if (r.Ok())
            WriteLog(true, Module, job.Routine, QStringLiteral("OK"), QStringLiteral("File: ") + path);
        else
            WriteLog(false, Module, job.Routine, r.Error, QStringLiteral("File: ") + path);
        return r;
    };
    if (files.IsLocalMode()) {
        SaveReport(run(), path, tmp, gen, edits);
        return true;
    }
    SaveBusy = true;
    QPointer<TMainForm> self = this;
    QThread *worker = QThread::create([self, run, path, tmp, gen, edits] {
        const TServerWriteResult r = run();
        QMetaObject::invokeMethod(
            qApp,
            [self, r, path, tmp, gen, edits] {
                if (self)
                    self->SaveReport(r, path, tmp, gen, edits);
                else
                    SaveBusy = false;
            },
            Qt::QueuedConnection);
    });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
    return true;
}

void TMainForm::SaveReport(const TServerWriteResult &Result, const QString &Path, const QString &TempFile,
                           quint64 OpenGen, quint64 Edits) {
    SaveBusy = false;
    if (Result.Ok()) {
        QFile::remove(TempFile);
        // Only the playlist that was saved is marked saved; the editor may
        // have moved on to another one meanwhile. An edit made while the
        // save ran is not in the file: the playlist stays changed.
        if (OpenGen == FPLOpenGen && PnlPlay->Caption() == Path) {
            PLIsNew = false;
            PLModified = Edits != PLEditCount;
        }
        StatusAdd(TransLang(QStringLiteral("PL-Save-Conf-Msg"), {Path}), true);
    } else {
        // The copy stays, so the edits survive even when the editor has moved on.
        const QString why = ServerWriteRefusalText(Result, ServerFileName(Path));
        if (Result.Outcome == TWriteOutcome::Failed)
            StatusAdd(Tr(QStringLiteral("FTP-Err-Con-Fail")), true);
        if (!why.isEmpty())
            StatusAdd(why, true);
        StatusAdd(TransLang(QStringLiteral("PL-Save-Kept-Msg"), {TempFile}), true);
    }
    if (std::exchange(FSaveAgain, false))
        FTPSaveList();
}

void TMainForm::FTPSaveListInBackground() { FTPSaveList(); }

QByteArray TMainForm::EditorPlaylistFile() const { return PlayList ? BuildPlaylistFile(EditorRows(PlayList)) : QByteArray(); }
