// The main window's side of the presets: the preset tree's host, and the
// window's routines of the presets, which forward to the tree's object.
#include "mainwindow/shell/mainform.h"
#include "mainwindow/shell/mainhandlerhost.h"

#include "core/settings/standortini.h"
#include "mainwindow/filetab/filepanels.h"
#include "mainwindow/shell/mainstate.h"
#include "platform/inifile.h"
#include "mainwindow/playlists/playlisteditor.h"
#include "presettree.h"
#include "widgets/panel.h"

#include <QTabWidget>
#include <QTreeWidget>

namespace {
// Adapter between the preset tree and the main window: it passes the tree's calls on to Form and
// to a few globals and adds no data of its own, so the tree needs to know nothing of TMainForm.
class TMainPresetTreeHost : public TMainHandlerHost<IPresetTreeHost> {
public:
    using TMainHandlerHost::TMainHandlerHost;
    QWidget &Window() override { return Form; }
    QAction *Action(const QString &Name) const override { return Form.Action(Name); }

    TIniFile *PresetsFile() const override { return Form.PreDatei; }
    // Takes ownership through the window's raw pointer. The old file object is deleted first, so a
    // pointer got earlier from PresetsFile() is dead after this call. Null just closes the file,
    // and the tree's Ini() then falls back to the main INI file.
    void SetPresetsFile(std::unique_ptr<TIniFile> File) override {
        delete Form.PreDatei;
        Form.PreDatei = File.release();
    }
    TIniFile *MainIni() const override { return Form.IniDatei; }
    QStringList &PresetsInUse() override {
        // Made at start; a fill before that makes it as well.
        if (!Form.PresInUse)
            Form.PresInUse = new QStringList();
        return *Form.PresInUse;
    }
    // The leading :: names the global variable; without it the name would mean this member
    // function.
    bool PresetModified() const override { return ::PresetModified; }
    void SetPresetModified(bool Modified) override { ::PresetModified = Modified; }
    // The default name serves both when there is no servers file and when the section has no such
    // key.
    QString PresetFileName(const QString &Section) const override {
        const QString def = QStringLiteral("Presets.ini");
        return Form.ServersIni ? Form.ServersIni->ReadString(Section, QStringLiteral("Preset-File"), def) : def;
    }
    // Must read the same section and key that StoreLastPreset writes. An empty text means no
    // preset is remembered.
    QString LastPreset() const override {
        return Form.ServersIni ? Form.ServersIni->ReadString(Form.ProfileSection(), QStringLiteral("Preset"), QString())
                               : QString();
    }
    void StoreLastPreset(const QString &Name) override {
        if (!Form.ServersIni)
            return;
        Form.ServersIni->WriteString(Form.ProfileSection(), QStringLiteral("Preset"), Name);
        Form.ServersIni->UpdateFile();
    }

    bool FTPIsConnected() override { return Form.FTPIsConnected(); }
    // PreLoad asks this before it starts a connect: on false it tries none and goes on
    // unconnected. Outside local mode host, user and password must all be set.
    bool FTPLoginSet() const override {
        const TServerProfile &p = Form.Profile;
        // Local mode has no login: its folder is looked at as its connect.
        if (FTPMode == fmLocal)
            return !FTPHost.isEmpty();
        return !p.FTPHost.isEmpty() && !p.FTPUser.isEmpty() && !p.FTPPass.isEmpty();
    }
    bool FTPDoConnect() override { return Form.FTPDoConnect(); }
    void FTPConnectThen(std::function<void(bool)> Done) override { Form.FTPConnectThen(std::move(Done)); }

    void SetPanelDir(const QString &PanelName, const QString &Dir) override { Form.SetPanelDir(PanelName, Dir); }
    QString PanelDir(TPanelKind Kind) const override { return Form.PanelDir(Kind); }
    // Does nothing when the page shown is no source page or its panel has no folder yet.
    void ListShownSource() override {
        TFilePanels &panels = Form.FilePanels();
        const TPanelKind shown = panels.ShownSourceKind();
        if (shown != TPanelKind::Other && !panels.Dir(shown).isEmpty())
            panels.FTPLoadDir(panels.Dir(shown), panels.List(shown));
    }

    QString EditorCaption() const override { return Form.PlaylistEditor().Target(); }
    bool EditorModified() const override { return Form.PlaylistEditor().Document().HoldsWork(); }
    bool SaveBusy() const override { return ::SaveBusy; }
    bool FTPSaveList() override { return Form.PlaylistEditor().Save(); }
    // PreLoad has already asked about unsaved rows before it calls this.
    void OpenInEditor(const QString &RemotePath) override { Form.PlaylistEditor().Open(RemotePath, {}, true); }
    void CloseEditorPlaylist() override { Form.PlaylistEditor().Empty(); }
    void EditorAsking() override { Form.PlaylistEditor().Asking(); }

    // Null without a page control; UpdateWindowCaption checks for that before it compares pages.
    QWidget *LeftPage() const override { return Form.PageCtrlLeft ? Form.PageCtrlLeft->currentWidget() : nullptr; }
    QWidget *OnAirPage() const override { return Form.TabOnAirPL; }
    QWidget *EditorPage() const override { return Form.TabPlay; }
    bool MainInstance() const override { return Form.Profile.MainInstance(); }
    void SetWindowCaption(const QString &Suffix) override { Form.setWindowTitle(Form.BuildWindowTitle(Suffix)); }

    QWidget *FocusWidget() const override { return Form.focusWidget(); }
    void FieldEnter(QWidget *Control) override { Form.FieldEnter(Control); }
    void zzz(int Duration) override { Form.zzz(Duration); }
};
} // namespace

// The host is made before the tree, which keeps a reference to it and calls its Window() in the
// constructor. The tree becomes a QObject child of that window and is deleted with it.
void TMainForm::InstallPresetTree() {
    if (!FPresetTreeHost)
        FPresetTreeHost = std::make_unique<TMainPresetTreeHost>(*this);
    FPresets = new TPresetTree(*FPresetTreeHost, TPresetTreeWidgets{PreTree, PopPreTree, PnlPreset});
    FPresets->Install();
}

// This and the forwarding routines below use FPresets unchecked, so InstallPresetTree must have
// run before them.
void TMainForm::OpenPresetsFile(const QString &Section) { FPresets->OpenFile(Section); }
void TMainForm::PreFileNeu(const QString &FileName) { FPresets->PreFileNeu(FileName); }
void TMainForm::PreTreeGetEntries() { FPresets->PreTreeGetEntries(); }
void TMainForm::PresetSave() { FPresets->PresetSave(); }
