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
#include "playlisteditor.h"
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
        FEditor->DeleteChosen();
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
        const QList<int> sel = FEditor->SelectedRows();
        if (sel.size() != 1)
            return;
        const int i = sel.first();
        if (down ? i >= FEditor->RowCount() - 1 : i <= 0)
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
    if (page == TPage::Editor) {
        // The row is the editor's; what the wizard changes in it is an edit.
        const QList<int> sel = FEditor->SelectedRows();
        if (sel.size() == 1)
            List_EditCommand(FEditor->RowRef(sel.first()));
    } else if (page == TPage::Live && OnAirList->selectedItems().size() == 1) {
        BOSS_EditCommand(OnAirLocal);
    }
}

void TMainForm::PLInsComm1Execute() {
    const TPage page = ActivePage(this);
    if (page == TPage::Editor) {
        // After the one selected row, else at the end.
        const QList<int> sel = FEditor->SelectedRows();
        if (QTreeWidgetItem *it = List_InsCommand(sel.size() == 1 ? FEditor->RowRef(sel.first()) : TEditorRowRef())) {
            FEditor->Choose(it);
            CalcPlaylistTimes();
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
    // The row's file: the editor's row as its document holds it, the live list's as shown.
    TPlaylistRow row;
    if (page == TPage::Editor) {
        const QList<int> sel = FEditor->SelectedRows();
        if (sel.size() != 1)
            return;
        row = FEditor->Row(sel.first());
    } else if (page == TPage::Live && OnAirList->selectedItems().size() == 1) {
        const QTreeWidgetItem *it = OnAirList->selectedItems().first();
        row.Caption = it->text(0);
        row.Folder = it->text(1);
        row.Image = RowImage(it);
    } else {
        return;
    }
    if (row.Image == ImgCommand || row.Folder.isEmpty())
        return;
    QString path = row.Folder + row.Caption;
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
    if (Sender && Sender->objectName() == QLatin1String("PLNeu1"))
        FEditor->MakeNew();
}

void TMainForm::PLRepl1Execute() {
    const QList<QTreeWidgetItem *> sel = ListFTP->selectedItems();
    if (sel.size() != 1 || RowImage(sel.first()) != ImgPlaylist)
        return;
    FEditor->ReplaceRows(PanelDir(TPanelKind::FTP) + QLatin1Char('/') + sel.first()->text(0));
}

void TMainForm::PLSpUnt1Execute() { FEditor->SaveAs(); }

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
