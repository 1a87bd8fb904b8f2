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
#include "core/endjoblist.h"
#include "core/netpool.h"
#include "widgets/programend.h"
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

// The editor's saves are the program's, as its busy flag is: a save's
// answer finds the window, or clears the flag without it.
TEndJobList &EditorSaves() {
    static TEndJobList jobs;
    return jobs;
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

void TMainForm::LoadPlaylistFile(const QString &RemotePath, int Index, std::function<void(bool Added)> Done,
                                 bool Asked) {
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
    if (opening && !Asked && PLDoc.HoldsWork()) {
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
    FetchServerDocument(RemotePath, this,
                        [self, load, RemotePath, Index, Done](bool Ok, const QByteArray &Data, const TServerOrigin &Origin) {
                            if (self && load == self->FPLLoadGen)
                                self->PlaylistFetched(RemotePath, Index, Ok, Data, Origin, Done);
                        });
}

void TMainForm::PlaylistFetched(const QString &RemotePath, int Index, bool Fetched, const QByteArray &Data,
                                const TServerOrigin &Origin, const std::function<void(bool Added)> &Done) {
    FPLLoading = false;
    const auto finish = [&Done](bool Added) {
        if (Done)
            Done(Added);
    };
    const bool opening = Index < 0;
    if (!Fetched) {
        if (opening) {
            ReplaceEditorPlaylist(TEditorPlaylist::Nothing);
            PnlPlay->setToolTip(TransLang(QStringLiteral("PCL-PL-Pnl-Hnt"), {Tr(QStringLiteral("App-File-NF-Err"))}));
        }
        // Said for every caller: the open, the insert, the replace, a preset, the reload key.
        StatusAdd(TransLang(QStringLiteral("PL-Load-Err-Msg"), {RemotePath.mid(RemotePath.lastIndexOf(QLatin1Char('/')) + 1)}),
                  true);
        finish(false);
        return;
    }
    // The file as the server held it: a save replaces only that.
    if (opening)
        ReplaceEditorPlaylist(TEditorPlaylist::Opened, RemotePath, Origin);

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
        if (!opening) {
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

void TMainForm::ReplaceEditorPlaylist(TEditorPlaylist Kind, const QString &Path, const TServerOrigin &Origin) {
    PlayList->clear();
    ++FPLOpenGen;
    switch (Kind) {
    case TEditorPlaylist::Nothing:
        PLDoc.Close();
        break;
    case TEditorPlaylist::New:
        // Until it has a name, a new playlist is no file's; a name typed for
        // it is no file of its own yet either: a file of that name is
        // replaced only on the presenter's yes at the save.
        PLDoc.New(Path);
        break;
    case TEditorPlaylist::Opened:
        PLDoc.Open(Path, Origin);
        break;
    }
    PnlPlay->SetCaption(PLDoc.Path());
    PnlPlay->setToolTip(
        TransLang(QStringLiteral("PCL-PL-Pnl-Hnt"), {PLDoc.Named() ? PLDoc.Path() : PlaylistNameSaid(QString())}));
    CalcPlaylistTimes();
    PlayListHint();
}

namespace {
// A playlist that has no name yet: the server picker in save mode, opened in
// the playlist folder (that of the on-air playlist, else the file tab's);
// empty when no name was chosen, which is said. Consent: the presenter's yes
// to replacing a file of that name, asked by the picker.
QString AskNewPlaylistPath(IPlaylistFiles &Files, const QString &OnAirCaption, const QString &FileTabDir,
                           std::optional<TReplaceConsent> &Consent) {
    QString folder = Files.DriveToFtp(OnAirFolderPart(OnAirCaption));
    if (folder.isEmpty())
        folder = FileTabDir;
    StatusAdd(Tr(QStringLiteral("PL-Save-Pick-Msg")), true);
    QString path = folder.isEmpty() ? QString() : (folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
    if (!PickRemoteSave(path, QStringLiteral(".m3u8"), Consent) || path.isEmpty()) {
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
    std::optional<TReplaceConsent> consent;
    if (path.isEmpty()) {
        // The name is the editor's only once the server holds the playlist under it.
        path = AskNewPlaylistPath(PlaylistFiles(), PnlOnAir->Caption(), PanelDir(TPanelKind::FTP), consent);
        if (path.isEmpty() || SaveBusy)
            return false;
    }
    return SavePlaylistAs(path, std::move(consent));
}

bool TMainForm::SavePlaylistAs(const QString &Target, std::optional<TReplaceConsent> Consent) {
    if (SaveBusy) {
        StatusAdd(Tr(QStringLiteral("PL-Save-Busy-Msg")), true);
        return false;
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
    // The copy holds the edits up to now; the document's origin goes with the
    // write, so its own file is replaced only while no one else changed it.
    StartPlaylistUpload(PLDoc.BeginSave(Target, tmp, std::move(Consent)), PnlPlay->Caption(), FPLOpenGen);
    return true;
}

void TMainForm::StartPlaylistUpload(const TServerDocument::TSave &Save, const QString &OldName, quint64 Gen) {
    IPlaylistFiles &files = PlaylistFiles();
    const IPlaylistFiles::TUploadJob job = files.MakeUploadJob();
    // Through the one write routine: a failed copy leaves the old playlist.
    const auto run = [job, Save] {
        TServerWriteResult r;
        try {
            if (job.Run)
                r = job.Run(Save.Write);
        } catch (const std::exception &E) {
            r.Error = QString::fromUtf8(E.what());
        }
        if (r.Ok())
            WriteLog(true, Module, job.Routine, QStringLiteral("OK"), QStringLiteral("File: ") + Save.Write.To);
        else
            WriteLog(false, Module, job.Routine, r.Error, QStringLiteral("File: ") + Save.Write.To);
        return r;
    };
    SaveBusy = true;
    // One of the end's jobs, on a thread of its own (a hung network folder
    // never stops the window): waited for within its bound. Given up, the
    // file on its way is kept as a copy when the editor no longer holds its
    // edits (else the editor's own copy has them).
    QPointer<TMainForm> self = this;
    auto r = std::make_shared<TServerWriteResult>();
    EditorSaves().Hold(TEndJobs::Start(TEndJobCaption(QStringLiteral("PL-Save-Close-Wait"), {Save.Write.To}),
                           {QStringLiteral("playlist upload of ") + Save.Write.To,
                            [run, r] { *r = run(); },
                            [self, r, Save, OldName, Gen] {
                                if (self)
                                    self->SaveReport(*r, Save, OldName, Gen);
                                else
                                    SaveBusy = false;
                            },
                            [tmp = Save.Write.From, to = Save.Write.To, snap = Save.Snap] {
                                SetNetAborting(true);
                                SaveBusy = false;
                                // The editor's own copy holds these edits only
                                // while it still holds their playlist.
                                if (PLDoc.Edits().Current(snap) && PLDoc.Unsaved())
                                    return;
                                QFile f(tmp);
                                if (f.open(QIODevice::ReadOnly))
                                    KeepCopyAtEnd(ServerFileName(to), f.readAll());
                            },
                            TEndJobPlace::OwnThread}));
}

void TMainForm::SaveReport(const TServerWriteResult &Result, const TServerDocument::TSave &Save,
                           const QString &OldName, quint64 OpenGen) {
    const QString path = Save.Write.To;
    const QString tmp = Save.Write.From;
    const bool current = OpenGen == FPLOpenGen && PLDoc.Current(Save);
    // Given up at a close that kept the edits in a copy and named it: an
    // answer that comes after all asks nothing and names no copy of its own.
    const bool copyKept = std::exchange(FSaveCopyKept, false);
    // Another file of that name, or the playlist's own file changed by
    // someone else since it was opened: replaced only on the presenter's yes.
    if (Result.Outcome == TWriteOutcome::Exists && !Result.Folder && !Save.Write.HasConsent() && current && !copyKept) {
        if (std::optional<TReplaceConsent> yes = AskReplace(path)) {
            StartPlaylistUpload(TServerDocument::WithConsent(Save, std::move(*yes)), OldName, OpenGen);
            return;
        }
    }
    SaveBusy = false;
    PLDoc.Answered(Save, Result);
    if (Result.Ok()) {
        QFile::remove(tmp);
        // Only the playlist that was saved is marked saved; the editor may
        // have moved on to another one meanwhile. An edit made while the
        // save ran is not in the file: the playlist stays changed.
        if (current) {
            PnlPlay->SetCaption(path);
            PnlPlay->setToolTip(TransLang(QStringLiteral("PCL-PL-Pnl-Hnt"), {path}));
        }
        if (!OldName.isEmpty() && OldName != path) {
            const int slash = int(path.lastIndexOf(QLatin1Char('/')));
            StatusAdd(TransLang(QStringLiteral("PL-Save-As-Conf"), {path.mid(slash + 1), path.left(qMax(slash, 0))}),
                      true);
        } else {
            StatusAdd(TransLang(QStringLiteral("PL-Save-Conf-Msg"), {path}), true);
        }
    } else if (copyKept) {
        // The close said that it was not saved and where the edits lie.
        QFile::remove(tmp);
    } else {
        // A copy in the program folder's copies keeps the edits, even when
        // the editor has moved on; the editor keeps the name it had (none
        // for a new one).
        // A save the close broke off failed for the close's reason (the
        // server may have answered all along), not for a connection.
        const QString cut = Result.Outcome == TWriteOutcome::Failed ? ProgramEndTakeGiveUpWhy() : QString();
        const QString why = cut.isEmpty() ? ServerWriteRefusalText(Result, ServerFileName(path)) : cut;
        if (Result.Outcome == TWriteOutcome::Failed && cut.isEmpty())
            StatusAdd(Tr(QStringLiteral("FTP-Err-Con-Fail")), true);
        if (!why.isEmpty())
            StatusAdd(why, true);
        StatusAdd(TransLang(QStringLiteral("PL-Save-Close-Err"), {ServerFileName(path)}), true);
        // The copy holds the playlist as the editor has it now, with the
        // edits made while the save ran, while the editor still holds it;
        // else what the save took of it.
        QByteArray content;
        if (current && PLDoc.Changed()) {
            content = PlaylistContentNow();
        } else {
            QFile f(tmp);
            if (f.open(QIODevice::ReadOnly))
                content = f.readAll();
        }
        const QString kept = content.isEmpty() ? QString() : KeepCopyAtEnd(ServerFileName(path), content);
        if (kept.isEmpty()) {
            // Not written there: the save's own copy stays and is named.
            WriteLog(false, Module, QStringLiteral("SaveReport"), QStringLiteral("copy not kept"),
                     QStringLiteral("File: ") + tmp);
            StatusAdd(TransLang(QStringLiteral("PL-Save-Kept-Msg"), {tmp}), true);
        } else {
            QFile::remove(tmp);
            StatusAdd(TransLang(QStringLiteral("PL-Save-Kept-Msg"), {KeptCopySaid(kept)}), true);
        }
    }
    if (std::exchange(FSaveAgain, false))
        FTPSaveList();
}

QByteArray TMainForm::PlaylistContentNow() const { return BuildPlaylistFile(EditorRows(PlayList)); }

void TMainForm::FTPSaveListInBackground() { FTPSaveList(); }

QByteArray TMainForm::EditorPlaylistFile() const { return PlayList ? BuildPlaylistFile(EditorRows(PlayList)) : QByteArray(); }
