// The main window's side of the file panels: it creates the concern object,
// answers what it asks of the window, shows transfer progress, and switches
// the left pages.
#include "mainwindow/shell/mainform.h"
#include "mainwindow/playlists/playlisteditor.h"

#include "core/entrykinds.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "files/fileserver.h"
#include "files/rootmapping.h"
#include "filepanels.h"
#include "filetabactions.h"
#include "mainwindow/shell/mainstate.h"
#include "widgets/panel.h"
#include "widgets/statusbar.h"

#include <QApplication>
#include <QMenu>
#include <QProgressBar>
#include <QTreeWidget>

namespace {
// Forwards each question of the panels to the window and stores nothing but the reference, so an
// answer reflects the window at the moment of the call. The window owns this object and so
// outlives it.
class TMainFilePanelsHost : public IFilePanelsHost {
public:
    explicit TMainFilePanelsHost(TMainForm &F) : Form(F) {}
    QWidget *ActiveControl() const override { return QApplication::focusWidget(); }
    void FieldEnter(QWidget *Control) override { Form.FieldEnter(Control); }
    bool FTPDoConnect() override { return Form.FTPDoConnect(); }
    void FTPConnectThen(std::function<void(bool)> Done) override { Form.FTPConnectThen(std::move(Done)); }
    QString PresetCaption() const override { return Form.PnlPreset ? Form.PnlPreset->Caption() : QString(); }
    void ShowLeftPage(QWidget *Page) override {
        // A null page, or the page already on view, changes nothing here. A caller that wants the
        // shown page brought up to date again has to use PageCtrlLeftChange instead.
        if (Page && Form.PageCtrlLeft->currentWidget() != Page)
            Form.PageCtrlLeft->setCurrentWidget(Page); // runs PageCtrlLeftChange
    }
    QWidget *LeftPage() const override { return Form.PageCtrlLeft->currentWidget(); }
    void PageCtrlLeftChange() override { Form.PageCtrlLeftChange(); }
    bool OnAirPageVisible() const override { return Form.TabOnAirPLVisible(); }
    bool IsSendBusy() const override { return Form.IsSendBusy(); }
    void LoadPlaylistFile(const QString &RemotePath, int Index, std::function<void(bool)> Done) override {
        Form.LoadPlaylistFile(RemotePath, Index, std::move(Done));
    }
    QString OpenPlaylistPath() const override { return Form.PlaylistEditor().Target(); }
    int PlayListCount() const override { return Form.PlaylistEditor().RowCount(); }
    int PlayListSelectedRow() const override {
        // A row number is given only for a single selected row. With rows 3 and 5 selected the
        // answer is -1, the same as with none.
        const QList<int> sel = Form.PlaylistEditor().SelectedRows();
        return sel.size() == 1 ? sel.first() : -1;
    }
    QString PlayListRowCaption(int Row) const override { return Form.PlaylistEditor().Row(Row).Caption; }
    QString DriveFileName(const QString &ServerPath) const override {
        return WinExtractFileName(::FtpToDrive(ServerPath));
    }

private:
    TMainForm &Form;
};

// Progress of the main session's transfers in ProgressBar1 and the status panel.
class TWindowTransferView : public ITransferProgressView {
public:
    explicit TWindowTransferView(TMainForm &F) : Form(F) {}
    void ShowBar(bool Visible, bool Marquee) override {
        QProgressBar *b = Form.ProgressBar1;
        // A range of 0 to 0 puts a QProgressBar into its busy state without a known end. Otherwise
        // positions count in thousandths, so 250 is a quarter of the way.
        if (Marquee)
            b->setRange(0, 0);
        else
            b->setRange(0, 1000);
        b->setVisible(Visible);
        // repaint draws at once, where update would wait for the event loop, which may not run
        // again while a transfer holds the caller.
        if (Visible)
            b->repaint();
    }
    void SetPosition(int Position) override {
        Form.ProgressBar1->setValue(Position);
        Form.ProgressBar1->repaint();
    }
    void SetPanelText(const QString &Text) override { Form.StatusBar1->SetPanelText(0, Text); }
    // Handlers of the window can run inside this call, while the transfer that asked for it is
    // still on the stack.
    void ProcessEvents() override { QCoreApplication::processEvents(); }
    // The leading :: reaches the global flag; without it the name would mean this method itself.
    bool SearchRunning() const override { return ::SearchRunning; }
    void AnnounceFocus() override { Form.FieldEnter(QApplication::focusWidget()); }

private:
    TMainForm &Form;
};
} // namespace

// The order of the steps matters: the panels take the host by reference, and the file actions take
// the host and the panels. The widget pointers and FEditor are read right here, so they must exist
// before this runs. InstallSourceLists uses FilePanels() and therefore has to come later.
void TMainForm::InstallFilePanels() {
    TFilePanelWidgets w;
    w.TabFTP = TabFTP;
    w.TabPlay = TabPlay;
    w.PageCtrlSrc = PageCtrlSrc;
    // Panels, Lists and Tabs share one order, so that an index means the same kind in all three:
    // PnlVT, ListVT and TabVT all stand at 2. A new kind goes to the same place in each.
    w.Panels = {PnlFTP, PnlSong, PnlVT, PnlJingle, PnlDrop, PnlOpener, PnlPromo, PnlCont};
    w.Lists = {ListFTP, ListSong, ListVT, ListJingle, ListDrop, ListOpener, ListPromo, ListCont};
    w.Tabs = {TabFTP, TabSong, TabVT, TabJingle, TabDrop, TabOpener, TabPromo, TabCont};
    w.SearchBar = PnlSearch;
    w.PopFTP = PopFTP;
    w.PopTracks = PopTracks;
    w.TagsPanel = PnlTags;
    // PopTracks serves the source lists and ListBoss alike, so its handlers must find out which
    // list the menu was opened for.
    w.ListMenus = {{FEditor->View(), PopPlay},     {ListFTP, PopFTP},     {OnAirList, PopOnAir},   {ListSong, PopTracks},
                   {ListVT, PopTracks},     {ListJingle, PopTracks}, {ListDrop, PopTracks}, {ListOpener, PopTracks},
                   {ListPromo, PopTracks},  {ListCont, PopTracks},  {ListBoss, PopTracks}};
    FFilePanelsHost = std::make_unique<TMainFilePanelsHost>(*this);
    FFilePanels = std::make_unique<TFilePanels>(*FFilePanelsHost, w);
    FFilePanels->RegisterHandlers(FHandlerTable);
    // The file operations of the file tab live beside the panels (owned by them).
    auto *ops = new TFileTabActions(*FFilePanelsHost, *FFilePanels, FFilePanels.get());
    ops->RegisterHandlers(FHandlerTable);
    FTransferView = std::make_unique<TWindowTransferView>(*this);
    // The file server gets a bare pointer while the window keeps ownership, so the view has to
    // stay alive as long as the server may report progress to it.
    MainFileServer().SetProgressView(FTransferView.get());
}

// Needs InstallFilePanels to have run, as there is no check here. PanelDir below may be asked
// earlier and then answers with an empty string.
TFilePanels &TMainForm::FilePanels() { return *FFilePanels; }

QString TMainForm::PanelDir(TPanelKind Panel) const { return FFilePanels ? FFilePanels->Dir(Panel) : QString(); }

void TMainForm::SetPanelDir(const QString &PanelName, const QString &Dir) { FFilePanels->SetPanelDir(PanelName, Dir); }

void TMainForm::ShowFtpFolder(const QString &ServerDir, std::function<void(bool)> Done) {
    FFilePanels->ShowFtpFolder(ServerDir, std::move(Done));
}

// Brings the title, the page's content and the acceptance of drops in line with the page now on
// view. It may run again for the same page, which then refreshes it.
void TMainForm::PageCtrlLeftChange() {
    const QString preset = PnlPreset && !PnlPreset->Caption().isEmpty()
                               ? TransLang(QStringLiteral("App-Title-Preset"), {PnlPreset->Caption()})
                               : QString();
    QWidget *page = PageCtrlLeft->currentWidget();
    // Without an upload folder the acceptance of drops is left as it is in every branch.
    const bool upload = !UsrUploadDir.isEmpty();
    if (page == TabFTP) {
        setWindowTitle(BuildWindowTitle(preset));
        // The listing connects first where the session does not stand (aside).
        // A local folder that is not there is not listed. A list the focus
        // reached while it was read is said again with its rows.
        // A local folder is looked at on a worker first: a hung network
        // mount holds that look, never the window.
        const auto list = [this] {
            // The folder is asked for when the listing starts, not when the lambda is made, so a
            // change of folder during the wait for the connection is followed.
            FFilePanels->FTPLoadDir(FFilePanels->Dir(TPanelKind::FTP), ListFTP, [this](bool) {
                if (ListFTP->hasFocus() && ListFTP->selectedItems().isEmpty())
                    FieldEnter(ListFTP);
            });
        };
        if (MainFileServer().Settings().Mode != fmLocal)
            list();
        else
            FTPConnectThen([this, list](bool Present) {
                // The answer may come after the user has moved to another page; the second look at
                // the current page keeps a listing from starting behind it.
                if (Present && PageCtrlLeft->currentWidget() == TabFTP)
                    list();
            });
        if (upload)
            setAcceptDrops(true);
    } else if (page == TabOnAirPL && !BOSS_Site.isEmpty() && !BOSS_Pass.isEmpty()) {
        setWindowTitle(BuildWindowTitle(Tr(QStringLiteral("App-Title-OnAir"))));
        OnAir_RefreshList(OnAirList, OnAirLocal);
        if (upload)
            setAcceptDrops(true);
    } else if (page == TabPlay) {
        // With preset text P and the file show.m3u the suffix becomes "P - show.m3u"; with the
        // file alone it is "- show.m3u", and with the preset alone just "P".
        const QString file = WinExtractFileName(::FtpToDrive(PnlPlay->Caption()));
        QString suffix;
        // No playlist loaded: no dash with nothing after it.
        if (file.isEmpty())
            suffix = preset;
        else if (!preset.isEmpty())
            suffix = preset + QStringLiteral(" - ") + file;
        else
            suffix = QStringLiteral("- ") + file;
        setWindowTitle(BuildWindowTitle(suffix));
        if (upload)
            setAcceptDrops(true);
    } else {
        // The on-air page lands here too while BOSS_Site or BOSS_Pass is empty: it is not
        // refreshed, and it takes no drops if an upload folder is set.
        setWindowTitle(BuildWindowTitle(preset));
        if (upload)
            setAcceptDrops(false);
    }
    // Reached for every page. The file list may still be loading at this point, which is why its
    // completion above calls FieldEnter once more.
    FieldEnter(PageCtrlLeft);
}
