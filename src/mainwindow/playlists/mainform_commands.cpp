// Command entries: the fixed commands of the command list and the command
// wizard's lines as rows of the editor and entries of the live list, and a
// fixed command run at once. The dialogs get the window's session, folders
// and look through the seams registered here. Inserts into the live list run
// in the background (TPlaylistEntries::SendChange); the window never waits.
#include "mainwindow/shell/mainform.h"
#include "mainwindow/playlists/playlisteditor.h"

#include "backend/backendintf.h"
#include "backend/radiobossbackend.h"
#include "mainwindow/shell/bilder.h"
#include "commands/commandbuild.h"
#include "commands/entrylines.h"
#include "commands/ui/editcommandline.h"
#include "core/entrykinds.h"
#include "core/log.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "files/fileserver.h"
#include "files/listrows.h"
#include "widgets/dialoglook.h"
#include "files/ui/pickremote.h"
#include "mainwindow/filetab/filepanels.h"
#include "widgets/layouthelpers.h"
#include "mainwindow/shell/mainstate.h"
#include "mainwindow/onair/rules/onairlogic.h"
#include "editorrowref.h"
#include "mainform_commands.h"
#include "onairchoice.h"
#include "playlistentries.h"
#include "playlistfiles.h"

#include <QHash>
#include <QLabel>
#include <QTreeWidget>
#include <optional>

namespace {
const QString Module = QStringLiteral("BOSSAdapter");
constexpr int ColFolder = 1, ColExtInf = 2, ColIndex = 4;

// The picker and the wizard borrow the window's session, folders and look.
void EnsureDialogSeams() {
    static bool done = false;
    if (done)
        return;
    done = true;
    TDialogLook look;
    look.Icon = BilderIcon;
    look.FitButton = FitButtonWidth;
    look.IntKeyFilter = NumericKeyFilter;
    SetDialogLook(look);
    SetPickContextSource([] {
        TPickContext c;
        c.Server = &MainFileServer();
        c.FTPRoot = FTPRoot;
        c.FTPInitial = FTPInitial;
        c.CurFTPDir = MainForm ? MainForm->PanelDir(TPanelKind::FTP) : QString();
        c.Lister = MainForm ? &MainForm->FilePanels().Lister() : nullptr;
        return c;
    });
}

QString RowLine(const QTreeWidgetItem *It) {
    return It->columnCount() > 1 ? CommandLineOf(It->text(0), It->text(ColFolder)) : CommandLineOf(It->text(0), {});
}

void SetRowFromLine(QTreeWidgetItem *It, const QString &Line) {
    const TEntryRow r = EntryRowFromLine(Line);
    It->setText(0, r.Caption);
    It->setText(ColFolder, r.Folder);
    if (r.IsCommand)
        It->setText(ColExtInf, r.ExtInf);
    SetRowImage(It, r.ImageIndex);
}

// The wizard on Line; the accepted line trimmed and in its stored form.
bool WizardLine(QString &Line) {
    EnsureDialogSeams();
    QString l = Line;
    if (!EditCommandLine(l))
        return false;
    l = NormalizeCommandLine(l.trimmed()).trimmed();
    if (l.isEmpty())
        return false;
    Line = l;
    return true;
}

// A new editor row at Position; appended beyond the last row.
} // namespace

TCommandEnv CommandEnvOf(const TMainForm &F) {
    TCommandEnv e;
    e.RelayRoot = RelayRoot;
    e.TriggerRoot = TriggerRoot;
    e.CurFTPDir = F.PanelDir(TPanelKind::FTP);
    const QList<QTreeWidgetItem *> sel = F.ListFTP->selectedItems();
    if (sel.size() == 1 && RowImage(sel.first()) == ImgFolderOpen)
        e.FolderRow = sel.first()->text(0);
    e.FtpToDrive = [](const QString &Path) { return PlaylistFiles().FtpToDrive(Path); };
    return e;
}

bool IsEditableEntry(const QTreeWidgetItem *Item) { return Item && EntryKind(RowLine(Item)) != ekSong; }

bool IsEditableLiveEntry(const QTreeWidgetItem *Item) {
    return IsEditableEntry(Item) && RowImage(Item) != ImgPlaying;
}

QTreeWidgetItem *TMainForm::List_AddCommand(int Index, const QString &Command) {
    const QString routine = QStringLiteral("List_AddCommand");
    try {
        const TCommandEnv env = CommandEnvOf(*this);
        if (Command == QLatin1String("dummytrack") && !env.CurFTPDir.isEmpty()) {
            const TDummyTrack d = BuildDummyTrack(env);
            if (!d.OK)
                return nullptr;
            auto *it = new QTreeWidgetItem({d.Caption, d.Folder, d.ExtInf});
            SetRowImage(it, ImgJingle);
            FEditor->InsertItem(Index, it);
            return it;
        }
        const TCommandBuild b = BuildCommandEntry(Command, QString(), env);
        if (!b.OK)
            return nullptr;
        const TEntryRow r = CommandEntryRow(b);
        auto *it = new QTreeWidgetItem({r.Caption, QString(), r.ExtInf});
        SetRowImage(it, r.ImageIndex);
        FEditor->InsertItem(Index, it);
        WriteLog(true, Module, routine, QStringLiteral("OK"), QStringLiteral("Caption: ") + Command);
        return it;
    } catch (const std::exception &E) {
        WriteLog(false, Module, routine, QString::fromUtf8(E.what()), QStringLiteral("Caption: ") + Command);
        return nullptr;
    }
}

bool TMainForm::BOSS_InsCommand(const TLiveTarget &Target, const QString &Command, bool Local,
                                std::function<void(bool)> Done) {
    std::optional<TLiveRequest> r = BuildLiveCommand(Target, Command, LblTopCurr->text(), CommandEnvOf(*this));
    if (!r)
        return false;
    r->Caption = CommandTitle(r->File());
    Entries()->SendChange(LiveInsertChange({*r}, Target, Local),
                          [Done](const TLiveAnswer &Answer) {
                              if (Done)
                                  Done(Answer.Results.value(0));
                          });
    return true;
}

bool TMainForm::SendCommandEntry(const QString &Command, bool Local, std::function<void(TLiveOutcome)> Done) {
    static const QHash<QString, TNowCommand::TKind> plain = {{QStringLiteral("stop"), TNowCommand::Stop},
                                                              {QStringLiteral("relaystop"), TNowCommand::RelayStop},
                                                              {QStringLiteral("connect"), TNowCommand::Connect},
                                                              {QStringLiteral("disconnect"), TNowCommand::Disconnect}};
    if (!GetBackend())
        return false;
    // What to send is made here (it may ask); the request runs on the pool.
    // A command that changes the on-air list is an on-air change: it waits
    // for the changes before it and the list is read again after it.
    QString listLine, randomFolder;
    std::optional<TNowCommand> send;
    if (plain.contains(Command)) {
        send = TNowCommand::Of(plain.value(Command));
    } else if (Command == QLatin1String("clearplaylist up")) {
        listLine = Command;
    } else if (Command == QLatin1String("relaystart") || Command == QLatin1String("getrandomplaylist")) {
        const TCommandBuild b = BuildCommandEntry(Command, QString(), CommandEnvOf(*this));
        if (!b.OK)
            return false;
        if (Command == QLatin1String("getrandomplaylist")) {
            listLine = Command;
            randomFolder = b.RawParam;
        } else
            send = TNowCommand::StartRelay(b.RawParam);
    } else if (Command == QLatin1String("setcasttitle")) {
        const TCommandBuild b = BuildCommandEntry(Command, LblTopCurr->text(), CommandEnvOf(*this));
        if (!b.OK)
            return false;
        send = TNowCommand::SetCastTitle(URLEncodeUTF8(b.RawParam));
    } else {
        return false; // "setsendung", "dummytrack" and the rest are no commands to run now
    }
    if (!listLine.isEmpty()) {
        TLiveRequest r = listLine == QLatin1String("clearplaylist up") ? TLiveRequest::ClearList(TLiveRequest::ClearUp)
                                                                       : TLiveRequest::RandomPlaylist(randomFolder);
        r.Caption = Command;
        TLiveChange c;
        c.Kind = TLiveChange::Send;
        c.Local = Local;
        c.OwnWords = true; // the source list says it as every command run now
        c.Requests = {r};
        Entries()->SendChange(c, [Done](const TLiveAnswer &Answer) {
            if (Done)
                Done(Answer.Outcomes.value(0, TLiveOutcome::NotSent));
        });
        return true;
    }
    Entries()->SendNow(Command, *send, Local, std::move(Done));
    return true;
}

bool TMainForm::List_EditCommand(const TEditorRowRef &Row) {
    if (!Row.Held() || !IsEditableEntry(Row.Item()))
        return false;
    const QString old = Row.Item()->text(0);
    StatusAdd(Tr(QStringLiteral("Trk-Cmd-Edit-Msg")), true);
    QString line = RowLine(Row.Item());
    if (!WizardLine(line) || line == old)
        return false;
    // The row is found again where it stands now; gone meanwhile, nothing changes.
    QTreeWidgetItem *Item = Row.Item();
    if (!Item) {
        StatusAdd(TransLang(QStringLiteral("PL-Row-Gone-Msg"), {Row.Caption()}), true);
        return false;
    }
    SetRowFromLine(Item, line);
    WriteLog(true, Module, QStringLiteral("List_EditCommand"), QStringLiteral("OK"),
             old + QStringLiteral(" \u2192 ") + Item->text(0));
    return true;
}

QTreeWidgetItem *TMainForm::List_InsCommand(const TEditorRowRef &After) {
    StatusAdd(Tr(QStringLiteral("Trk-Cmd-Ins-Msg")), true);
    QString line;
    if (!WizardLine(line))
        return nullptr;
    // After the row as it stands now; gone meanwhile, nothing is put in.
    const bool atRow = After.Taken();
    if (atRow && !After.Held()) {
        StatusAdd(TransLang(QStringLiteral("PL-Row-Gone-Msg"), {After.Caption()}), true);
        return nullptr;
    }
    auto *it = new QTreeWidgetItem({QString(), QString(), QStringLiteral("#EXTINF:0,") + CommandTitle(line)});
    SetRowFromLine(it, line);
    FEditor->InsertItem(atRow ? After.Row() + 1 : FEditor->RowCount(), it);
    WriteLog(true, Module, QStringLiteral("List_InsCommand"), QStringLiteral("OK"), line);
    return it;
}

bool TMainForm::BOSS_InsWizardCommand(bool Local, const TOnAirChoice &At) {
    // The entry was taken at the key press: the list may be read again while the wizard is open.
    const TLiveTarget place = At.IsEmpty() ? TLiveTarget::End() : TLiveTarget::BeforeEntry(At.Entry());
    StatusAdd(Tr(QStringLiteral("Trk-Cmd-Ins-Msg")), true);
    QString line;
    if (!WizardLine(line))
        return false;
    // The list is read again once the playout system has answered, and the
    // outcome is said.
    TLiveRequest r = TLiveRequest::InsertAt(place, line, CommandTitle(line));
    Entries()->SendInserts({r}, {r.Title()}, place, Local);
    return true;
}

void TMainForm::BOSS_EditCommand(bool Local) {
    const TOnAirChoice chosen = TOnAirChoice::Selected(*OnAirList);
    const QList<QTreeWidgetItem *> sel = OnAirList->selectedItems();
    QTreeWidgetItem *Item = sel.size() == 1 ? sel.first() : nullptr;
    if (chosen.Size() != 1 || !IsEditableLiveEntry(Item))
        return;
    // Everything of the row is read before the wizard opens: the list is read
    // again meanwhile and the row may then be freed or show another entry.
    // The entry is found again by position and file before it is replaced.
    const QString old = Item->text(0);
    const QString oldTitle = Item->text(ColExtInf);
    const QString pos = Item->text(ColIndex).trimmed();
    const TLiveEntry entry = chosen.Entry();
    QString line = RowLine(Item);
    // Put back as the playout lists it, should the new line be refused.
    const QString oldLine = entry.File();
    Item = nullptr;
    StatusAdd(Tr(QStringLiteral("Trk-Cmd-Edit-Msg")), true);
    if (!WizardLine(line) || line == old)
        return;
    const QString title = EntryKind(line) == ekCommand ? CommandTitle(line) : oldTitle;
    // One change: the old entry out and the new line in its place; when the
    // playout refuses the new line the old one is put back. Both outcomes
    // are said, and the list is read again.
    const TLiveChange change =
        LiveEditChange(entry, line, title, EntryRowFromLine(line).Caption, oldLine, oldTitle, Local);
    Entries()->SendChange(change, [Local, old, line, pos](const TLiveAnswer &Answer) {
        const bool done = Answer.Outcomes.value(1) == TLiveOutcome::Applied;
        WriteLog(done, Module,
                 QStringLiteral("BOSS_EditCommand ") + (Local ? QStringLiteral("(local)") : QStringLiteral("(remote)")),
                 done ? QStringLiteral("OK") : QStringLiteral("not changed"),
                 QStringLiteral("IDX: ") + pos + QStringLiteral(" | ") + old + QStringLiteral(" \u2192 ") + line);
    });
}
