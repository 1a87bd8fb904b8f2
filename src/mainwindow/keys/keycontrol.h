#pragma once
// Keyboard control of the main window: one key path for the whole window.
// Every key pressed in the window (not in a dialog it opened) goes first
// through the shortcut stage, then through the key preview, before the
// focused control sees it; what each key does stands in keytable.cpp. This
// object reads the window's state for the tables and runs their actions,
// most of them through the window's handler names.

#include "files/listrows.h"
#include "mainwindow/keys/rules/keyhandlers.h"
#include "mainwindow/keys/rules/keytable.h"

#include <QObject>
#include <array>
#include <optional>

class QAbstractButton;
class QAbstractItemView;
class QAction;
class QKeyEvent;
class QTabWidget;
class QAbstractItemView;
class QTreeWidget;
class QWidget;
struct TpCuePoint;

// The widgets the keys route among: the lists a key finds the focus in and
// the pages it turns, and the buttons whose clicks a key stands for (the
// senders of their handlers). They live as long as the window.
struct TKeyWidgets {
    QTabWidget *PageCtrlLeft = nullptr, *PageCtrlSrc = nullptr;
    // The left pages and their lists, in the order of Shift+F1..F4.
    QWidget *TabPlay = nullptr, *TabFTP = nullptr, *TabPreset = nullptr, *TabOnAirPL = nullptr;
    // The playlist editor's list, as a view (its rows are the editor's).
    QAbstractItemView *PlayList = nullptr;
    QTreeWidget *ListFTP = nullptr, *PreTree = nullptr, *OnAirList = nullptr;
    // The source pages and their lists, in the order of Shift+F5..F12: the
    // seven folders from Song to Cont (TPanelKind::Song onwards), then the
    // RadioBOSS page.
    std::array<QWidget *, 8> SourceTabs{};
    std::array<QTreeWidget *, 8> SourceLists{};
    // The song search (Escape, Ctrl+F, F5 runs it again) and the cue and
    // tag editor, shown or hidden.
    QWidget *PnlSearch = nullptr, *PnlTags = nullptr;
    QAbstractButton *BtnSongSearch = nullptr;
    QAbstractButton *BitBtnPlay = nullptr, *BitBtnPause = nullptr, *BitBtnStop = nullptr, *BitBtnLive = nullptr,
                    *BitBtnTags = nullptr, *bRecord = nullptr;
    QWidget *PnlTopSpeak = nullptr;
};

// What the keys need of the main window.
class IKeyControlHost {
public:
    virtual ~IKeyControlHost() = default;
    // The window whose keys these are: owner of the key control; the cue
    // editor's buttons and the value list are found among its children.
    virtual QWidget &Window() = 0;
    // Asked once, when the key control is made.
    virtual TKeyWidgets Widgets() = 0;

    // Handlers by name (the names come from keyhandlers.h or the bindings).
    virtual void RunHandler(const QString &Name, QObject *Sender, int Key) = 0;
    // A query through a handler: true when it is registered and says so.
    virtual bool AskHandler(const QString &Name, int Key) = 0;
    // The handler a control's event is bound to (empty when none).
    virtual QString BoundHandler(const QString &Control, const QString &Event) const = 0;
    // The window's action of that name (nullptr when none).
    virtual QAction *Action(const QString &Name) const = 0;

    // The window's state as far as the keys read it.
    virtual bool OnAirTabVisible() const = 0;
    virtual bool BossTabVisible() const = 0;
    // A file panel's folder (empty while unknown).
    virtual QString PanelDir(TPanelKind Panel) const = 0;
    // The playlist in the editor and the preset shown (empty when none).
    virtual QString EditorCaption() const = 0;
    virtual QString PresetCaption() const = 0;
    virtual bool SearchRunning() const = 0;
    virtual bool StationLive() const = 0;
    virtual bool UploadDirSet() const = 0;
    virtual bool PlayerLoaded() const = 0;
    virtual bool Recording() const = 0;
    virtual bool SpeechExists() const = 0;
    // The cue row selected in the cue editor (0-based, -1 when none) and the
    // cue points shown there.
    virtual int SelectedCue() const = 0;
    virtual std::optional<TpCuePoint> CuePoint(int Index) const = 0;
    // The cue editor's values are still being read: no cue is known yet.
    virtual bool CuesLoading() const = 0;
    virtual bool CuesOrTagsModified() const = 0;
    // The editor's playlist is changed or new; the preset is changed.
    virtual bool PlaylistChanged() const = 0;
    virtual bool PresetModified() const = 0;

    // What the keys run of the window. The short-cut routines are true when
    // they took the key.
    virtual bool SongSearchShortCut(int Key, Qt::KeyboardModifiers Mods) = 0;
    // Escape: a running search stops where it is.
    virtual void StopSearch() = 0;
    virtual void PopupAdminMenu() = 0;
    // Ctrl+Alt keys of the on-air screen and the cue mark.
    virtual bool OnAirScreenShortCut(int Key) = 0;
    virtual bool CueMarkShortCut(int Key) = 0;
    // The tags panel's Ctrl keys.
    virtual bool TagsShortCut(int Key, Qt::KeyboardModifiers Mods) = 0;
    // Ctrl+V: files from the clipboard (false: nothing uploaded).
    virtual bool PasteFiles() = 0;
    virtual void ShowHelp(const QString &Chapter) = 0;
    // The help chapter of the control in focus.
    virtual QString HelpContextChapter() const = 0;
    virtual void OpenVersionHistory() = 0;
    // F5: each list read again from where it comes from.
    virtual void ReloadPlaylist() = 0;
    virtual void ReloadPanel(TPanelKind Panel, QTreeWidget *List) = 0;
    virtual void RefreshOnAir() = 0;
    virtual void ReloadPresets() = 0;
    // Ctrl+S after the question.
    virtual void SavePlaylist() = 0;
    virtual void SavePreset() = 0;
    // Says what the focus on Control says.
    virtual void FieldEnter(QWidget *Control) = 0;
};

class TKeyControl : public QObject {
public:
    explicit TKeyControl(IKeyControlHost &Host);

    // The window's state as the key tables see it.
    TKeyState State() const;
    // True when the key was handled (and must not reach the focused control).
    bool FormShortCut(int Key, Qt::KeyboardModifiers Mods);
    // Key is set to 0 when handled.
    void FormKeyDown(int &Key, Qt::KeyboardModifiers Mods);

    // The focus is in an edit field or the editor inside a control (a combo
    // box's line, a spin box): keys that type act on the text there.
    static bool IsEditFocus(const QWidget *Focus);

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    bool Run(TKeyAct Act, int Key, Qt::KeyboardModifiers Mods);
    QWidget *Focus() const;
    // The names come from keyhandlers.h only.
    bool RunName(TKeyHandler Handler, QObject *Sender = nullptr, int Key = 0);
    // A query through a handler: true when it is registered and says so.
    bool Ask(TKeyHandler Handler, int Key = 0) const;
    bool OpenRow();
    // Brings the source page Page to the front and the focus to List (when
    // given): the page is said, then where the focus is, never what the
    // focus passes on its way.
    void ShowSourcePage(QWidget *Page, QWidget *List);
    void Reload();
    void SelectAll();
    void CueSelect(int Row);
    void SaveAsk(bool Preset);
    bool MineAndFree(QObject *Watched) const;

    IKeyControlHost &FHost;
    QWidget *FWindow;
    const TKeyWidgets FW;
    // A key event the window passed on travels up through the parents of
    // its receiver; it is judged once (a new event may reuse its address).
    const QKeyEvent *FPassed = nullptr;
    quint64 FPassedStamp = 0;
    int FPassedKey = 0;
    bool FAutoRepeat = false; // the key being judged is a repeat of a held key
    Qt::KeyboardModifiers FPassedMods;
};
