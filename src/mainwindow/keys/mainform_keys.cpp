// The window's keys and the files dropped onto it or pasted: each is a
// concern object of its own; the window keeps the entry points others call.
#include "mainwindow/shell/mainform.h"
#include "mainwindow/onair/onairrefresh.h"

#include "mainwindow/filetab/filedrop.h"
#include "mainwindow/filetab/filepanels.h"
#include "mainwindow/playlists/playlisteditor.h"
#include "mainwindow/playlists/playlistentries.h"
#include "mainwindow/shell/mainstate.h"
#include "keycontrol.h"
#include "mainwindow/tags/cueeditor.h"
#include "mainwindow/tags/tagspanel.h"
#include "widgets/panel.h"

#include <QMenu>
#include <QPushButton>
#include <QTabWidget>

namespace {
// Lets the file drop object reach the window without knowing its class. Each answer is read from
// the form at the moment it is asked, and the object holds nothing but the reference.
class TMainFileDropHost : public IFileDropHost {
public:
    explicit TMainFileDropHost(TMainForm &F) : Form(F) {}
    QWidget &Window() override { return Form; }
    QWidget *LeftPage() const override { return Form.PageCtrlLeft->currentWidget(); }
    QWidget *FileTabPage() const override { return Form.TabFTP; }
    QWidget *OnAirPage() const override { return Form.TabOnAirPL; }
    QWidget *EditorPage() const override { return Form.TabPlay; }
    QTreeWidget *OnAirList() const override { return Form.OnAirList; }
    TPlaylistEditor &PlaylistEditor() const override { return Form.PlaylistEditor(); }
    // Both the site and the password must be filled in; either one being empty counts as no login.
    bool PlayoutLoginSet() const override { return !Form.BOSS_Site.isEmpty() && !Form.BOSS_Pass.isEmpty(); }
    QString FileTabDir() const override { return Form.PanelDir(TPanelKind::FTP); }
    void ReloadFileTab(const QString &Dir) override { Form.FilePanels().FTPLoadDir(Dir, Form.ListFTP); }
    // Here the caller chooses the Local flag, while the key host's method of the same name takes
    // it from the global OnAirLocal.
    void RefreshOnAir(bool Local) override { Form.OnAir_RefreshList(Form.OnAirList, Local); }
    void SendPreparedChange(TEndJobCaption Said, std::function<void()> GiveUp,
                            std::function<TLivePrepared()> Prepare) override {
        // The caption and both callbacks are moved on, so the parameters must not be used after
        // this line.
        Form.Entries()->SendPrepared(std::move(Said), std::move(GiveUp), std::move(Prepare));
    }

private:
    TMainForm &Form;
};

// Answers the key control's questions from three places: the form's widgets, its helper objects,
// and global variables. Nothing is cached here, so a state read for one key does not linger for
// the next.
class TMainKeyControlHost : public IKeyControlHost {
public:
    explicit TMainKeyControlHost(TMainForm &F) : Form(F) {}
    QWidget &Window() override { return Form; }
    // Copies the pointers as they stand now. The key control asks only once, so the widgets and
    // the playlist editor must already exist when InstallShortCuts() runs; one created later would
    // not be noticed.
    TKeyWidgets Widgets() override {
        TKeyWidgets w;
        w.PageCtrlLeft = Form.PageCtrlLeft;
        w.PageCtrlSrc = Form.PageCtrlSrc;
        w.TabPlay = Form.TabPlay;
        w.TabFTP = Form.TabFTP;
        w.TabPreset = Form.TabPreset;
        w.TabOnAirPL = Form.TabOnAirPL;
        w.PlayList = Form.PlaylistEditor().View();
        w.ListFTP = Form.ListFTP;
        w.PreTree = Form.PreTree;
        w.OnAirList = Form.OnAirList;
        // The position in this array is the page's number for the keys: Shift+F5 is index 0
        // (TabSong), Shift+F6 index 1 (TabVT), up to Shift+F12 at index 7 (TabBoss). Reordering it
        // sends keys to other pages.
        w.SourceTabs = {Form.TabSong, Form.TabVT,    Form.TabJingle, Form.TabDrop,
                        Form.TabOpener, Form.TabPromo, Form.TabCont,   Form.TabBoss};
        // Must keep the same order as SourceTabs, since one index picks both the page and its
        // list.
        w.SourceLists = {Form.ListSong,   Form.ListVT,    Form.ListJingle, Form.ListDrop,
                         Form.ListOpener, Form.ListPromo, Form.ListCont,   Form.ListBoss};
        w.PnlSearch = Form.PnlSearch;
        w.PnlTags = Form.PnlTags;
        w.BtnSongSearch = Form.BtnSongSearch;
        w.BitBtnPlay = Form.BitBtnPlay;
        w.BitBtnPause = Form.BitBtnPause;
        w.BitBtnStop = Form.BitBtnStop;
        w.BitBtnLive = Form.BitBtnLive;
        w.BitBtnTags = Form.BitBtnTags;
        w.bRecord = Form.bRecord;
        w.PnlTopSpeak = Form.PnlTopSpeak;
        return w;
    }
    void RunHandler(const QString &Name, QObject *Sender, int Key) override { Form.RunHandler(Name, Sender, Key); }
    bool AskHandler(const QString &Name, int Key) override {
        // An unregistered name answers false here and is never run, so a query for it stays
        // silent.
        if (!Form.Handlers().Registered(Name))
            return false;
        // The query runs as an ordinary handler call without a sender, and its answer is read back
        // from the same record's Handled field.
        THandlerCall c{nullptr, Key};
        Form.Handlers().Run(Name, c);
        return c.Handled;
    }
    QString BoundHandler(const QString &Control, const QString &Event) const override {
        // The first binding that fits both control and event wins; a later one for the same pair
        // is not seen.
        for (const THandlerBinding &b : Form.Handlers().Bindings())
            if (b.Control == Control && b.Event == Event)
                return b.Handler;
        return QString();
    }
    QAction *Action(const QString &Name) const override { return Form.Action(Name); }
    bool OnAirTabVisible() const override { return Form.TabOnAirPLVisible(); }
    bool BossTabVisible() const override { return Form.TabBossVisible(); }
    QString PanelDir(TPanelKind Panel) const override { return Form.PanelDir(Panel); }
    QString EditorCaption() const override { return Form.PlaylistEditor().Target(); }
    QString PresetCaption() const override { return Form.PnlPreset->Caption(); }
    // The leading :: is needed: inside this class the plain name means this method, not the global
    // flag. The same holds for StationLive, Recording and PresetModified below.
    bool SearchRunning() const override { return ::SearchRunning; }
    bool StationLive() const override { return !::StationLive.isEmpty(); }
    bool UploadDirSet() const override { return !::UsrUploadDir.isEmpty(); }
    bool PlayerLoaded() const override { return !::PlayTrkLocal.isEmpty(); }
    bool Recording() const override { return ::Recording; }
    bool SpeechExists() const override { return Form.VoiceThread != nullptr; }
    int SelectedCue() const override { return ::CurCue; }
    std::optional<TpCuePoint> CuePoint(int Index) const override {
        // Covers -1 for no selection as well as an index past the end: with three cue points, 0 to
        // 2 give a copy of the point, and 3 gives nullopt.
        if (Index < 0 || Index >= Form.CuePoints.size())
            return std::nullopt;
        return Form.CuePoints.at(Index);
    }
    bool CuesLoading() const override { return Form.TagsPanel().Editor().Loading(); }
    bool CuesOrTagsModified() const override { return Form.TagsPanel().Changed(); }
    bool PlaylistChanged() const override { return Form.PlaylistEditor().Document().Unsaved(); }
    bool PresetModified() const override { return ::PresetModified; }
    bool SongSearchShortCut(int Key, Qt::KeyboardModifiers Mods) override {
        return Form.SongSearchShortCut(Key, Mods);
    }
    // Clears the very flag that SearchRunning() above reads, so the next state taken for a key
    // already shows no search.
    void StopSearch() override { ::SearchRunning = false; }
    void PopupAdminMenu() override {
        // The menu opens at the top left corner of the client area. Without a central widget the
        // window itself supplies that corner; popup() wants screen coordinates, hence the mapping.
        QWidget *client = Form.centralWidget() ? Form.centralWidget() : &Form;
        Form.PopAdmin->popup(client->mapToGlobal(QPoint(0, 0)));
    }
    bool OnAirScreenShortCut(int Key) override { return Form.OnAirScreenShortCut(Key, true, true); }
    bool CueMarkShortCut(int Key) override { return Form.CueMarkShortCut(Key, true, true); }
    bool TagsShortCut(int Key, Qt::KeyboardModifiers Mods) override { return Form.TagsShortCut(Key, Mods); }
    // Takes the way through the form to the file drop object, which InstallShortCuts() creates
    // after the key control.
    bool PasteFiles() override { return Form.FileFromClipbrd(&Form); }
    void ShowHelp(const QString &Chapter) override { Form.ShowHelpWindow(Chapter); }
    QString HelpContextChapter() const override { return Form.HelpContextChapter(); }
    void OpenVersionHistory() override { Form.OpenVersionHistory(); }
    void ReloadPlaylist() override { Form.PlaylistEditor().Reload(); }
    void ReloadPanel(TPanelKind Panel, QTreeWidget *List) override {
        // The folder is looked up at the time of the key press, so the panel reloads where it
        // stands now.
        Form.FilePanels().ReloadSaid(Form.PanelDir(Panel), List);
    }
    void RefreshOnAir() override { Form.OnAirFeed().RequestListSaid(::OnAirLocal); }
    void ReloadPresets() override { Form.PreTreeGetEntries(); }
    void SavePlaylist() override { Form.FTPSaveList(true); }
    void SavePreset() override { Form.PresetSave(); }
    void FieldEnter(QWidget *Control) override { Form.FieldEnter(Control); }

private:
    TMainForm &Form;
};
} // namespace

// Must run before any of the entry points below, because they use FKeys and FDrops without
// checking them. Each host is made before the object that takes it by reference.
void TMainForm::InstallShortCuts() {
    // An existing host is kept on a further call, while the key control and the drop object are
    // created by each call.
    if (!FKeyHost)
        FKeyHost = std::make_unique<TMainKeyControlHost>(*this);
    FKeys = new TKeyControl(*FKeyHost);
    if (!FFileDropHost)
        FFileDropHost = std::make_unique<TMainFileDropHost>(*this);
    FDrops = new TFileDrop(*FFileDropHost);
}

bool TMainForm::FormShortCut(int Key, Qt::KeyboardModifiers Modifiers) { return FKeys->FormShortCut(Key, Modifiers); }

// The sender is ignored. Key is passed on by reference so that the caller sees the 0 that marks a
// handled key.
void TMainForm::FormKeyDown(QObject *, int &Key, Qt::KeyboardModifiers Shift) { FKeys->FormKeyDown(Key, Shift); }

bool TMainForm::WMDropFiles(const QStringList &Files, const QPoint &Pt) { return FDrops->WMDropFiles(Files, Pt); }

bool TMainForm::FileFromClipbrd(QObject *) { return FDrops->FileFromClipbrd(); }

// Unlike its neighbours this one checks its object: while there is no tags panel the key counts as
// not taken.
bool TMainForm::TagsShortCut(int Key, Qt::KeyboardModifiers Modifiers) {
    return FTagsPanel && FTagsPanel->ShortCut(Key, Modifiers);
}
