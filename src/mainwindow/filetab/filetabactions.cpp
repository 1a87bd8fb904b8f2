/*
 * Carries out file operations on the folder shown in the file tab, and renames in the source lists
 * too. An action checks its sender or selection, asks its questions on the window's thread and
 * then hands the slow part to a worker job held in FJobs. New folder, rename and upload go through
 * Write, which keeps the FWrites count; delete and download start their own jobs. The outcome
 * comes back in a callback that speaks the result, and after a change on the server the callback
 * reloads the lists that show the folder, mainly through FTPUpdChildDir.
 */
#include "filetabactions.h"

#include "mainwindow/shell/bilder.h"
#include "core/dialogs.h"
#include "core/entrykinds.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "filepanels.h"
#include "core/endjoblist.h"
#include "files/bgsession.h"
#include "files/fileserver.h"
#include "files/serverdelete.h"
#include "files/serverwrite.h"
#include "files/ui/editfrm.h"
#include "mainwindow/filetab/rules/filetabrules.h"
#include "mainwindow/shell/mainstate.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QTreeWidget>
#include <algorithm>
#include <atomic>

namespace {
// The source lists in the order their folders are compared and updated.
constexpr TPanelKind kSources[7] = {TPanelKind::Song, TPanelKind::VT,    TPanelKind::Jingle, TPanelKind::Drop,
                                    TPanelKind::Opener, TPanelKind::Promo, TPanelKind::Cont};

// A null sender counts as no match, so an action guarded by this does nothing when called without
// one.
bool SentBy(const QObject *Sender, const char *Name) {
    return Sender && Sender->objectName() == QLatin1String(Name);
}

// Download and edit refuse both folder images through this test; delete and rename compare with
// ImgFolderOpen directly.
bool IsFolderImage(int Img) { return Img == ImgFolder || Img == ImgFolderOpen; }

// Name and image are copied out of the list item, so the delete loop holds no item pointers while
// its questions are open.
struct TRow {
    QString Name;
    int Image = -1;
};

// The selected rows in the order of the list.
QList<TRow> SelectedRows(const QTreeWidget *List) {
    // A missing list gives an empty selection, which callers treat like nothing selected.
    QList<QTreeWidgetItem *> sel = List ? List->selectedItems() : QList<QTreeWidgetItem *>();
    // Qt does not promise that selectedItems() follows the order on screen. Sorting by row index
    // makes the questions, and the deletes after them, run from top to bottom.
    std::sort(sel.begin(), sel.end(), [List](QTreeWidgetItem *A, QTreeWidgetItem *B) {
        return List->indexOfTopLevelItem(A) < List->indexOfTopLevelItem(B);
    });
    QList<TRow> out;
    for (const QTreeWidgetItem *it : sel)
        out.append({it->text(0), RowImage(it)});
    return out;
}

// A typed name that cannot become a path is refused, and said so.
bool NameAccepted(const QString &Name) {
    // Callers drop out silently on false, because the refusal has already been spoken here.
    if (IsAcceptableNewName(Name))
        return true;
    StatusAdd(TransLang(QStringLiteral("FTP-Name-Bad-Msg"), {ShownName(Name)}), true);
    return false;
}
} // namespace

// Host and Panels are kept as references, so both must outlive this object.
TFileTabActions::TFileTabActions(IFilePanelsHost &Host, TFilePanels &Panels, QObject *Parent)
    : QObject(Parent), FHost(Host), FPanels(Panels) {
    setObjectName(QStringLiteral("FileTabActions"));
}

// The actions that write at once need the main session standing: while it
// connects (aside) they say so and the presenter tries again.
bool TFileTabActions::SessionReady() {
    // Read before FTPDoConnect, because that call may itself start a connect, and afterwards the
    // two cases could not be told apart. The message below is meant for a connect that was already
    // under way.
    const bool joins = MainFileServer().Connecting(); // a new connect says so itself
    if (FHost.FTPDoConnect())
        return true;
    if (joins)
        StatusAdd(Tr(QStringLiteral("FTP-Connecting-Msg")), true);
    return false;
}

// The handlers capture this, so the table must not call them once this object is gone.
void TFileTabActions::RegisterHandlers(THandlerTable &Table) {
    Table.Set(QStringLiteral("FTPDel1Execute"), [this](const THandlerCall &C) { FTPDel1Execute(C.Sender); });
    Table.Set(QStringLiteral("FTPDnLoad1Execute"), [this](const THandlerCall &C) { FTPDnLoad1Execute(C.Sender); });
    Table.Set(QStringLiteral("FTPEdit1Execute"), [this](const THandlerCall &C) { FTPEdit1Execute(C.Sender); });
    Table.Set(QStringLiteral("FTPMkDir1Execute"), [this](const THandlerCall &C) { FTPMkDir1Execute(C.Sender); });
    Table.Set(QStringLiteral("FTPRenDir1Execute"), [this](const THandlerCall &C) { FTPRenDir1Execute(C.Sender); });
    Table.Set(QStringLiteral("FTPUpload1Execute"), [this](const THandlerCall &C) { FTPUpload1Execute(C.Sender); });
    // Other concerns (the voice-track recorder) call this after changing a folder.
    Table.Set(QStringLiteral("FTPUpdChildDir"), [this](const THandlerCall &C) { FTPUpdChildDir(C.Sender); });
}

QTreeWidget *TFileTabActions::FtpList() const { return FPanels.List(TPanelKind::FTP); }

QString TFileTabActions::FtpDir() const { return FPanels.Dir(TPanelKind::FTP); }

QTreeWidgetItem *TFileTabActions::OneSelected(const QTreeWidget *List) {
    // No list, no selection and several selected rows all give nullptr, so the callers need one
    // test for all three.
    const QList<QTreeWidgetItem *> sel = List ? List->selectedItems() : QList<QTreeWidgetItem *>();
    return sel.size() == 1 ? sel.first() : nullptr;
}

// ---- delete -------------------------------------------------------------------

void TFileTabActions::FTPDel1Execute(QObject *Sender) {
    if (!SentBy(Sender, "FTPDel1"))
        return;
    const QString dir = FtpDir();
    // Folder and rows are taken once, before the first question; the paths built in the loop all
    // rest on this snapshot.
    const QList<TRow> rows = SelectedRows(FtpList());
    if (dir.isEmpty() || rows.isEmpty())
        return;
    // Every question first; the deletes then run on a worker, in the order
    // of the rows.
    TModalResult answer = mrNo; // the last answer about a file
    // Items and names grow together, one entry each per agreed row. The callback relies on index i
    // meaning the same row in both.
    QList<TServerDelete> items;
    QStringList names;
    bool cancelled = false;
    for (const TRow &r : rows) {
        // The parent row can be part of a selection; joined to the folder it would name the folder
        // above, so it is passed over without a question.
        if (r.Name == QLatin1String(".."))
            continue;
        const QString path = JoinServerPath(dir, r.Name);
        if (r.Image == ImgFolderOpen) {
            // Folders are asked one by one, also after "Yes to all".
            StatusAdd(TransLang(QStringLiteral("FTP-Del-Dir-Msg"), {r.Name}), true);
            // Anything but Yes skips this folder and goes on with the next row. There is no Cancel
            // here, and the answer is not stored in the variable that remembers "Yes to all".
            if (Dialogs().MessageDlg(QString(), TransLang(QStringLiteral("FTP-Del-Dir-Qry"), {r.Name}), mtWarning,
                                     mbYes | mbNo, mbNo) != mrYes)
                continue;
            items << TServerDelete{path, true};
            names << r.Name;
            continue;
        }
        StatusAdd(TransLang(QStringLiteral("FTP-Del-File-Msg"), {r.Name}), true);
        // The answer outlives the row. With a.mp3, b.mp3, folder c and d.mp3, Yes for a and "Yes
        // to all" for b, the folder c is still asked about, while d is announced and taken without
        // a question.
        if (answer != mrYesToAll)
            answer = Dialogs().MessageDlg(QString(), TransLang(QStringLiteral("FTP-Del-File-Qry"), {r.Name}), mtWarning,
                                          mbYes | mbNo | mbCancel | mbYesToAll, mbNo);
        if (answer == mrNo)
            continue;
        // Whatever is not Yes, No or "Yes to all" counts as Cancel.
        if (answer != mrYes && answer != mrYesToAll) {
            // Cancel: what was agreed to before goes; nothing more is asked.
            StatusAdd(Tr(QStringLiteral("FTP-Del-Abrt-Msg")), true);
            cancelled = true;
            break;
        }
        items << TServerDelete{path, false};
        names << r.Name;
    }
    // Reached with nothing when all rows were refused, or when Cancel came before the first yes;
    // then no job is started.
    if (items.isEmpty())
        return;
    StatusAdd(Tr(QStringLiteral("FTP-Del-Wait-Msg")), true);
    // The lists are captured by value, since this function has returned by the time the worker
    // answers.
    ServerDeleteAsync(MainFileServer().BgSettings(), items, FJobs,
                      [this, items, names, cancelled](const QList<TServerDeleted> &Done) {
                          int deleted = 0;
                          // Bounded by both lists, so a result list shorter than the request is
                          // read no further than it goes: three items with two results report the
                          // first two. Folders are spoken one by one, while deleted files are
                          // counted for a single summary.
                          for (int i = 0; i < items.size() && i < Done.size(); ++i) {
                              const TServerDelete &d = items.at(i);
                              if (d.Folder)
                                  StatusAdd(Done.at(i).Ok
                                                ? TransLang(QStringLiteral("FTP-RmDir-OK-Msg"), {names.at(i)})
                                                : Tr(QStringLiteral("FTP-RmDir-Err-Msg")),
                                            true);
                              else if (Done.at(i).Ok)
                                  ++deleted;
                              else
                                  StatusAdd(Tr(QStringLiteral("FTP-Del-Err-Msg")), true);
                              // The server's reason follows the general error message, for files
                              // and folders alike, and is left out when it is empty.
                              if (!Done.at(i).Ok && !Done.at(i).Reason.isEmpty())
                                  StatusAdd(Done.at(i).Reason, true);
                              // The result is not tested here, so source lists showing exactly
                              // this folder are reloaded after a failed removal too.
                              if (d.Folder)
                                  for (const TPanelKind k : kSources)
                                      if (FPanels.Dir(k) == d.Path)
                                          FPanels.FTPLoadDir(d.Path, FPanels.List(k));
                          }
                          // Cancelled: no summary and no reload.
                          if (cancelled)
                              return;
                          if (const QString said = ServerDeletedText(deleted); !said.isEmpty())
                              StatusAdd(said, true);
                          FTPUpdChildDir(FtpList());
                      });
}

// ---- download -----------------------------------------------------------------

void TFileTabActions::FTPDnLoad1Execute(QObject *) {
    const QTreeWidgetItem *it = OneSelected(FtpList());
    // A folder cannot be downloaded into one file.
    if (!it || IsFolderImage(RowImage(it)) || FtpDir().isEmpty())
        return;
    const QString name = it->text(0);
    StatusAdd(TransLang(QStringLiteral("FTP-DnLd-Dlg-Spk"), {name}), true);
    // Goes in as the suggested file name and comes back as the chosen local path.
    QString local = name;
    if (!Dialogs().SaveFileDlg(Tr(QStringLiteral("FTP-DnLd-Dlg-Title")), local)) {
        StatusAdd(Tr(QStringLiteral("FTP-DnLd-Abrt-Msg")), true);
        return;
    }
    // Cancel is the default button, so replacing the local file takes a deliberate OK.
    if (QFileInfo::exists(local)) {
        StatusAdd(TransLang(QStringLiteral("FTP-DnLd-Exst-Msg"), {local}), true);
        if (Dialogs().MessageDlg(QString(), TransLang(QStringLiteral("FTP-DnLd-Exst-Qry"), {local}), mtWarning,
                                 mbOK | mbCancel, mbCancel) != mrOk) {
            StatusAdd(Tr(QStringLiteral("FTP-DnLd-Abrt-Msg")), true);
            return;
        }
    }
    // Fetched on a worker through a session of its own once the main
    // session's connect answered; the outcome is said when it comes.
    const QString remote = JoinServerPath(FtpDir(), name);
    // The connect may answer after this object is gone. The guarded pointer then reads null and
    // the callback ends before it touches FJobs.
    QPointer<TFileTabActions> self = this;
    FHost.FTPConnectThen([self, remote, name, local](bool Connected) {
        if (!self)
            return;
        if (!Connected) {
            StatusAdd(TransLang(QStringLiteral("FTP-DnLd-Err-Msg"), {name}), true);
            return;
        }
        const TFileServerSettings s = MainFileServer().BgSettings();
        // The worker's step fills word and ok, and the closing step reads them. Shared ownership
        // keeps them alive after this callback returns; locals held by reference would be gone.
        auto word = std::make_shared<QString>();
        auto ok = std::make_shared<bool>(false);
        // The same flag sits in the settings copy given to the fetch and in the job's stop step,
        // so setting it there reaches the running transfer.
        auto stop = std::make_shared<std::atomic<bool>>(false);
        self->FJobs.Hold(TEndJobs::Start(
            TEndJobCaption(QStringLiteral("FTP-DnLd-Close-Wait-Spk"), {name}),
            {QStringLiteral("download of ") + remote,
             [s = StoppedBy(s, stop), remote, local, word, ok] { *ok = BgFetch(s, remote, local, word.get()); },
             [local, name, word, ok] {
                 // The flag starts as false, so success is spoken only when BgFetch returned true.
                 if (*ok) {
                     StatusAdd(TransLang(QStringLiteral("FTP-DnLd-OK-Msg"), {name, local}), true);
                     return;
                 }
                 StatusAdd(TransLang(QStringLiteral("FTP-DnLd-Err-Msg"), {name}), true);
                 StatusAdd(ServerSilenceOr(*word), true);
             },
             [stop] { stop->store(true); }}));
    });
}

// ---- edit ---------------------------------------------------------------------

void TFileTabActions::FTPEdit1Execute(QObject *) {
    const QTreeWidgetItem *it = OneSelected(FtpList());
    if (!it || IsFolderImage(RowImage(it)) || !IsEditableFile(it->text(0)) || FtpDir().isEmpty())
        return;
    const QString name = it->text(0);
    EditRemoteFile(JoinServerPath(FtpDir(), name), name);
}

// ---- new folder ---------------------------------------------------------------

void TFileTabActions::FTPMkDir1Execute(QObject *Sender) {
    // The session is checked before the name box opens, so the presenter does not type a name
    // while the connect is still under way.
    if (!SessionReady() || !SentBy(Sender, "FTPMkDir1") || FtpDir().isEmpty())
        return;
    StatusAdd(Tr(QStringLiteral("FTP-MkDir-Qry-Msg")), true);
    QString name;
    if (!Dialogs().InputQuery(Tr(QStringLiteral("FTP-MkDir-Qry-Tit")), Tr(QStringLiteral("FTP-MkDir-Qry-Inp")), name))
        return;
    // Trimmed first, so a name of blanks counts as empty and ends silently; an unacceptable name
    // is spoken by NameAccepted.
    name = name.trimmed();
    if (name.isEmpty() || !NameAccepted(name))
        return;
    TServerWrite w;
    w.Kind = TWriteKind::MakeDir;
    w.To = JoinServerPath(FtpDir(), name);
    Write(w, [this, name](const TServerWriteResult &R) {
        if (R.Ok())
            StatusAdd(TransLang(QStringLiteral("FTP-MkDir-OK-Msg"), {name}), true);
        else
            SayRefusal(R, name, Tr(QStringLiteral("FTP-MkDir-Err-Msg")));
        // Runs after a refusal as well, so the lists show what the server really holds.
        FTPUpdChildDir(FtpList());
    });
}

// ---- rename -------------------------------------------------------------------

void TFileTabActions::FTPRenDir1Execute(QObject *Sender) {
    if (!SessionReady())
        return;
    const bool fromFtp = SentBy(Sender, "FTPRenDir1");
    if (!fromFtp && !SentBy(Sender, "TrkRen1"))
        return;
    // TrkRen1 works on whichever source page is on view at this moment. The kind is fixed here and
    // passed on, so switching pages later does not redirect the result.
    const TPanelKind kind = fromFtp ? TPanelKind::FTP : FPanels.ShownSourceKind();
    QTreeWidget *list = FPanels.List(kind);
    const QString folder = FPanels.Dir(kind);
    const QTreeWidgetItem *it = OneSelected(list);
    if (!list || folder.isEmpty() || !it)
        return;
    // Rows with an image outside this set, ImgFolder among them, cannot be renamed.
    const int img = RowImage(it);
    if (img != ImgFolderOpen && img != ImgJingle && img != ImgSong && img != ImgFile && img != ImgTextFile &&
        img != ImgPlaylist)
        return;
    const QString oldName = it->text(0);
    StatusAdd(Tr(QStringLiteral("FTP-Ren-Qry-Msg")), true);
    QString answer = oldName;
    if (!Dialogs().InputQuery(Tr(QStringLiteral("FTP-Ren-Qry-Tit")), Tr(QStringLiteral("FTP-Ren-Qry-Inp")), answer))
        return;
    answer = answer.trimmed();
    if (answer.isEmpty())
        return;
    const bool isFolder = img == ImgFolderOpen;
    // The last argument is true for files, whose extension is kept, and false for folders, where a
    // dot is just part of the name.
    const QString newName = FtpRenameTarget(oldName, answer, !isFolder);
    // Compared after the target name is worked out, so an answer that leads back to the old name
    // ends without a write.
    if (!NameAccepted(newName) || newName == oldName)
        return;
    const QString oldPath = JoinServerPath(folder, oldName);
    const QString newPath = JoinServerPath(folder, newName);
    // On a worker, through the one write routine: a file of the new name is
    // replaced only on the presenter's yes (asked there), never by the
    // server's rename on its own.
    TServerWrite w;
    w.Kind = TWriteKind::Rename;
    w.From = oldPath;
    w.To = newPath;
    Write(w, [this, kind, list, folder, fromFtp, isFolder, oldPath, newPath, newName](const TServerWriteResult &R) {
        Renamed(R, kind, list, folder, fromFtp, isFolder, oldPath, newPath, newName);
    });
}

// Runs when the worker has answered. Panel folders are moved to the new path before the reloads,
// because FTPUpdChildDir picks its lists by comparing those folders.
void TFileTabActions::Renamed(const TServerWriteResult &R, TPanelKind Kind, QTreeWidget *List, const QString &Folder,
                              bool FromFtp, bool IsFolder, const QString &OldPath, const QString &NewPath,
                              const QString &NewName) {
    if (R.Ok())
        StatusAdd(TransLang(QStringLiteral("FTP-Ren-OK-Msg"), {NewName}), true);
    else
        SayRefusal(R, NewName, Tr(QStringLiteral("FTP-Ren-Err-Msg")));
    if (R.Ok() && FromFtp && IsFolder) {
        // Source pages that showed the folder (or one below it) follow it.
        bool moved = false;
        for (const TPanelKind k : kSources) {
            const QString d = FPanels.Dir(k);
            // The added slash keeps neighbours out: after renaming /music/old, a page at
            // /music/older is left alone.
            if (d == OldPath || d.startsWith(OldPath + QLatin1Char('/'))) {
                // The part after the old path is carried over. With /music/old renamed to
                // /music/new, a page at /music/old/live keeps "/live" and becomes /music/new/live;
                // a page at the folder itself keeps an empty rest.
                FPanels.SetPanelDir(k, NewPath + d.mid(OldPath.size()));
                moved = true;
            }
        }
        // The panel folders changed, so the preset is marked as modified, but only while the host
        // reports a preset caption.
        if (moved && !FHost.PresetCaption().isEmpty())
            PresetModified = true;
    }
    if (Kind == TPanelKind::FTP) {
        FTPUpdChildDir(List); // the file tab and every source list of that folder
    } else {
        // FTPUpdChildDir does not reload the source list that sent it, so this list is loaded here
        // first. The call after it reloads the file tab only when the sender is the VT list and
        // both show the same folder.
        FPanels.FTPLoadDir(Folder, List);
        FTPUpdChildDir(List);
    }
}

// ---- upload -------------------------------------------------------------------

void TFileTabActions::FTPUpload1Execute(QObject *) {
    // Kept for the whole upload: the target path, the spoken result and the chooser's prompt use
    // this folder even if the file tab moves on meanwhile.
    const QString dir = FtpDir();
    if (dir.isEmpty())
        return;
    StatusAdd(TransLang(QStringLiteral("FTP-Upl-Dlg-Spk"), {dir}), true);
    QString local;
    if (!Dialogs().OpenFileDlg(Tr(QStringLiteral("FTP-Upl-Dlg-Title")), local)) {
        StatusAdd(Tr(QStringLiteral("FTP-Upl-Abrt-Msg")), true);
        return;
    }
    // Only the last part of the local path goes to the server: /audio/spots/ad.mp3 is uploaded as
    // ad.mp3 into the folder shown.
    const QString name = QFileInfo(local).fileName();
    if (!NameAccepted(name))
        return;
    if (!SessionReady())
        return;
    TServerWrite w;
    w.Kind = TWriteKind::Upload;
    w.From = local;
    w.To = JoinServerPath(dir, name);
    // The bytes go on a worker; the status bar shows them as they go.
    TTransferProgress &progress = MainFileServer().Progress();
    Write(
        w,
        [this, name, dir, &progress](const TServerWriteResult &R) {
            // Called before the outcome is looked at, so the progress display is closed after a
            // refusal or failure too.
            progress.StepsDone();
            if (R.Ok())
                StatusAdd(TransLang(QStringLiteral("FTP-Upl-OK-Msg"), {name, dir}), true);
            else
                SayRefusal(R, name, TransLang(QStringLiteral("FTP-Upl-Err-Msg"), {name}));
            FTPUpdChildDir(FtpList());
        },
        [&progress](qint64 Count, qint64 Size, qint64 Ms) { progress.Step(TWorkMode::Write, Count, Size, Ms); });
}

// ---- writes -------------------------------------------------------------------

void TFileTabActions::Write(const TServerWrite &W, std::function<void(const TServerWriteResult &)> Done,
                            TServerWriteStep Progress) {
    // Counted up before the hand-over, so WritesPending covers the write from the start.
    ++FWrites;
    ServerWriteAsync(
        MainFileServer().BgSettings(), W, FJobs,
        [this, Done](const TServerWriteResult &R) {
            // Counted down before Done runs, so inside Done this write no longer counts as
            // pending. With two writes under way, the first Done sees 1.
            --FWrites;
            Done(R);
        },
        std::move(Progress));
}

void TFileTabActions::SayRefusal(const TServerWriteResult &R, const QString &Name, const QString &Failed) {
    const QString why = ServerWriteRefusalText(R, Name);
    // Failed is the one outcome that gets the action's own words first. For others, such as a name
    // already taken, the reason alone is spoken, and an empty reason adds nothing.
    if (R.Outcome == TWriteOutcome::Failed)
        StatusAdd(Failed, true);
    if (!why.isEmpty())
        StatusAdd(why, true);
}

// ---- reloads ------------------------------------------------------------------

void TFileTabActions::FTPUpdChildDir(QObject *Sender) {
    // Sender is compared as a pointer with the lists, so a call from elsewhere must pass the list
    // widget itself. No sender, or a file tab without a folder, reloads nothing.
    const QString cur = FtpDir();
    if (!Sender || cur.isEmpty())
        return;
    if (Sender == FtpList()) {
        FPanels.FTPLoadDir(cur, FtpList());
        // The match is exact. With the file tab at /music, a source list at /music is reloaded and
        // one at /music/live is not.
        for (const TPanelKind k : kSources)
            if (FPanels.Dir(k) == cur)
                FPanels.FTPLoadDir(cur, FPanels.List(k));
        return;
    }
    // The other direction: a change made in the voice-track list reaches the file tab when both
    // show the same folder. Other senders fall through without a reload.
    const QString vt = FPanels.Dir(TPanelKind::VT);
    if (Sender == FPanels.List(TPanelKind::VT) && !vt.isEmpty() && vt == cur)
        FPanels.FTPLoadDir(cur, FtpList());
}
