// The main window's side of the source lists' track menu, and the header's
// two switches: "Intern" (which playout instance the on-air list shows) and
// the speech switch.
#include "mainwindow/shell/mainform.h"
#include "mainwindow/playlists/playlisteditor.h"
#include "mainwindow/onair/onairrefresh.h"

#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "filepanels.h"
#include "files/listrows.h"
#include "files/ui/editfrm.h"
#include "files/ui/textcopykind.h"
#include "mainwindow/shell/mainstate.h"
#include "widgets/accessibletexts.h"
#include "widgets/panel.h"
#include "sourcelists.h"

#include <QCheckBox>
#include <QTabWidget>
#include <QTreeWidget>

namespace {
class TMainSourceListsHost : public QObject, public ISourceListsHost {
public:
    explicit TMainSourceListsHost(TMainForm &F) : QObject(&F), Form(F) {}
    bool FTPDoConnect() override { return Form.FTPDoConnect(); }
    bool LocalInstanceSet() const override {
        return !Form.BOSS_L_Site.trimmed().isEmpty() && !Form.BOSS_L_Pass.trimmed().isEmpty();
    }
    void ReloadFileTabIfShowing(const QString &ServerDir) override {
        if (!ServerDir.isEmpty() && Form.PanelDir(TPanelKind::FTP) == ServerDir)
            Form.FilePanels().FTPLoadDir(ServerDir, Form.ListFTP);
    }

private:
    TMainForm &Form;
};

// "Intern": the on-air list shows the local instance or the main one. The
// choice lasts until the program ends or the profile changes.
void ChkBossLocalClick(TMainForm &F) {
    const bool state = F.ChkBossLocal->isChecked();
    if (state != OnAirLocal) {
        OnAirLocal = state;
        F.ResetNowPlaying(); // nothing of the other instance stays on view
        ShowOnAirCount(F.OnAirList, F.OnAirFeed().ListRead(state));
    }
    const bool local = OnAirLocal;
    const int tab = F.PageCtrlLeft->indexOf(F.TabOnAirPL);
    if (tab >= 0) {
        F.PageCtrlLeft->setTabText(tab, TrBool(local, QStringLiteral("PCL-OAL-Tab-Capt")));
        F.PageCtrlLeft->setTabToolTip(tab, TrBool(local, QStringLiteral("PCL-OAL-Tab-Hnt")));
        UpdateAccessibleTexts(F.OnAirList); // its name is the tab's caption
    }
    F.TabOnAirPL->setToolTip(TrBool(local, QStringLiteral("PCL-OAL-Tab-Hnt")));
    F.PnlOnAir->setToolTip(TrBool(local, QStringLiteral("PCL-OAL-Pnl-Hnt")));
    StatusAdd(TrBool(local, QStringLiteral("OAL-Local-State-Msg")), true);
    F.ChkBossLocal->setToolTip(TrBool(local, QStringLiteral("PCL-OAL-ChkL-Hnt")));
    F.OnAir_RefreshList(F.OnAirList, local);
}

// Status texts are spoken only while the switch is on: switching on speaks
// after it turned on, switching off before it turns off.
void PnlTopSpeakClick(TMainForm &F) {
    if (!F.SpeechToggleOn()) {
        F.SetSpeechToggleOn(true);
        StatusAdd(TrBool(true, QStringLiteral("Spk-Voi-Act")), true);
    } else {
        StatusAdd(TrBool(false, QStringLiteral("Spk-Voi-Act")), true);
        F.SetSpeechToggleOn(false);
    }
}
} // namespace

void TMainForm::InstallSourceLists() {
    TSourceListWidgets w;
    w.PageCtrlLeft = PageCtrlLeft;
    w.PageCtrlSrc = PageCtrlSrc;
    w.TabPlay = TabPlay;
    w.TabOnAirPL = TabOnAirPL;
    w.TabVT = TabVT;
    w.TabBoss = TabBoss;
    w.EditorChosen = [this] {
        QStringList r;
        for (int i : FEditor->SelectedRows())
            r << FEditor->Row(i).Caption;
        return r;
    };
    w.OnAirList = OnAirList;
    w.ListBoss = ListBoss;
    w.Lists = {ListSong, ListVT, ListJingle, ListDrop, ListOpener, ListPromo, ListCont};
    w.Tabs = {TabSong, TabVT, TabJingle, TabDrop, TabOpener, TabPromo, TabCont};
    w.Panels = {PnlSong, PnlVT, PnlJingle, PnlDrop, PnlOpener, PnlPromo, PnlCont};
    w.PnlPlay = PnlPlay;
    w.PopTracks = PopTracks;
    auto *host = new TMainSourceListsHost(*this);
    auto *lists = new TSourceLists(*host, FilePanels(), w, this);
    lists->RegisterHandlers(FHandlerTable);

    TTrackCalls &calls = FilePanels().TrackCalls();
    calls.PlayTrk = [this](const QString &File, bool IsStream) { return PlayTrk(File, IsStream); };
    calls.EditRemoteFile = [this](const QString &Path, const QString &Name) { EditRemoteFile(Path, Name); };
    // A kept copy of a text opens into the text editor for its file.
    RegisterKeptCopyKind(this, TextCopyKind(this));
    calls.TagsLoad = [this] { TagsLoad(); };
    calls.SendCommandEntry = [this](const QString &Command, bool Local, std::function<void(TLiveOutcome)> Done) {
        return SendCommandEntry(Command, Local, std::move(Done));
    };

    SetHandler(QStringLiteral("ChkBossLocalClick"), [this] { ChkBossLocalClick(*this); });
    SetHandler(QStringLiteral("PnlTopSpeakClick"), [this] { PnlTopSpeakClick(*this); });
}

void TMainForm::EditRemoteFile(const QString &RemotePath, const QString &FileName) {
    ::EditRemoteFile(RemotePath, FileName, nullptr, this);
}
