#pragma once
// Entries into the playlist lists: adding rows of the source lists to the
// editor or the live on-air list, dragging within and between the lists,
// pre-listening a row, the editor's start times, and the pop-up menus and
// selection hints of both lists. The main window creates this object at start;
// the actions and the lists' events reach it through the handlers it
// registers. Requests to the playout system run on the network pool and
// report back here; the window never waits for them. It sees the window only
// through IPlaylistEntriesHost.

#include "commands/commandbuild.h"
#include "core/endjoblist.h"
#include "mainwindow/playlists/rules/entryrules.h"
#include "onair/liverequests.h"
#include "onair/nowcommand.h"
#include "mainwindow/shell/rules/handlerhost.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QHash>
#include <QSet>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class TPlaylistEditor;
class QDropEvent;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

// The page the window's left side shows, as far as the entries care.
enum class TEntriesPage { Other, Editor, Live };

// What the playlist entries need of the main window.
class IPlaylistEntriesHost : public IHandlerHost {
public:
    virtual ~IPlaylistEntriesHost() = default;
    // The window: owner of the entries object; the handlers are registered with it.
    virtual QWidget &Window() = 0;
    // The playlist editor and the live on-air list.
    // The playlist editor (the owner of its rows).
    virtual TPlaylistEditor &PlaylistEditor() const = 0;
    virtual QTreeWidget *OnAirList() const = 0;
    virtual TEntriesPage LeftPage() const = 0;
    // The source lists. The seven folder lists of the file panels and the
    // server folder each shows ("" for any other list); the song list also
    // shows the song search's results, each row with its own folder.
    virtual bool IsFolderList(const QTreeWidget *List) const = 0;
    virtual QString ListFolder(const QTreeWidget *List) const = 0;
    virtual QTreeWidget *SongList() const = 0;
    virtual bool SongSearchShown() const = 0;
    // The list of fixed commands (RadioBOSS page).
    virtual QTreeWidget *CommandList() const = 0;
    // The list of the source page on view; nullptr when none is.
    virtual QTreeWidget *ShownSourceList() const = 0;
    // A menu item of the lists' pop-up menus by name (nullptr when unknown).
    virtual QAction *Action(const QString &Name) const = 0;
    // The live list's playlist, as its panel shows it.
    virtual QString OnAirCaption() const = 0;
    // What the fixed commands are built from, and the title playing now (a
    // cast title starts from it).
    virtual TCommandEnv CommandEnv() const = 0;
    virtual QString CurrentTitle() const = 0;
    // The editor row of a fixed command at Index (List_AddCommand; may ask
    // first); nullptr when none was made.
    virtual QTreeWidgetItem *List_AddCommand(int Index, const QString &Command) = 0;
    // The live list read again from the playout system.
    virtual void RefreshOnAir(bool Local) = 0;
    // The same; Then runs once that read answered (Read: the list shows what
    // it answered). A host that cannot tell drops Then.
    virtual void RefreshOnAirThen(bool Local, std::function<void(bool Read)> Then) {
        (void)Then;
        RefreshOnAir(Local);
    }
    // The playing position read again; Then runs once that read answered
    // (Read: it gave the position). A host that cannot tell drops Then.
    virtual void RefreshPlaybackThen(bool Local, std::function<void(bool Read)> Then) { (void)Local, (void)Then; }
    // A move of a live entry was answered: Move holds the list just before
    // it, the entry's row and the row it went to; Made: the playout
    // confirmed it, else no answer came. The cue mark goes with its entry.
    virtual void OnAirEntryMoved(const TLiveSilent &Move, bool Made) { (void)Move, (void)Made; }
    // The editor's hint, and a control announced as focus speech does.
    virtual void PlayListHint() = 0;
    virtual void FieldEnter(QWidget *Control) = 0;
};

// Whether the edit action applies to a row: every row but a plain audio
// file; in the live list also not the playing one.
bool IsEditableEntry(const QTreeWidgetItem *Item);
bool IsEditableLiveEntry(const QTreeWidgetItem *Item);
// The insert request of a fixed command for the live list at Target, built
// as BOSS_InsCommand builds it (asking what the command needs; a cast title
// starts from CurrentTitle); none when nothing is to be sent (refused,
// cancelled).
std::optional<TLiveRequest> BuildLiveCommand(const TLiveTarget &Target, const QString &Command,
                                             const QString &CurrentTitle, const TCommandEnv &Env);

class TPlaylistEntries : public QObject {
public:
    explicit TPlaylistEntries(IPlaylistEntriesHost &Host);
    // Registers the handlers; lets the lists' headers take drops (the top band).
    void Install();

    // Adding from the source lists (actions TrkAddBef1, TrkAddAft1, TrkAppend1, TrkAddNext1).
    void TrkAddExecute(QObject *Sender);
    // Drag and drop. The handlers take drags whose source is one of this
    // window's own lists; any other drag (files from outside) is left alone.
    void PlayListDragOver(const THandlerCall &C);
    void PlayListDragDrop(const THandlerCall &C);
    void OnAirListDragOver(const THandlerCall &C);
    void OnAirListDragDrop(const THandlerCall &C);
    bool PlayListMove(int PosAlt, int PosNeu);
    // The editor's row From taken out and put at To (an index among the rows
    // left), the one selected and current row; the move is said, rows counted
    // from 1. The keys' moves and the mouse's go through it.
    void PlaceEditorRow(int From, int To);
    // Pre-listening.
    void PLPlay1Execute();
    void PlayListDblClick();
    void OnAirListDblClick();
    // The editor's start offsets.
    void CalcPlaylistTimes();
    // Pop-up menus and selection hints.
    void PopPlayPopup();
    void PopOnAirPopup();
    void PlayListSelectItem();
    void OnAirListSelectItem();

    using TLiveDone = std::function<void(const TLiveAnswer &Answer)>;
    // The one way every change of the on-air list goes (insert, move, delete,
    // start, a command line edited, files dropped or pasted, requests and
    // messages): sent in the background, the list read again once the
    // playout answered, and what was done and where, or the refusal in the
    // playout's words, or that no answer came, said once (by the window that
    // made it when the change asks for its own words). Done (may be empty)
    // gets the answers after that.
    void SendChange(const TLiveChange &Change, TLiveDone Done = {});
    // A change that can go only once work off the queue is done (files
    // uploaded and their tags read). What it acts on is fixed by the caller
    // now; Prepare runs on a worker at once (values only) and gives the
    // change, or none when nothing is left to send. Changes made meanwhile go
    // out at once; prepared ones are queued in the order they were made. It
    // counts in PendingLive from now on and is dropped when the window goes.
    // Prepare's Said is said with the change's outcome, once. Prepare is a
    // job of the end (Said: its words); given up there (GiveUp stops its
    // transfers), nothing of it is sent.
    void SendPrepared(TEndJobCaption Said, std::function<void()> GiveUp, std::function<TLivePrepared()> Prepare);
    // Inserts into the live list (Captions name them in order) as one change,
    // to the place Target.
    void SendInserts(const QList<TLiveRequest> &Requests, const QStringList &Captions, const TLiveTarget &Target,
                     bool Local);
    // Runs one command now (of the closed set that leaves the list as it
    // is) in the background; Done gets its outcome (applied, refused, no
    // answer; not sent: no playout). A command that changes the list goes
    // through SendChange. Caption names it in the waiting said while
    // RadioBOSS keeps its answer.
    void SendNow(const QString &Caption, const TNowCommand &Command, bool Local, std::function<void(TLiveOutcome)> Done);
    // Batches sent and not yet reported back.
    int PendingLive() const { return FPendingLive; }
    // Whether a move of an entry of this file was sent and RadioBOSS has not
    // answered it yet: until then the list cannot tell that entry from
    // another of its file the move passed.
    bool MoveWaitsFor(const QString &File) const { return FMovesWaiting.value(File) > 0; }
    // Jobs reading the lengths and titles of new editor rows, not yet ended.
    int PendingInfo() const { return FPendingInfo; }
    // A new editor row of a server file made elsewhere (a song request, a
    // listener message): it goes in at once at Position (appended beyond the
    // last row) showing Placeholder; its line is read by the job that the
    // next StartRowInfo starts, as for the rows added here.
    QTreeWidgetItem *InsertInfoRow(int Position, const QString &Caption, const QString &DriveFolder,
                                   const QString &Placeholder, const QString &ServerPath, int Image);
    // One job on the network pool for the rows collected: their lines arrive
    // one by one, the start times are made again when it ends.
    void StartRowInfo();

    // Seams: the pre-listening player (PlayTrk of a server file, not a
    // stream) and the source of a drag (the drag manager's).
    std::function<bool(const QString &ServerPath)> PreListen;
    std::function<QObject *(const QDropEvent *)> DragSourceOf;

    ~TPlaylistEntries() override;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    // Source lists
    bool IsSourceList(const QObject *Object) const;
    bool TakesPart(const QTreeWidget *List) const;
    QString RowServerFolder(const QTreeWidget *List, const QTreeWidgetItem *Row) const;
    QList<QTreeWidgetItem *> AddableRows(const QTreeWidget *List) const;
    // The live-list insert of a source row at Target; none when the row's
    // file lies outside the mapped roots.
    std::optional<TLiveRequest> LiveInsertOf(const QTreeWidget *Source, const QTreeWidgetItem *Row,
                                             const TLiveTarget &Target) const;
    // Editor rows
    // A new row goes in at once with what is known; its "#EXTINF" line is
    // collected for the job that StartRowInfo starts.
    QTreeWidgetItem *InsertEditorRow(const QTreeWidget *Source, const QTreeWidgetItem *Row, int Position);
    struct TPendingInfo {
        quint64 Token = 0;
        QString ServerPath, DrivePath, Placeholder;
        int Image = 0;
    };
    void ApplyRowInfo(const TPendingInfo &Row, const QString &ExtInf, int Image);
    void InsertAt(QTreeWidgetItem *Item, int Position);
    // The editor's list (through the editor's key).
    QTreeWidget *EditorList() const;
    void ReportOutside(int Count);
    // Drags
    QObject *DragSource(const THandlerCall &C) const;
    void RefuseOtherRows(const THandlerCall &C) const;
    QTreeWidgetItem *RowAt(QTreeWidget *List, const QPoint &ListPos) const;
    // Pre-listening of one row of either list.
    void PreListenRow(QTreeWidget *List, std::initializer_list<int> Images);
    // The player could not fetch the file a row pre-listens: the row is marked.
    void PreListenFailed(const QString &Name, const QString &Reason);
    // The one selected row as the menus see it.
    TMenuRow MenuRow(QTreeWidget *List, bool Live) const;
    void ApplyMenu(const TMenuState &State);

    // Sends Requests to the live list of the instance in the background;
    // Done gets each request's answer (fewer when the batch stopped). Chosen
    // entries that are gone or in doubt are said here, once per batch.
    // Private: every change of the live list goes through SendChange.
    void SendLive(const QList<TLiveRequest> &Requests, bool Local, TLiveDone Done = {});
    // Live batches run one after the other: the one on its way, then these.
    void RunLive(quint64 Batch, const QList<TLiveRequest> &Requests, bool Local, TLiveDone Done);
    // Says after a moment that the batch waits on RadioBOSS, unless its answer came.
    void SayWaitingAfterAMoment(quint64 Batch, const QString &Caption);
    void NextLive();
    // What the end does with a batch it gave up: it no longer counts as pending.
    std::function<void()> GivenUp(quint64 Batch);
    // The batches and commands on their way: the end waits for them.
    TEndJobList FLiveJobs;
    QList<std::function<void()>> FLiveQueue;
    bool FLiveRunning = false;
    // Changes still being prepared, in the order they were made; each is
    // queued once it and every one before it are ready.
    struct TPreparing {
        bool Ready = false;
        TLivePrepared Result;
    };
    QList<std::shared_ptr<TPreparing>> FPreparing;
    TEndJobList FPrepareJobs;
    void QueuePrepared();
    // The batch on its way (0: none): a wait on the playout of more than a
    // second is said.
    quint64 FLiveBatch = 0;
    QSet<quint64> FLiveWaiting; // batches sent or queued whose answer has not come

    IPlaylistEntriesHost &FHost;
    int FPendingLive = 0;
    QHash<QString, int> FMovesWaiting; // files of moves sent and not answered, counted
    int FPendingInfo = 0;
    quint64 FNextToken = 0;
    QList<TPendingInfo> FCollected;
    // Cleared when the window goes: running jobs stop reading.
    std::shared_ptr<std::atomic_bool> FAlive = std::make_shared<std::atomic_bool>(true);
    // The row pre-listened last: its list and its server file.
    QPointer<QTreeWidget> FPreListenList;
    QString FPreListenFile;
};

// An entry is made of a row only by the on-air list's choosers (TOnAirChoice).
template <typename T> constexpr bool KvEntryOfOpen = requires { T::EntryOf(nullptr, nullptr); };
static_assert(!KvEntryOfOpen<TPlaylistEntries>, "the on-air list's rows are made entries only by its own choosers");
