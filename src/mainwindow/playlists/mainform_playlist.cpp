// Editing actions on the page the left tabs show: the playlist editor changes
// its rows at once; the live on-air list sends the change to the playout
// system, says so and re-reads the list half a second later.
#include "mainwindow/shell/mainform.h"
#include "mainwindow/playlists/rules/entryrules.h"

#include "backend/backendintf.h"
#include "backend/radiobossbackend.h"
#include "mainwindow/shell/bilder.h"
#include "core/dialogs.h"
#include "core/entrykinds.h"
#include "core/log.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "core/threadwatch.h"
#include "files/listrows.h"
#include "mainwindow/shell/mainstate.h"
#include "mainwindow/onair/rules/onairlogic.h"
#include "widgets/focusclaim.h"
#include "widgets/panel.h"
#include "editorrowref.h"
#include "onairchoice.h"
#include "playlistentries.h"
#include "playlistfiles.h"

#include <QPointer>
#include <QAction>
#include <QTimer>
#include <QTreeWidget>

namespace {
const QString Module = QStringLiteral("PlaylistOps");
// On-air list: position column. Editor: caption, folder, "#EXTINF", start.
constexpr int ColIndex = 4;

enum class TPage { Other, Editor, Live };

// To mark the playlist changed: a new playlist stays new.
void MarkChanged() { MarkPlaylistEdited(); }

// The playout position of a live row; false (logged and said) when the
// column does not hold a number.
bool RowPosition(const QTreeWidgetItem *It, const QString &Routine, int &Pos) {
    qint64 v = 0;
    if (StrictInt(It->text(ColIndex).trimmed(), v) && v >= -0x7fffffff && v <= 0x7fffffff) {
        Pos = int(v);
        return true;
    }
    WriteLog(false, Module, Routine, QStringLiteral("position is not a number: ") + It->text(ColIndex),
             QStringLiteral("Item: ") + It->text(0));
    StatusAdd(TransLang(QStringLiteral("PL-Pos-Err-Msg"), {It->text(0)}), true);
    return false;
}
} // namespace

static TPage ActivePage(const TMainForm *F) {
    const QWidget *w = F->PageCtrlLeft->currentWidget();
    if (w == F->TabPlay)
        return TPage::Editor;
    if (w == F->TabOnAirPL)
        return TPage::Live;
    return TPage::Other;
}

void TMainForm::InstallPlaylistHandlers() {
    SetHandler(QStringLiteral("PLDel1Execute"), [this] { PLDel1Execute(); });
    SetHandler(QStringLiteral("PLDown1Execute"), [this] { PLDown1Execute(); });
    SetHandler(QStringLiteral("PLUp1Execute"), [this] { PLUp1Execute(); });
    SetHandler(QStringLiteral("PLEditComm1Execute"), [this] { PLEditComm1Execute(); });
    SetHandler(QStringLiteral("PLInsComm1Execute"), [this] { PLInsComm1Execute(); });
    // The handlers shared by several actions learn which one called them.
    SetHandler(QStringLiteral("PLFTPNavJmpExecute"), [this](const THandlerCall &C) { PLFTPNavJmpExecute(C.Sender); });
    SetHandler(QStringLiteral("PLNeu1Execute"), [this](const THandlerCall &C) { PLNeu1Execute(C.Sender); });
    SetHandler(QStringLiteral("PLRepl1Execute"), [this] { PLRepl1Execute(); });
    SetHandler(QStringLiteral("PLSpUnt1Execute"), [this] { PLSpUnt1Execute(); });
    SetHandler(QStringLiteral("PLSave"), [this] { FTPSaveList(true); });
    SetHandler(QStringLiteral("PLStart1Execute"), [this] { PLStart1Execute(); });
    SetHandler(QStringLiteral("PLStopOL1Execute"), [this] { PLStopOL1Execute(); });
    SetHandler(QStringLiteral("PLSendExecute"), [this](const THandlerCall &C) { PLSendExecute(C.Sender); });
}

void TMainForm::PLDel1Execute() {
    const TPage page = ActivePage(this);
    if (page == TPage::Editor) {
        // The rows are held by what they are, not where they stand: while a
        // question is open, rows may come in above (a drop's upload) or go.
        QList<TEditorRowRef> rows;
        for (int i = 0; i < PlayList->topLevelItemCount(); ++i)
            if (PlayList->topLevelItem(i)->isSelected())
                rows << TEditorRowRef(PlayList, PlayList->topLevelItem(i));
        if (rows.isEmpty())
            return;
        TModalResult answer = mrNo;
        for (const TEditorRowRef &r : rows) {
            if (!r.Held()) {
                StatusAdd(TransLang(QStringLiteral("PL-Row-Gone-Msg"), {r.Caption()}), true);
                continue;
            }
            if (answer != mrYesToAll) {
                const TFmtArgs args{r.Row() + 1, r.Caption()};
                StatusAdd(TransLang(QStringLiteral("Kvx-Del-Qry-Msg"), args), true);
                answer = Dialogs().MessageDlg(QString(), TransLang(QStringLiteral("Kvx-Del-Qry-Qry"), args), mtWarning,
                                              mbYes | mbNo | mbCancel | mbYesToAll, mbNo);
            }
            if (answer == mrCancel)
                break;
            if (answer != mrYes && answer != mrYesToAll)
                continue;
            if (!r.Held()) {
                StatusAdd(TransLang(QStringLiteral("PL-Row-Gone-Msg"), {r.Caption()}), true);
                continue;
            }
            delete PlayList->takeTopLevelItem(r.Row());
            MarkChanged();
        }
        CalcPlaylistTimes();
        PlayListHint();
    } else if (page == TPage::Live) {
        // A key that finds nothing to act on says so.
        if (OnAirList->selectedItems().isEmpty()) {
            StatusAdd(Tr(OALKey(QStringLiteral("OAL-Del-None-Msg"))), true);
            return;
        }
        // The rows are read before the first question: the list is read again
        // while a question is open, and the entries are found again by
        // position and file before they are deleted.
        const QList<TLiveEntry> rows = TOnAirChoice::Selected(*OnAirList, [](const QTreeWidgetItem &Row) {
            int pos = 0;
            // The playing entry and what the scheduler put after it stay.
            return RowPosition(&Row, QStringLiteral("PLDel1Execute"), pos) &&
                   (IsEntryImage(RowImage(&Row)) || pos < OnAirPos);
        }).Entries();
        if (rows.isEmpty()) {
            // Only the playing entry, or what the scheduler put after it: it stays.
            StatusAdd(Tr(OALKey(QStringLiteral("OAL-Del-Stays-Msg"))), true);
            return;
        }
        TModalResult answer = mrNo;
        QList<TLiveEntry> chosen;
        QStringList positions;
        for (const TLiveEntry &r : rows) {
            if (answer != mrYesToAll) {
                const TFmtArgs args{r.Index(), r.Caption()};
                StatusAdd(TransLang(OALKey(QStringLiteral("OAL-Del-Qry-Msg")), args), true);
                answer = Dialogs().MessageDlg(QString(), TransLang(OALKey(QStringLiteral("OAL-Del-Qry-Qry")), args),
                                              mtWarning, mbYes | mbNo | mbCancel | mbYesToAll, mbNo);
            }
            if (answer == mrCancel)
                return;
            if (answer == mrYes || answer == mrYesToAll) {
                chosen << r;
                positions << r.Index();
            }
        }
        if (chosen.isEmpty())
            return;
        TLiveChange del;
        del.Kind = TLiveChange::Delete;
        del.Local = OnAirLocal;
        TLiveRequest r = TLiveRequest::DeleteOf(chosen);
        r.Caption = chosen.size() == 1 ? chosen.first().Caption() : positions.join(QLatin1Char(','));
        del.Requests = {r};
        Entries()->SendChange(del);
    }
}

void TMainForm::PLDown1Execute() { MoveSelectedEntry(+1); }

void TMainForm::PLUp1Execute() { MoveSelectedEntry(-1); }

// Moves the one selected row by Delta (+1 down, -1 up): in the editor the row
// itself, in the live list the entry's playout position. Nothing happens at
// the edge of the list or for the playing and played entries.
void TMainForm::MoveSelectedEntry(int Delta) {
    const bool down = Delta > 0;
    const TPage page = ActivePage(this);
    if (page == TPage::Editor) {
        const QList<QTreeWidgetItem *> sel = PlayList->selectedItems();
        if (sel.size() != 1)
            return;
        const int i = PlayList->indexOfTopLevelItem(sel.first());
        if (down ? i >= PlayList->topLevelItemCount() - 1 : i <= 0)
            return;
        Entries()->PlaceEditorRow(i, i + Delta);
        CalcPlaylistTimes();
    } else if (page == TPage::Live) {
        const QList<QTreeWidgetItem *> sel = OnAirList->selectedItems();
        if (sel.size() != 1)
            return;
        QTreeWidgetItem *it = sel.first();
        const int img = RowImage(it);
        const int row = OnAirList->indexOfTopLevelItem(it);
        if ((down ? row >= OnAirList->topLevelItemCount() - 1 : row <= 0) || img == ImgPlaying || img == ImgPlayed)
            return;
        int p = 0;
        if (!RowPosition(it, down ? QStringLiteral("PLDown1Execute") : QStringLiteral("PLUp1Execute"), p))
            return;
        // Up past the title that plays: it would never air there.
        if (!down) {
            const int above = RowImage(OnAirList->topLevelItem(row - 1));
            if (above == ImgPlaying || above == ImgPlayed) {
                StatusAdd(TransLang(QStringLiteral("OAL-Mov-Played-Msg"), {it->text(0)}), true);
                return;
            }
        }
        // Sent in the background: past its neighbour, both found again where
        // they stand when the request goes, and the outcome is said.
        const TOnAirChoice chosen = TOnAirChoice::SelectedAndNeighbour(*OnAirList, Delta);
        if (chosen.Size() != 2)
            return;
        const TLiveEntry &neighbour = chosen.Entry(1);
        TLiveChange move;
        move.Kind = TLiveChange::Move;
        move.Local = OnAirLocal;
        move.Requests = {TLiveRequest::MoveTo(chosen.Entry(0), down ? TLiveTarget::AfterEntry(neighbour)
                                                                    : TLiveTarget::BeforeEntry(neighbour))};
        Entries()->SendChange(move);
    }
}

void TMainForm::PLEditComm1Execute() {
    const TPage page = ActivePage(this);
    QTreeWidget *list = page == TPage::Editor ? PlayList : page == TPage::Live ? OnAirList : nullptr;
    if (!list || list->selectedItems().size() != 1)
        return;
    if (page == TPage::Editor) {
        if (List_EditCommand(TEditorRowRef(PlayList, list->selectedItems().first())))
            MarkPlaylistEdited();
    } else {
        BOSS_EditCommand(OnAirLocal);
    }
}

void TMainForm::PLInsComm1Execute() {
    const TPage page = ActivePage(this);
    if (page == TPage::Editor) {
        // After the one selected row, else at the end.
        const QList<QTreeWidgetItem *> sel = PlayList->selectedItems();
        if (QTreeWidgetItem *it = List_InsCommand(sel.size() == 1 ? TEditorRowRef(PlayList, sel.first())
                                                                  : TEditorRowRef())) {
            PlayList->clearSelection();
            it->setSelected(true);
            PlayList->scrollToItem(it);
            CalcPlaylistTimes();
            MarkChanged();
        }
    } else if (page == TPage::Live) {
        // Before the one selected entry that has a playout position, else at the end.
        const bool one = OnAirList->selectedItems().size() == 1;
        const TOnAirChoice at = TOnAirChoice::Selected(*OnAirList, [one](const QTreeWidgetItem &Row) {
            qint64 v = 0;
            return one && StrictInt(Row.text(ColIndex).trimmed(), v);
        });
        // Re-reads the list itself once the playout system has answered.
        BOSS_InsWizardCommand(OnAirLocal, at);
    }
}

void TMainForm::PLFTPNavJmpExecute(QObject *Sender) {
    const QString by = Sender ? Sender->objectName() : QString();
    const TPage page = ActivePage(this);
    if (by == QLatin1String("PLFTPNav1")) {
        if (page == TPage::Editor)
            RunHandler(QStringLiteral("PnlTrackDblClick"), PnlPlay);
        else if (page == TPage::Live)
            PnlOnAirDblClick();
        return;
    }
    QTreeWidget *list = page == TPage::Editor ? PlayList : page == TPage::Live ? OnAirList : nullptr;
    if (!list || list->selectedItems().size() != 1)
        return;
    const QTreeWidgetItem *it = list->selectedItems().first();
    if (RowImage(it) == ImgCommand || it->text(1).isEmpty())
        return;
    QString path = it->text(1) + it->text(0);
    if (path.endsWith(QLatin1Char('\\')))
        path.chop(1);
    path = PlaylistFiles().DriveToFtp(WinExtractFilePath(path));
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    if (path.isEmpty())
        return;
    // The jump takes the keyboard only while the presenter still waits on the row.
    ShowFtpFolder(path, [this, path, claim = TFocusClaim()](bool Ok) {
        if (!Ok)
            return;
        if (claim.Held()) {
            PageCtrlLeft->setCurrentWidget(TabFTP);
            ListFTP->setFocus();
        }
        StatusAdd(TransLang(QStringLiteral("FTP-Nav-Entr-Msg"), {path}), true);
    });
}

void TMainForm::PLNeu1Execute(QObject *Sender) {
    if (!Sender || Sender->objectName() != QLatin1String("PLNeu1") || PanelDir(TPanelKind::FTP).isEmpty())
        return;
    if (PLDoc.HoldsWork()) {
        const QString cap = PlaylistNameSaid(PnlPlay->Caption());
        StatusAdd(TransLang(QStringLiteral("PL-Chg-Save-Msg"), {cap}), true);
        // A save that cannot start keeps the editor as it is: no edit is lost.
        if (Dialogs().MessageDlg(QString(), TransLang(QStringLiteral("PL-Chg-Save-Qry"), {cap}), mtWarning,
                                 mbYes | mbNo, mbYes) == mrYes &&
            !FTPSaveList())
            return;
    }
    // The name is asked before the editor is emptied, once: what arrives in
    // the editor while the question is open goes with the old playlist.
    StatusAdd(Tr(QStringLiteral("PL-New-Qry-Msg")), true);
    QString answer;
    if (!Dialogs().InputQuery(Tr(QStringLiteral("PL-New-Qry-Tit")), Tr(QStringLiteral("PL-New-Qry-Inp")), answer))
        answer.clear();
    answer = answer.trimmed();
    if (answer.isEmpty()) {
        // Unnamed: the first save asks for its name.
        ReplaceEditorPlaylist(TEditorPlaylist::New);
        StatusAdd(Tr(QStringLiteral("PL-New-NoName-Msg")), true);
        return;
    }
    QString path = PanelDir(TPanelKind::FTP) + QLatin1Char('/') + answer;
    if (!path.toLower().endsWith(QLatin1String(".m3u8")))
        path += QStringLiteral(".m3u8");
    ReplaceEditorPlaylist(TEditorPlaylist::New, path);
    StatusAdd(TransLang(QStringLiteral("PL-New-Conf-Msg"), {path}), true);
}

void TMainForm::PLRepl1Execute() {
    const QList<QTreeWidgetItem *> sel = ListFTP->selectedItems();
    if (sel.size() != 1 || RowImage(sel.first()) != ImgPlaylist || PnlPlay->Caption().isEmpty())
        return;
    const QString caption = sel.first()->text(0);
    const QString source = PanelDir(TPanelKind::FTP) + QLatin1Char('/') + caption;
    const TFmtArgs args{caption, PnlPlay->Caption()};
    StatusAdd(TransLang(QStringLiteral("PL-Repl-Qry-Msg"), args), true);
    if (Dialogs().MessageDlg(QString(), TransLang(QStringLiteral("PL-Repl-Qry-Qry"), args), mtWarning, mbYes | mbNo,
                             mbNo) != mrYes) {
        StatusAdd(Tr(QStringLiteral("PL-Repl-Abrt-Msg")), true);
        return;
    }
    if (PlaylistLoading()) {
        StatusAdd(Tr(QStringLiteral("PL-Load-Busy-Msg")), true);
        return;
    }
    // The old rows come back when the new file cannot be read; an empty
    // editor would otherwise overwrite the playlist at the next save. They
    // are held aside while the file is fetched (and freed with the holder
    // when the window goes first).
    struct TOldRows {
        QList<QTreeWidgetItem *> Rows;
        ~TOldRows() { qDeleteAll(Rows); }
    };
    auto old = std::make_shared<TOldRows>();
    while (PlayList->topLevelItemCount() > 0)
        old->Rows.append(PlayList->takeTopLevelItem(0));
    QPointer<TMainForm> self = this;
    LoadPlaylistFile(source, 0, [self, old](bool Added) {
        if (!self)
            return;
        TMainForm &f = *self;
        if (Added) {
            f.CalcPlaylistTimes();
            MarkPlaylistEdited();
            const int n = f.PlayList->topLevelItemCount();
            StatusAdd(TrCount(n, QStringLiteral("PL-Repl-OK-Msg"), {n, f.PnlPlay->Caption()}), true);
        } else {
            f.PlayList->clear();
            f.PlayList->addTopLevelItems(old->Rows);
            old->Rows.clear();
            f.CalcPlaylistTimes();
            // A file that could not be fetched was said by the load.
        }
        f.PlayListHint();
    });
}

void TMainForm::PLSpUnt1Execute() {
    IPlaylistFiles &files = PlaylistFiles();
    const QString drive = files.FtpToDrive(PnlPlay->Caption());
    const QString oldFolder = WinExtractFilePath(drive);
    const QString oldName = WinExtractFileName(drive);
    StatusAdd(TransLang(QStringLiteral("PL-Save-As-Msg"), {oldName}), true);
    QString answer = oldName;
    // Escape leaves it unsaved, and says so.
    if (!Dialogs().InputQuery(TransLang(QStringLiteral("PL-Save-As-Tit"), {oldName}), Tr(QStringLiteral("PL-Save-As-Inp")),
                              answer)) {
        StatusAdd(Tr(QStringLiteral("PL-Save-As-Abrt-Msg")), true);
        return;
    }
    answer = answer.trimmed();
    if (answer.isEmpty()) {
        StatusAdd(Tr(QStringLiteral("PL-Save-As-Emp")), true);
        return;
    }
    if (!answer.endsWith(QLatin1String(".m3u8"), Qt::CaseInsensitive))
        answer += QStringLiteral(".m3u8");
    QString folder = oldFolder;
    const QString newFolder = WinExtractFilePath(files.FtpToDrive(PanelDir(TPanelKind::FTP) + QLatin1Char('/') + oldName));
    // The folders as they are said: without the separator that ends them.
    const auto said = [&files](const QString &Drive) {
        QString f = files.DriveToFtp(Drive);
        if (f.size() > 1 && f.endsWith(QLatin1Char('/')))
            f.chop(1);
        return f;
    };
    // A playlist without a name has no folder of its own: the file tab's is
    // the only one there is, and nothing is asked.
    if (oldFolder.isEmpty()) {
        folder = newFolder;
    } else if (!newFolder.isEmpty() && newFolder != oldFolder) {
        const TFmtArgs args{said(newFolder), answer, said(oldFolder), oldName};
        StatusAdd(TransLang(QStringLiteral("PL-Save-As-Path"), args), true);
        const TModalResult r = Dialogs().MessageDlg(QString(), TransLang(QStringLiteral("PL-Save-As-Path"), args),
                                                    mtConfirmation, mbYes | mbNo | mbCancel, mbNo);
        if (r == mrCancel)
            return;
        if (r == mrYes)
            folder = newFolder;
    }
    if (answer == oldName && folder == oldFolder) {
        StatusAdd(Tr(QStringLiteral("PL-Save-As-Abrt-Msg")), true);
        return;
    }
    // The editor takes the new name once the server holds the playlist under
    // it (said then); a file of that name is replaced only on a yes.
    SavePlaylistAs(files.DriveToFtp(folder + answer));
}

void TMainForm::PLStart1Execute() {
    if (ActivePage(this) != TPage::Live)
        return;
    const QList<QTreeWidgetItem *> sel = OnAirList->selectedItems();
    if (sel.size() != 1 || !IsEntryImage(RowImage(sel.first())))
        return;
    // The row is read before the question: the list is read again while it
    // is open, and the entry is found again before it starts.
    const QTreeWidgetItem *it = sel.first();
    int p = 0;
    if (!RowPosition(it, QStringLiteral("PLStart1Execute"), p))
        return;
    const TLiveEntry entry = TOnAirChoice::Selected(*OnAirList).Entry();
    TLiveRequest start = TLiveRequest::StartOf(entry);
    it = nullptr;
    const QString caption = entry.Caption();
    StatusAdd(TransLang(OALKey(QStringLiteral("OAL-Exec-Qry-Msg")), {caption}), true);
    if (Dialogs().MessageDlg(QString(), TransLang(OALKey(QStringLiteral("OAL-Exec-Qry-Qry")), {caption}), mtWarning,
                             mbYes | mbNo, mbNo) != mrYes)
        return;
    start.Caption = caption;
    TLiveChange change;
    change.Kind = TLiveChange::Start;
    change.Local = OnAirLocal;
    change.Requests = {start};
    Entries()->SendChange(change);
}

void TMainForm::PLStopOL1Execute() {
    if (ActivePage(this) != TPage::Live)
        return;
    // In the background: the window never waits for the playout system; its
    // waiting and its outcome are said as a command's run now.
    const QString caption = Tr(QStringLiteral("Menu-File-PLStO-Capt"));
    const bool local = OnAirLocal;
    Entries()->SendNow(
        caption, TNowCommand::Of(TNowCommand::StopOverlays), local,
        [caption, local](TLiveOutcome Outcome) {
            if (Outcome == TLiveOutcome::NoAnswer)
                StatusAdd(TransLang(QStringLiteral("Trk-Send-NoAnswer-Msg"), {caption}), true);
            else if (Outcome == TLiveOutcome::Applied)
                StatusAdd(TransLang(local ? QStringLiteral("Trk-SLoc-Conf-Msg") : QStringLiteral("Trk-Send-Conf-Msg"),
                                    {caption}),
                          true);
            else
                StatusAdd(TransLang(local ? QStringLiteral("Trk-SLoc-Err-Msg") : QStringLiteral("Trk-Send-Err-Msg"),
                                    {caption}),
                          true);
        });
}
