#pragma once
// The presets of the active profile and the preset tree on the preset tab:
// one object owning the presets file's handling, the tree widget's behaviour
// and the pending mark. The main window creates it at start; its actions and
// the tree's events reach it through the handlers it registers.

#include "mainwindow/presets/rules/pretreemodel.h"
#include "mainwindow/shell/rules/handlerhost.h"

#include <functional>
#include <QObject>
#include <QHash>
#include <QString>
#include <optional>
#include <QStringList>
#include <memory>

class QAction;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TIniFile;
class TPanel;
enum class TPanelKind;

// What the preset tree needs of the main window.
class IPresetTreeHost : public IHandlerHost {
public:
    virtual ~IPresetTreeHost() = default;
    // The window: owner of the tree's object.
    virtual QWidget &Window() = 0;
    virtual QAction *Action(const QString &Name) const = 0;

    // The profile's presets file (nullptr while none is open); the host owns
    // it, a new one replaces (and frees) the old.
    virtual TIniFile *PresetsFile() const = 0;
    virtual void SetPresetsFile(std::unique_ptr<TIniFile> File) = 0;
    // The main INI file, which holds the presets while no presets file is open.
    virtual TIniFile *MainIni() const = 0;
    // Every preset name the tree shows: the register of names in use.
    virtual QStringList &PresetsInUse() = 0;
    // The loaded preset's folders or playlist changed since it was loaded or saved.
    virtual bool PresetModified() const = 0;
    virtual void SetPresetModified(bool Modified) = 0;
    // The profile keys: a profile's "Preset-File" (the default name without
    // one), and "Preset" of the active profile, the preset saved last.
    virtual QString PresetFileName(const QString &Section) const = 0;
    virtual QString LastPreset() const = 0;
    virtual void StoreLastPreset(const QString &Name) = 0;

    // The main file-server session: connected, its login set, connecting
    // (may throw).
    virtual bool FTPIsConnected() = 0;
    virtual bool FTPLoginSet() const = 0;
    virtual bool FTPDoConnect() = 0;
    // Done once the main session's connect answered (the window's connects
    // aside; a host that connects at once answers at once).
    virtual void FTPConnectThen(std::function<void(bool Connected)> Done) { Done(FTPDoConnect()); }

    // The category folders, by panel name and by kind, and the source page
    // shown listing its folder again.
    virtual void SetPanelDir(const QString &PanelName, const QString &Dir) = 0;
    virtual QString PanelDir(TPanelKind Kind) const = 0;
    virtual void ListShownSource() = 0;

    // The playlist editor: its playlist path, whether putting its playlist
    // aside loses work, the background save (false when it cannot start),
    // opening a playlist in it once the presenter was asked about the one
    // it holds (a load that cannot start leaves the editor as it is), and
    // emptying it: its rows go with its playlist.
    virtual QString EditorCaption() const = 0;
    virtual bool EditorModified() const = 0;
    virtual bool SaveBusy() const = 0;
    virtual bool FTPSaveList() = 0;
    virtual void OpenInEditor(const QString &RemotePath) = 0;
    // The presenter is asked about the editor's playlist now: what comes in
    // while the question is open is not let go by the answer.
    virtual void EditorAsking() {}
    virtual void CloseEditorPlaylist() = 0;

    // The window's caption: the left page shown and the two pages with
    // captions of their own; the on-air caption needs the remote instance.
    virtual QWidget *LeftPage() const = 0;
    virtual QWidget *OnAirPage() const = 0;
    virtual QWidget *EditorPage() const = 0;
    virtual bool MainInstance() const = 0;
    virtual void SetWindowCaption(const QString &Suffix) = 0;

    // The control with the focus, and its announcement.
    virtual QWidget *FocusWidget() const = 0;
    virtual void FieldEnter(QWidget *Control) = 0;
    // The window's wait: Duration + 1 passes of message processing.
    virtual void zzz(int Duration) = 0;
};

// The preset tab's widgets whose behaviour the tree's object owns.
struct TPresetTreeWidgets {
    QTreeWidget *Tree = nullptr;
    QMenu *Pop = nullptr;     // the tree's pop-up menu
    TPanel *Loaded = nullptr; // caption: the loaded preset
};

class TPresetTree : public QObject {
public:
    TPresetTree(IPresetTreeHost &Host, const TPresetTreeWidgets &Widgets);
    // Registers the handlers of the actions, the pop-up and the tree's events.
    void Install();

    // Presets file and presets
    void OpenFile(const QString &Section);
    void PreFileNeu(const QString &FileName);
    bool PreLoad(const QString &Name);
    // Playlist (when given): the playlist the preset names, as the editor
    // held it before it was emptied (else the editor's now).
    void PreSave(const QString &Name, const QString &From, bool AtIni,
                 const std::optional<QString> &Playlist = std::nullopt);
    bool PreDel(const QString &Name);
    void PresetLoad();
    void PresetSave();
    void PreNewRen1Execute(const QString &Sender);
    void PreDel1Execute();
    void PreClose1Execute();
    void UpdateWindowCaption();
    QString Loaded() const;
    // What a save of the loaded preset would store now (the editor's
    // playlist, the seven folders) differs from what the file holds; false
    // without a loaded preset (a save would store nothing).
    bool LoadedDiffers() const;

    // The tree
    void PreTreeGetEntries();
    void PreTreeSaveEntries();
    void PreTreeChange();
    void PreTreeExpanded(QTreeWidgetItem *Item);
    void PreTreeCollapsed(QTreeWidgetItem *Item);
    void PreTreeDblClick();
    void PreTreeKeyPress();

    // Editing the tree
    void PreCutCopyCloneUpDnExecute(const QString &Sender);
    void PreInsAddLinkExecute(const QString &Sender);
    void PreUnLink1Execute();
    void PreCatNewRenExecute(const QString &Sender);
    void PreCatDel1Execute();
    void PopPreTreePopup();

    TPreTree &Tree() { return FTree; }
    TPreNode *Selected() const;
    QTreeWidgetItem *ItemOf(const TPreNode *Node) const { return FItems.key(const_cast<TPreNode *>(Node)); }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    TIniFile *Ini() const; // the presets file, or the main INI file without one
    void Show(const TPreNode *Select);
    int NormalImage(const TPreNode *N, bool Expanded) const;
    void SetHint();
    void MarkInvalid(const QString &Preset);
    void SetLoaded(const QString &Name);
    void OpenMenu(QTreeWidgetItem *Below);
    QString UnusedCaption() const;

    IPresetTreeHost &FHost;
    TPresetTreeWidgets FW;
    TPreTree FTree;
    QHash<QTreeWidgetItem *, TPreNode *> FItems;
    bool FFirstFill = true;
};
