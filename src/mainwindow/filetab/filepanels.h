#pragma once
// The file panels of the main window: the file tab's folder list and the
// seven source lists (songs, voice tracks, jingles, drops, openers, promos,
// contributions). This object owns their folders, their breadcrumb bars and
// their listings, which run in the background and never block the window;
// an answer for a folder that is no longer asked for is dropped. It talks to
// the window only through IFilePanelsHost.

#include "files/dirlister.h"
#include "files/listrows.h"
#include "mainwindow/shell/rules/handlertable.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <array>
#include <functional>

enum class TLiveOutcome;

class QAbstractItemView;
class QFrame;
class QMenu;
class QTabWidget;
class QTreeWidget;
class QWidget;
class TPanel;

// What the file panels need of the main window.
class IFilePanelsHost {
public:
    virtual ~IFilePanelsHost() = default;
    virtual QWidget *ActiveControl() const = 0;
    // Announces a control as focus speech does (highlight, hint, voice).
    virtual void FieldEnter(QWidget *Control) = 0;
    // Starts connecting the main session when needed (never waits); true
    // when it is connected now. FTPConnectThen: Done once the connect answered.
    virtual bool FTPDoConnect() = 0;
    virtual void FTPConnectThen(std::function<void(bool Connected)> Done) = 0;
    virtual QString PresetCaption() const = 0;
    // The left page control: show a page, and the page shown.
    virtual void ShowLeftPage(QWidget *Page) = 0;
    virtual QWidget *LeftPage() const = 0;
    virtual void PageCtrlLeftChange() = 0;
    virtual bool OnAirPageVisible() const = 0;
    virtual bool IsSendBusy() const = 0;
    // The playlist editor.
    // Opens (Index -1) or inserts a playlist file; Done: whether a row was added.
    virtual void LoadPlaylistFile(const QString &RemotePath, int Index, std::function<void(bool Added)> Done) = 0;
    virtual QString OpenPlaylistPath() const = 0;     // empty: none open
    virtual int PlayListCount() const = 0;
    virtual int PlayListSelectedRow() const = 0;      // -1 unless exactly one row is selected
    virtual QString PlayListRowCaption(int Row) const = 0;
    // The file name of a server path in drive form (empty outside the roots).
    virtual QString DriveFileName(const QString &ServerPath) const = 0;
};

// Routines of other concerns that opening a row of a source list calls. The
// window fills them at start; a test may put recorders in their place.
struct TTrackCalls {
    // Pre-listens a server file (not a stream: the lists never play streams).
    std::function<bool(const QString &FileName, bool IsStream)> PlayTrk;
    // The remote text editor on a server file.
    std::function<void(const QString &RemotePath, const QString &FileName)> EditRemoteFile;
    // The cue and tag editor loads the player's file.
    std::function<void()> TagsLoad;
    // Runs a fixed playout command now (Local: the local instance) in the
    // background; false when nothing was sent, else Done gets the answer.
    std::function<bool(const QString &Command, bool Local, std::function<void(TLiveOutcome)> Done)> SendCommandEntry;
};

// The widgets the file panels own the behaviour of.
struct TFilePanelWidgets {
    QWidget *TabFTP = nullptr, *TabPlay = nullptr;
    QTabWidget *PageCtrlSrc = nullptr;
    // FTP, Song, VT, Jingle, Drop, Opener, Promo, Cont
    std::array<TPanel *, 8> Panels{};
    std::array<QTreeWidget *, 8> Lists{};
    std::array<QWidget *, 8> Tabs{}; // the source pages; [0] is TabFTP
    QFrame *SearchBar = nullptr;     // PnlSearch (changes ListSong's hint key)
    QMenu *PopFTP = nullptr;
    QMenu *PopTracks = nullptr;  // the source lists' menu; "openedFor" names its list
    QWidget *TagsPanel = nullptr; // PnlTags: the cue and tag editor
    // Every list view of the window with its pop-up menu (Enter opens it).
    QList<QPair<QAbstractItemView *, QMenu *>> ListMenus;
};

class TFilePanels : public QObject {
    Q_OBJECT
public:
    TFilePanels(IFilePanelsHost &Host, const TFilePanelWidgets &Widgets, QObject *Parent = nullptr);
    ~TFilePanels() override;

    // Registers the handler names this concern builds.
    void RegisterHandlers(THandlerTable &Table);

    // The folder a panel shows (CurFTPDir, SongDir, ... of the old names).
    QString Dir(TPanelKind Panel) const;
    // Stores a panel's folder and rebuilds its breadcrumb; a listing still
    // running for that panel is forgotten.
    void SetPanelDir(TPanelKind Panel, const QString &Dir);
    // By header panel name ("PnlFTP", "PnlSong", ...); other names store nothing.
    void SetPanelDir(const QString &PanelName, const QString &Dir);
    TCategoryDirs CategoryDirs(const QString &FTPRoot) const;
    // The server folder of a source list's files: for ListSong the selected
    // search row's own folder (its one sub-item), else SongDir; the other six
    // their folder; any other list: empty.
    QString SourceFolderOf(const QObject *List) const;
    // One of the seven folder lists (not the file tab's list).
    bool IsSourceList(const QObject *List) const;
    TTrackCalls &TrackCalls() { return FCalls; }
    // The list of a panel (nullptr for Other).
    QTreeWidget *List(TPanelKind Panel) const;
    // The source page on view (Other on the RadioBoss page or none).
    TPanelKind ShownSourceKind() const;

    using TDone = std::function<void(bool Ok)>;
    // Lists Dir into one of the eight lists in the background (Dir: empty,
    // "..", absolute or relative to the panel's folder). Done runs when the
    // rows are shown; not when the answer was dropped as stale.
    void FTPLoadDir(const QString &Dir, QTreeWidget *List, TDone Done = {});
    // F5 of the presenter: as FTPLoadDir; a wait longer than a moment is
    // said, and then the listing's outcome (its rows, or that the server did
    // not answer or refused).
    void ReloadSaid(const QString &Dir, QTreeWidget *List);
    // The file tab lists ServerDir.
    void ShowFtpFolder(const QString &ServerDir, TDone Done = {});
    // A listing still on its way into List is dropped (the list now shows
    // something else, such as search results).
    void DropListing(QTreeWidget *List);
    // Listings started and not yet answered or dropped.
    int PendingListings() const { return FPending; }

    // Handlers (Sender: the control or action; Key: 13 Enter, 8 Backspace).
    void ListFTPDblClick(QObject *Sender);
    void ListFTPSelectItem();
    void PopFTPPopup();
    bool ListKeyPress(QObject *Sender, int Key);
    void TrackDblClick(QObject *Sender);
    void ListTrackSelectItem(QObject *Sender);
    void PnlTrackDblClick(QObject *Sender);
    void PageCtrlSrcChange();
    // Lists the source page on view where its list is still empty.
    void ListShownSourcePage();
    void AssignFolder(QObject *Sender);
    void BreadcrumbLabelClick(QObject *Sender);
    void BreadcrumbLabelHover(QObject *Sender, bool Over);
    void FlowPanelDblClick(QObject *Sender);

    TDirLister &Lister() { return FLister; }

private:
    struct TEntry {
        TPanelKind Kind = TPanelKind::Other;
        TPanel *Panel = nullptr;
        QTreeWidget *List = nullptr;
        QWidget *Tab = nullptr;
        QString Dir;
        quint64 Gen = 0; // counts listings; an answer of an older one is dropped
        bool Loading = false; // a listing is on its way: the list is not known to be empty
        bool SayOutcome = false; // the listing on its way was asked for by the presenter
        bool WaitSaid = false;   // ... and its wait was said
        // A presenter waits for the listing on its way (F5, a folder opened):
        // its wait is said after a moment, and a failure to list it.
        bool Awaited = false;
        TListRows Rows;
    };
    // The presenter's rows of a list, by name: kept across a listing of the
    // same folder.
    struct TKeptRows {
        QSet<QString> Selected;
        QString Current; // the current row, when it is a selected one
    };
    static TKeptRows KeptRowsOf(const QTreeWidget *List);
    // The list shows its folder's listing (not search results).
    static bool ShowsListing(const TEntry &E);
    void RestoreRows(TEntry &E, const TKeptRows &Kept);
    // The listing is there: the list's hint anew.
    void ListingShown(TEntry &E);
    void ListConnected(TEntry &E, const QString &Dir, bool WasConnected, const TDone &Done);
    // How a presenter waits for a listing: not at all; its wait said when
    // it takes longer than a moment, and its failure (a folder opened); and
    // also its rows once the wait was said (F5).
    enum class TAwait { None, Wait, WaitAndRows };
    void LoadDir(const QString &Dir, QTreeWidget *List, TDone Done, TAwait How);
    void SayWaitLater(const TEntry &E);
    // A folder change is said once its rows are there: Said, and while the
    // list has the focus, its new count (never the folder it left).
    void SayFolderChanged(const TEntry &E, const QString &Said);
    TEntry *EntryOf(const QObject *ListOrPanel);
    const TEntry *EntryOf(const QObject *ListOrPanel) const;
    TEntry &Entry(TPanelKind Kind);
    const TEntry &Entry(TPanelKind Kind) const;
    void StoreDir(TEntry &E, const QString &Dir);
    void BuildBreadcrumb(TEntry &E);
    void ShowRows(TEntry &E, const TListRows &Rows);
    void ApplyListing(TEntry &E, const TLoadDirResult &R);
    void MarkPanelDirMissing(TEntry &E);
    void UpdatePanelHints(TEntry &E);
    QString ListHintOf(const TEntry &E) const;
    void OpenPopupAt(QTreeWidget *List, QMenu *Menu, bool AtRow);
    QMenu *MenuOf(QTreeWidget *List) const;

    IFilePanelsHost &FHost;
    TFilePanelWidgets FW;
    std::array<TEntry, 8> FEntries;
    THandlerTable *FTable = nullptr;
    TDirLister FLister;
    TTrackCalls FCalls;
    int FPending = 0;
    // Rows are being replaced: the selection that goes with them is no
    // choice of the user and is not announced (it would cut off what an
    // action just said).
    bool FFilling = false;
};
