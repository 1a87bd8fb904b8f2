// Command entries through the command wizard: the editor's and the live
// list's insert and edit actions open it; the dialogs get the window's
// session, folders and look through the seams registered here.
#include "mainform.h"

#include "backend/backendintf.h"
#include "backend/radiobossbackend.h"
#include "bilder.h"
#include "commands/entrylines.h"
#include "commands/ui/editcommandline.h"
#include "core/entrykinds.h"
#include "core/log.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "files/fileserver.h"
#include "files/ui/dialoglook.h"
#include "files/ui/pickremote.h"
#include "layouthelpers.h"
#include "mainstate.h"
#include "onairlogic.h"

#include <QTreeWidget>

namespace {
const QString Module = QStringLiteral("BOSSAdapter");
constexpr int ColFolder = 1, ColExtInf = 2, ColIndex = 4;

// The picker and the wizard borrow the window's session, folders and look.
void EnsureDialogSeams() {
    // Registration happens at the first wizard call and is not repeated.
    static bool done = false;
    if (done)
        return;
    done = true;
    TDialogLook look;
    look.Icon = BilderIcon;
    look.FitButton = FitButtonWidth;
    look.IntKeyFilter = NumericKeyFilter;
    SetDialogLook(look);
    // A function is registered instead of a value, so the folders are read afresh whenever the
    // source is called. Without a main window the current folder is empty.
    SetPickContextSource([] {
        TPickContext c;
        c.Server = &MainFileServer();
        c.FTPRoot = FTPRoot;
        c.FTPInitial = FTPInitial;
        c.CurFTPDir = MainForm ? MainForm->PanelDir(TPanelKind::FTP) : QString();
        return c;
    });
}

// Rebuilds the line from caption and folder; a row with a single column has no folder to add.
QString RowLine(const QTreeWidgetItem *It) {
    return It->columnCount() > 1 ? CommandLineOf(It->text(0), It->text(ColFolder)) : CommandLineOf(It->text(0), {});
}

void SetRowFromLine(QTreeWidgetItem *It, const QString &Line) {
    const TEntryRow r = EntryRowFromLine(Line);
    It->setText(0, r.Caption);
    It->setText(ColFolder, r.Folder);
    // Only a command replaces the #EXTINF text; for other kinds the column keeps what it held,
    // which List_InsCommand relies on.
    if (r.IsCommand)
        It->setText(ColExtInf, r.ExtInf);
    SetRowImage(It, r.ImageIndex);
}

// The wizard on Line; the accepted line trimmed and in its stored form.
bool WizardLine(QString &Line) {
    EnsureDialogSeams();
    // The wizard edits a copy, so a cancelled or empty result leaves the caller's Line untouched.
    QString l = Line;
    if (!EditCommandLine(l))
        return false;
    l = NormalizeCommandLine(l.trimmed()).trimmed();
    if (l.isEmpty())
        return false;
    Line = l;
    return true;
}

// Null when there is no backend, so callers test the result before using it.
IPlayoutControlPtr Playout() {
    IBackendPtr b = GetBackend();
    return b ? b->Playout() : nullptr;
}
} // namespace

bool TMainForm::List_EditCommand(QTreeWidgetItem *Item) {
    if (!Item || EntryKind(RowLine(Item)) == ekSong)
        return false;
    const QString old = Item->text(0);
    StatusAdd(Tr(QStringLiteral("Trk-Cmd-Edit-Msg")), true);
    QString line = RowLine(Item);
    // A cancelled wizard and a line equal to the old caption both end here with false, leaving the
    // row and the log alone.
    if (!WizardLine(line) || line == old)
        return false;
    SetRowFromLine(Item, line);
    WriteLog(true, Module, QStringLiteral("List_EditCommand"), QStringLiteral("OK"),
             old + QStringLiteral(" \u2192 ") + Item->text(0));
    return true;
}

QTreeWidgetItem *TMainForm::List_InsCommand(int Position) {
    StatusAdd(Tr(QStringLiteral("Trk-Cmd-Ins-Msg")), true);
    QString line;
    if (!WizardLine(line))
        return nullptr;
    // The #EXTINF text with length 0 is set up front because SetRowFromLine fills that column only
    // for commands; an accepted line of another kind keeps this one.
    auto *it = new QTreeWidgetItem({QString(), QString(), QStringLiteral("#EXTINF:0,") + CommandTitle(line)});
    // Position is clamped to the list: with 5 rows, -1 inserts at 0 and 12 inserts at 5, which
    // appends. The list then owns the item.
    PlayList->insertTopLevelItem(qBound(0, Position, PlayList->topLevelItemCount()), it);
    SetRowFromLine(it, line);
    WriteLog(true, Module, QStringLiteral("List_InsCommand"), QStringLiteral("OK"), line);
    return it;
}

bool TMainForm::BOSS_InsWizardCommand(int Position, bool Local) {
    StatusAdd(Tr(QStringLiteral("Trk-Cmd-Ins-Msg")), true);
    QString line;
    if (!WizardLine(line))
        return false;
    IPlayoutControlPtr ctl = Playout();
    // False when there is no playout control; otherwise the result of AddEntry.
    return ctl && ctl->AddEntry(Position, line, CommandTitle(line), TargetOf(Local));
}

void TMainForm::BOSS_EditCommand(QTreeWidgetItem *Item, bool Local) {
    // Songs are not edited here, and neither is the row marked as playing, since the edit would
    // delete its entry.
    if (!Item || EntryKind(RowLine(Item)) == ekSong || RowImage(Item) == ImgPlaying)
        return;
    const QString old = Item->text(0);
    StatusAdd(Tr(QStringLiteral("Trk-Cmd-Edit-Msg")), true);
    QString line = RowLine(Item);
    if (!WizardLine(line) || line == old)
        return;
    // A command's title is derived from the new line; any other kind keeps the text of its #EXTINF
    // column.
    const QString title = EntryKind(line) == ekCommand ? CommandTitle(line) : Item->text(ColExtInf);
    const QString pos = Item->text(ColIndex).trimmed();
    IPlayoutControlPtr ctl = Playout();
    // An edit is a delete followed by an insert at the same position. The delete comes first and
    // must succeed, otherwise the new line would be added beside the old entry.
    if (!ctl || !ctl->DeleteEntry(pos, TargetOf(Local))) {
        WriteLog(false, Module,
                 QStringLiteral("BOSS_EditCommand ") + (Local ? QStringLiteral("(local)") : QStringLiteral("(remote)")),
                 QStringLiteral("Delete failed"), QStringLiteral("IDX: ") + pos);
        StatusAdd(Tr(QStringLiteral("Trk-Cmd-Edit-Err")), true);
        return;
    }
    // pos was read from the row before the delete; the same index serves as text for DeleteEntry
    // and as a number here.
    ctl->AddEntry(pos.toInt(), line, title, TargetOf(Local));
    OnAir_RefreshList(OnAirList, Local);
    WriteLog(true, Module, QStringLiteral("BOSS_EditCommand"), QStringLiteral("OK"),
             old + QStringLiteral(" \u2192 ") + line);
}
