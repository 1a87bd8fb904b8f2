#include "reqmsgconcern.h"

#include "backend/bossinstances.h"
#include "core/entrykinds.h"
#include "core/settings/standortini.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "files/ui/pickremote.h"
#include "library/msgwatch/msgwatchhost.h"
#include "library/reqmsg/ui/msgform.h"
#include "mainwindow/playlists/onairchoice.h"
#include "library/reqmsg/ui/songreqform.h"
#include "mainwindow/playlists/playlistentries.h"
#include "mainwindow/shell/bilder.h"
#include "mainwindow/shell/mainform.h"
#include "mainwindow/playlists/playlisteditor.h"
#include "mainwindow/shell/mainstate.h"
#include "platform/inifile.h"
#include "widgets/programend.h"

#include <QTreeWidget>
#include <utility>

namespace {
// The playlist lists' columns: caption, folder, "#EXTINF" line, start; the
// on-air list adds the playout position.
constexpr int ColIndex = 4;

QList<QTreeWidgetItem *> Selected(const QTreeWidget *List) {
    QList<QTreeWidgetItem *> r;
    for (int i = 0; i < List->topLevelItemCount(); ++i)
        if (List->topLevelItem(i)->isSelected())
            r.append(List->topLevelItem(i));
    return r;
}
} // namespace

TReqMsgConcern::TReqMsgConcern(TMainForm *Form) : QObject(Form), FForm(Form) {
    setObjectName(QStringLiteral("ReqMsgConcern"));
    PreListen = [Form](const QString &ServerPath) { return Form->PlayTrk(ServerPath, false); };
}

TReqMsgConcern::~TReqMsgConcern() {
    if (MsgWatch().Host() == FWatchHost.get())
        MsgWatch().SetHost(nullptr);
}

void TReqMsgConcern::Install() {
    TMainForm *f = FForm;
    FWatchHost = std::make_unique<TMsgWatchFileHost>([f] { return f->ServersIni; }, [] { return SaveBusy.load(); });
    MsgWatch().SetHost(FWatchHost.get());
    f->SetHandler(QStringLiteral("ShowSongReqForm"), [this] { ShowSongReqForm(); });
    f->SetHandler(QStringLiteral("ShowMsgForm"), [this] { ShowMsgForm(); });
}

void TReqMsgConcern::ShowSongReqForm() {
    // The requests live in the playout the on-air page shows.
    if (FForm->TabOnAirPLVisible()) {
        ::ShowSongReqForm(*this, FForm);
        // Closed by an end that is then refused: it comes back.
        ReopenIfProgramEndRefused(FForm, [this] { ShowSongReqForm(); });
    } else
        StatusAdd(Tr(QStringLiteral("Req-NoOnAir-Msg")), true);
}

void TReqMsgConcern::ShowMsgForm() {
    if (MsgWatchEnabled()) {
        ::ShowMsgForm(*this, MsgWatch(), FForm);
        ReopenIfProgramEndRefused(FForm, [this] { ShowMsgForm(); });
    } else
        StatusAdd(Tr(QStringLiteral("Msg-NoFolder-Msg")), true);
}

TInsertTarget TReqMsgConcern::InsertTarget() {
    TMainForm *f = FForm;
    TInsertTarget t;
    t.Local = OnAirLocal;
    TPlaylistEditor &e = f->PlaylistEditor();
    t.EditorRows = e.RowCount();
    const QList<int> editor = e.SelectedRows();
    if (editor.size() == 1)
        t.EditorIndex = editor.first();
    const QWidget *page = f->PageCtrlLeft->currentWidget();
    if (page == f->TabPlay) {
        t.Page = TInsertPage::Editor;
        t.Selected = int(editor.size());
        if (editor.size() == 1)
            t.RowCaption = e.Row(editor.first()).Caption;
    } else if (page == f->TabOnAirPL) {
        t.Page = TInsertPage::Live;
        const QList<QTreeWidgetItem *> live = Selected(f->OnAirList);
        t.Selected = int(live.size());
        if (live.size() == 1) {
            t.LivePosText = live.first()->text(ColIndex);
            t.RowCaption = live.first()->text(0);
            // Found again where it stands when the insert goes, as the window's own inserts are.
            t.LiveRow = TOnAirChoice::Selected(*f->OnAirList).Entry();
        }
    }
    return t;
}

void TReqMsgConcern::InsertEditorRow(int Index, const TEditorRow &Row) {
    if (!Row.ServerPath.isEmpty()) {
        // Read in the background, as the editor's own inserts are.
        FForm->Entries()->InsertInfoRow(Index, Row.Caption, Row.Folder, Row.ExtInf, Row.ServerPath, Row.Image);
        return;
    }
    TPlaylistRow r;
    r.Caption = Row.Caption;
    r.Folder = Row.Folder;
    r.ExtInf = Row.ExtInf;
    r.Image = Row.Image;
    FForm->PlaylistEditor().InsertRows(Index, {r});
}

void TReqMsgConcern::EditorChanged() {
    FForm->Entries()->StartRowInfo();
    FForm->CalcPlaylistTimes();
    FForm->PlayListHint();
}

void TReqMsgConcern::SendChange(const TLiveChange &Change, TLiveDone Done) {
    FForm->Entries()->SendChange(Change, std::move(Done));
}

bool TReqMsgConcern::PlayTrk(const QString &ServerPath) { return PreListen && PreListen(ServerPath); }

bool TReqMsgConcern::PickAudioFile(QString &DrivePath) { return PickRemote(DrivePath, pmFile, true, AudioExts); }

int TReqMsgConcern::ReqMsgMode() {
    return FForm->IniDatei ? FForm->IniDatei->ReadInteger(QStringLiteral("Init"), QStringLiteral("ReqMsgMode"), 0)
                           : 0;
}

void TReqMsgConcern::SetReqMsgMode(int Mode) {
    if (!FForm->IniDatei)
        return;
    FForm->IniDatei->WriteInteger(QStringLiteral("Init"), QStringLiteral("ReqMsgMode"), Mode);
    FForm->IniDatei->UpdateFile();
}

void TReqMsgConcern::OpenMsgFormSoon() {
    // One click reaches the status bar twice (the panel's press and the bar's
    // own), and a second click may come while the dialog is still waiting to
    // open: the dialog opens once. It opens after the press that asked for
    // it is over, never in the middle of the window's mouse handling.
    if (FMsgFormAsked)
        return;
    FMsgFormAsked = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            FForm->RunHandler(QStringLiteral("ShowMsgForm"));
            FMsgFormAsked = false;
        },
        Qt::QueuedConnection);
}

// The status bar's message panel opens the dialog through the same handler as Ctrl+N.
void TMainForm::ShowMsgForm() {
    if (auto *c = findChild<TReqMsgConcern *>(QString(), Qt::FindDirectChildrenOnly))
        c->OpenMsgFormSoon();
}
