#pragma once
// The program's one main window. Its routines are spread over files by
// concern (mainform_*.cpp); the shared state lives here and in mainstate.h.

#include "core/kvxshared.h"
#include "core/settings/serverprofiles.h"
#include "files/serverdocument.h"
#include "mainwindow/onair/rules/cuemark.h"
#include "mainwindow/shell/rules/handlertable.h"
#include "mainwindow/onair/rules/onairlogic.h"

#include <QHash>
#include <QLabel>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QStatusBar>
#include <QStringList>
#include <QTabWidget>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

class QAction;
class QPainter;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QSlider;
class QTreeWidget;
class TPaintBox;
class TPanel;
class TSplitterBar;
class TFilePanels;
class IFilePanelsHost;
class ITransferProgressView;
enum class TPanelKind;
class TStatusBar;
class TTrackBar;
struct TPlaylistData;
struct TSendJob;
struct TPlaybackData;
class TIniFile;
class TStandortIni;
class TSpeakThread;
class TTrackDbLink;
enum class TLiveOutcome;
class TLiveTarget;
class TOnAirChoice;
class IProfileLinks;
class QTreeWidgetItem;
struct TApiMark;
struct TServerWriteResult;
class TOnAirRefresh;
class TPresetTree;
class IPresetTreeHost;
class TStandortMenu;
class IStandortMenuHost;
class IFileDropHost;
class TKeyControl;
class IKeyControlHost;
class TFileDrop;
class TPlaylistEntries;
class IPlaylistEntriesHost;
class TPlaylistEditor;
class IPlaylistEditorHost;
class TFileSearch;
class TSongSearch;
class IFileSearchHost;
class ISongSearchHost;
class TMainAudio;
class TMainPlayer;
class IMainAudioHost;
class IMainPlayerHost;
class TTagsPanel;
class ITagsHost;

class TEditorRowRef;
class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(QWidget *Parent = nullptr);
    ~TMainForm() override;

    // Life cycle
    void FormCreate();
    void FormShow();
    bool FormCloseQuery();
    // The end with nobody to ask: no question, the unsaved work kept as copies.
    bool CloseUnattended();
    void SayLastWords();
    // The playlist editor's rows as the file a save would write.
    QByteArray EditorPlaylistFile() const;
    // The program's end was refused (a Cancel): said, the focus said again.
    void ProgramEndRefused();
    // The close was accepted: the services that keep windows or answer peers
    // stop, and every other window goes, so that the program ends with it.
    void FormClosed();
    void FormDestroy();
    void FormAdjColors();
    // The window's one key path (keycontrol.h, keytable.cpp): the shortcut
    // stage (Ctrl, Alt, Escape) and the key preview (function keys, the cue
    // editor's keys). FormShortCut: true when handled; FormKeyDown sets Key
    // to 0 when handled (also called by the waveform's full-screen window).
    bool FormShortCut(int Key, Qt::KeyboardModifiers Modifiers);
    // The tags panel's Ctrl keys (T: show or hide, S: save); true when taken.
    bool TagsShortCut(int Key, Qt::KeyboardModifiers Modifiers);
    void FormKeyDown(QObject *Sender, int &Key, Qt::KeyboardModifiers Shift);
    void InstallShortCuts();
    TKeyControl &Keys() { return *FKeys; }
    // Files from outside the program: dropped onto the window at Pt (window
    // coordinates) or pasted (Ctrl+V). Uploaded to the file server and, on
    // the on-air and playlist pages, inserted; true when one was.
    bool WMDropFiles(const QStringList &Files, const QPoint &Pt);
    bool FileFromClipbrd(QObject *Sender);
    TFileDrop &FileDrops() { return *FDrops; }
    // Copies an old [Init] key into the active profile once ([Init] MovedFlag marks it).
    void MoveInitKeyToProfile(const QString &MovedFlag, const QString &InitKey, const QString &ProfileKey);
    // Opens (or creates) the presets file named by the profile.
    void OpenPresetsFile(const QString &Section);
    void zzz(int Duration);
    void LoadTrans();
    bool Terminating() const { return FTerminating; }
    // Ends the program before the window is shown (the self-update hand-off).
    void Terminate();

    // Style: "Windows10 Dark" (default) or "Windows10".
    QString StyleName() const { return FStyleName; }
    void SetStyleName(const QString &Name);

    // Shared state
    TStandortIni *IniDatei = nullptr;
    TIniFile *ServersIni = nullptr;
    TIniFile *PreDatei = nullptr;
    QStringList *PresInUse = nullptr;
    TSpeakThread *VoiceThread = nullptr;
    TSpeakThread *SpeakProc() const { return VoiceThread; }

    QString BOSS_Site, BOSS_User, BOSS_Pass, BOSS_L_Site, BOSS_L_User, BOSS_L_Pass;
    int OldWavePos = -1;
    QList<TpCuePoint> CuePoints;
    bool FClosing = false;
    QPoint FLastMousePos;
    bool FMsgPhase = false;
    float FVUPeakL = 0, FVUPeakR = 0;
    int FVUPeakTickL = 0, FVUPeakTickR = 0;

    QColor FieldColor, FocusColor;

    // Controls that the start and close order touch; the full window is laid
    // out in mainform_layout.cpp.
    QTabWidget *PageCtrlLeft = nullptr;
    QWidget *TabPlay = nullptr;
    QWidget *TabOnAirPL = nullptr;
    QTabWidget *PageCtrlSrc = nullptr;
    QWidget *TabBoss = nullptr;
    QFrame *PnlTop = nullptr;
    QWidget *PnlTopTitles = nullptr;
    TPanel *PnlPlay = nullptr;
    TPanel *PnlPreset = nullptr;
    TStatusBar *StatusBar1 = nullptr;
    QTimer *Timer1 = nullptr;

    // Layout, on-air list, timer
    TPanel *PnlTopClock = nullptr, *PnlTopSpeak = nullptr, *PnlTopPrev = nullptr, *PnlTopCurr = nullptr,
           *PnlTopCurDur = nullptr, *PnlTopNext = nullptr;
    QWidget *PnlTopCurTop = nullptr;
    QLabel *LblTopPrev = nullptr, *LblTopCurr = nullptr, *LblTopNext = nullptr;
    TTrackBar *TrackProg = nullptr;
    QWidget *PnlMid = nullptr, *PnlLeft = nullptr;
    QFrame *PnlTags = nullptr;
    TSplitterBar *Splitter1 = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QWidget *TabFTP = nullptr, *TabPreset = nullptr;
    TPanel *PnlFTP = nullptr, *PnlOnAir = nullptr;
    QCheckBox *ChkBossLocal = nullptr;
    QTreeWidget *ListFTP = nullptr, *PreTree = nullptr, *OnAirList = nullptr;
    QWidget *TabSong = nullptr, *TabVT = nullptr, *TabJingle = nullptr, *TabDrop = nullptr, *TabOpener = nullptr,
            *TabPromo = nullptr, *TabCont = nullptr;
    TPanel *PnlSong = nullptr, *PnlVT = nullptr, *PnlJingle = nullptr, *PnlDrop = nullptr, *PnlOpener = nullptr,
           *PnlPromo = nullptr, *PnlCont = nullptr;
    QTreeWidget *ListSong = nullptr, *ListVT = nullptr, *ListJingle = nullptr, *ListDrop = nullptr,
                *ListOpener = nullptr, *ListPromo = nullptr, *ListCont = nullptr, *ListBoss = nullptr;
    QFrame *PnlSearch = nullptr;
    QLineEdit *EdSongSearch = nullptr;
    QPushButton *BtnSongSearch = nullptr;
    QCheckBox *CBSongSearchRepeatRule = nullptr;
    QGroupBox *GBSongSearchOpts = nullptr;
    TPanel *PnlRec = nullptr;
    QPushButton *bRecord = nullptr;
    TPaintBox *ProgressBarVT = nullptr;
    QLabel *stStatus = nullptr;
    QFrame *PnlBot = nullptr;
    QLabel *LblPlayerTag = nullptr;
    QSlider *TrackPlayPos = nullptr;
    QPushButton *BitBtnPlay = nullptr, *BitBtnPause = nullptr, *BitBtnStop = nullptr, *BitBtnTags = nullptr,
                *BitBtnLive = nullptr;
    QTimer *CueTimer = nullptr;
    QMenu *PopFTP = nullptr, *PopPlay = nullptr, *PopTracks = nullptr, *PopOnAir = nullptr, *PopPreTree = nullptr,
          *PopAdmin = nullptr;
    // The action of that object name (nullptr when none).
    QAction *Action(const QString &Name) const;
    // Actions and events call their handler by name; each concern registers
    // its handlers here. RunHandler is false when none is registered (and
    // logs that once per name).
    void SetHandler(const QString &HandlerName, std::function<void()> Fn);
    void SetHandler(const QString &HandlerName, THandlerTable::THandler Fn);
    bool RunHandler(const QString &HandlerName, QObject *Sender = nullptr, int Key = 0);
    // Connects a control's event (OnClick, OnDblClick, OnKeyPress, OnChange,
    // OnSelectItem, ...) to a handler name and notes the binding.
    void BindHandler(QObject *Control, const QString &Event, const QString &HandlerName);
    THandlerTable &Handlers() { return FHandlerTable; }
    // The presets file and the preset tree (one concern object).
    TPresetTree *Presets() const { return FPresets; }

    // Main timer and status bar
    void Timer1Timer();
    void DrawRecordLevel(quint32 Level, bool HasChannel);
    void MakeNoise();
    void AdjustStatusPanels();
    void BuildMsgPanel();
    void UpdateMsgPanel();
    void StatusBarMouseDown(Qt::MouseButton Button, int X, int Y);
    void PnlTopClockDblClick();
    void PnlTopResize();
    void PnlOnAirDblClick();
    void FieldExit(QWidget *Control);
    // Window messages: the pre-listening player's reports (codes 0..8).
    void StreamReport(int Code, qint64 Number, const QString &Text);
    // Alarm sound hook (tests count calls instead of playing).
    std::function<void()> OnMakeNoise;
    int AlarmCount = 0;

    // On-air list and playback header
    void OnAir_RefreshList(QTreeWidget *List, bool Local);
    void OnAir_RefreshPlaybackInfo(bool Local);
    // Playing: the playing position read with the list (null: not read, the
    // last poll's position stays).
    void OnAir_FillList(QTreeWidget *List, const TPlaylistData &Data, bool Local,
                        const TPlaybackData *Playing = nullptr);
    void OnAir_ShowPlaybackInfo(const TPlaybackData &Data, bool Local);
    void ReactToMissingConfig();
    void InstallMissingConfigReaction();
    // The refreshes' scheduling and the playout peer's state (made on first use).
    TOnAirRefresh &OnAirFeed();
    quint64 ListGeneration();
    quint64 PlaybackGeneration();
    int PendingRefreshes();
    // Ticks of the main timer so far.
    quint64 TickCount() const { return FTickCount; }

    // Hooks of other concerns that the timer and the on-air list call.
    QString FTPStateTag();
    bool FTPIsConnected();
    void FTPKeepAlive(const QString &Dir);
    bool DBConnected();
    void DBKeepAlive();
    void CategoryIcon(const QString &ServerPath, int &ImgIdx);
    QString DriveToFtp(const QString &DrivePath);
    void CheckMarkAfterRefresh();
    // The presenter's move of the entry on row From of Before (each row's
    // file) to row To was answered (Made: confirmed): the cue mark goes
    // with its entry, or is dropped and said when that cannot be told.
    void CarryMarkAlong(const QStringList &Before, int From, int To, bool Made);
    void PlayerDisplayTick();
    bool RecChannelLevel(quint32 &Level);
    void ShowMsgForm();

    // Visibility as the start order sets it (Qt's isVisible() also needs a shown parent).
    bool TabBossVisible() const { return FTabBossVisible; }
    bool TabOnAirPLVisible() const { return FTabOnAirPLVisible; }
    bool PnlTopVisible() const { return FPnlTopVisible; }
    void SetTabBossVisible(bool V);
    void SetTabOnAirPLVisible(bool V);
    void SetPnlTopVisible(bool V);

    // Profile section of the active server profile in "Servers.ini".
    QString ProfileSection() const;

    // Routines of other concerns that the start and close order call.
    QString BuildWindowTitle(const QString &Suffix);
    void ApplyWindowPlace();
    void StandortLog(const QString &Reason);
    void DetectAndActivateLocation();
    // Locations (mainform_locations.cpp): the admin menu's location items,
    // and a location change applied to the running program.
    TStandortMenu *StandortMenu() const { return FStandortMenu; }
    void BuildStandortMenu();
    void StandortMenuCaptions();
    void StandortApply();
    void MigrateLegacySettings();
    void LoadServerProfile(const QString &Section);
    // Connects the track database of the profile on the database's own
    // thread; Done (when given) gets the outcome on the window's thread.
    void ConnectSqlProfile(const QString &Section, bool ShowError, std::function<void(bool)> Done = {});
    // Fetches a newer release and starts Update with it: true when Update
    // runs (it takes over once the program has ended); otherwise the old
    // files are as they were.
    bool SelfUpdateCheck(const QString &UpdateFolder);
    void StartHelpIndexFetch();
    void InitVoice();
    void StartUpdateReminder();
    void OpenVersionHistory();
    void Settings1Execute();
    void PageCtrlLeftChange();
    void FieldEnter(QWidget *Control);
    void PreFileNeu(const QString &FileName);
    void PreTreeGetEntries();
    void PresetSave();
    // The main audio and the player, made at creation (their host adapters
    // live in mainform_audio.cpp and mainform_player.cpp).
    void InstallAudio();
    void InstallMainPlayer();
    void AudioStartUp();
    void AudioFree();
    // Opens the main output again from [Init] "Audioausgabe" (a location change).
    void ApplyMainOutput();
    // The main output, recording device and player buttons; the tags panel.
    TMainAudio &MainAudio() { return *FAudio; }
    TMainPlayer &MainPlayer() { return *FMainPlayer; }
    TTagsPanel &TagsPanel() { return *FTagsPanel; }
    void InstallCueMark();
    void FTPDisconnect();
    void StopSpeech();
    bool SpeechToggleOn() const;
    void StartNowPlaying();
    void StopNowPlaying();
    void CloseOnAirScreen();
    // Ctrl+Alt+O opens or closes the on-air screen.
    bool OnAirScreenShortCut(int Key, bool AltDown, bool CtrlDown);
    // The server-profile manager (F11).
    void InstallProfileManager();
    void ProfileMgr1Execute();

    // Help, version history, update reminder (mainform_help.cpp)
    void InstallHelp();
    void ApplyHelpTexts();
    void ShowHelpWindow(const QString &ChapterKey);
    QString HelpContextChapter() const;
    void ReloadHelpIndex();
    // [Init] "WebServer": the maker's web server.
    QString MakerHost() const;

    // Server profiles and locations
    TServerProfile Profile;                // the active profile as last loaded
    // The main track-database connection, on its own thread.
    TTrackDbLink *TrackDb();
    QString WindowTitlePart(const QString &Suffix) const;
    void MigrateProfileRoots(const QString &Section);
    bool TagsAvailable();
    void ApplyProfileTabs(const QString &Section);
    void ConnectProfileAsync(const QString &Section, bool ShowError, bool ConnectFtp);
    void SwitchServerProfile(const QString &NewProfile);
    void ResetNowPlaying();
    // The one place where the loaded playout instances and backend kind are
    // handed to the playout backend.
    void HandProfileToBackend();
    void SetProfileLinks(std::shared_ptr<IProfileLinks> Links);
    IProfileLinks &ProfileLinks();
    // Steps of other concerns that the profile routines call.
    // FTPDoConnect starts connecting the main file-server session when it
    // does not stand (on a worker) and tells whether it stands now; it never
    // waits. FTPConnectThen goes on with Done once the connect answered.
    bool FTPDoConnect();
    void FTPConnectThen(std::function<void(bool Connected)> Done);
    void LoadRoots(const QString &Section);
    void ConfigureFileServer();
    void ResetCueMark();
    void SetPanelDir(const QString &PanelName, const QString &Dir);
    // Counts the playlists opened in the editor (a late answer knows its own).
    quint64 PlaylistOpenGen() const;
    // The file panels (the file tab and the seven source lists): their
    // folders, listings and handlers live in this one object.
    TFilePanels &FilePanels();
    QString PanelDir(TPanelKind Panel) const;
    // The file search and the song search below the song list (concern objects).
    TFileSearch &FileSearch();
    TSongSearch &SongSearch();
    // Ctrl+F opens or closes the search panel; Esc stops a running file search.
    bool SongSearchShortCut(int Key, Qt::KeyboardModifiers Modifiers);
    // Playlists, sending, cue mark
    // The playlist editor: the one owner of its document (rows, save
    // target, origin, edits); every path that changes it goes through it.
    TPlaylistEditor &PlaylistEditor() const { return *FEditor; }
    // Playlist files in the editor (the editor's own routines by their old
    // names). LoadPlaylistFile: Index -1 opens the file (asked about the one
    // held unless Asked), Index >= 0 puts its rows in before that row; Done
    // (may be empty) with whether a row was added.
    void LoadPlaylistFile(const QString &RemotePath, int Index, std::function<void(bool Added)> Done = {},
                          bool Asked = false);
    bool PlaylistLoading() const;
    // Ctrl+S: false when the save could not start (said).
    bool FTPSaveList(bool QueueWhenBusy = false);
    // The hint of the editor list after a change.
    void PlayListHint();
    // Editing actions on the editor or the live on-air list.
    void PLDel1Execute();
    void PLDown1Execute();
    void PLUp1Execute();
    void MoveSelectedEntry(int Delta);
    void PLEditComm1Execute();
    void PLInsComm1Execute();
    void PLFTPNavJmpExecute(QObject *Sender);
    void PLNeu1Execute(QObject *Sender);
    void PLRepl1Execute();
    void PLSpUnt1Execute();
    void PLStart1Execute();
    void PLStopOL1Execute();
    // Re-reads the on-air list 500 ms from now.
    // Sending a playlist file of the file tab to the on-air list.
    void PLSendExecute(QObject *Sender);
    bool IsSendBusy() const;
    // Cue mark of the next title.
    bool CueMarkShortCut(int Key, bool AltDown);
    bool CueMarkShortCut(int Key, bool AltDown, bool CtrlDown);
    void MoveMark(int Dir, bool Speak);
    void SpeakPending();
    // Takes the marked entry to be started (the mark ends); none when
    // nothing is marked or its position is not a number (said).
    std::optional<TLiveEntry> TakeMarkedEntry();
    // The marked title started as an on-air change (its outcome said); false
    // without a mark.
    bool StartMarkedEntry();
    void StartMarked();
    bool MarkStateForApi(TApiMark &Mark);
    void MarkSelected();
    void UpdateMarkColumn();
    void LayoutOnAirColumns();
    QList<TCueEntry> CollectCueEntries() const;
    QString CueTitleAt(int N) const;
    int CueColumnIndex() const { return FCueColumnIndex; }
    TCueMarkState &CueState() { return FCue; }
    QAction *CueMarkMenuItem = nullptr;
    // Steps of other concerns that the playlist routines call.
    void CalcPlaylistTimes();
    // The editor's command row Row, edited in the wizard; a command put in
    // after the row After (none: at the end). Each finds its row again when
    // the wizard closed.
    bool List_EditCommand(const TEditorRowRef &Row);
    QTreeWidgetItem *List_InsCommand(const TEditorRowRef &After);
    // The on-air list's one selected row, its command line edited in the
    // wizard; the entry is taken at the key press and found again after.
    void BOSS_EditCommand(bool Local);
    // Before the entry At (found again after the wizard); none chosen: at the end.
    bool BOSS_InsWizardCommand(bool Local, const TOnAirChoice &At);
    // Steps of other concerns that the source lists call: pre-listening a
    // server file (false when it cannot be played), the remote text editor,
    // the cue and tag editor's load of the player's file, and running a fixed
    // playout command now (Local: the local instance, below).
    bool PlayTrk(const QString &FileName, bool IsStream);
    void EditRemoteFile(const QString &RemotePath, const QString &FileName);
    void TagsLoad();
    // Command entries of the fixed commands (command list rows in lower case).
    // The new editor row at Index (appended beyond the last row), or nullptr.
    QTreeWidgetItem *List_AddCommand(int Index, const QString &Command);
    // Sends the command to the live list at Target; false when nothing was
    // sent. The playout system's answer arrives later in Done.
    bool BOSS_InsCommand(const TLiveTarget &Target, const QString &Command, bool Local,
                         std::function<void(bool)> Done = {});
    // Runs a fixed command now, in the background; false when nothing was
    // sent. The playout system's answer arrives later in Done.
    bool SendCommandEntry(const QString &Command, bool Local, std::function<void(TLiveOutcome)> Done = {});
    // Adding, dragging, pre-listening, start times, the lists' menus and hints.
    TPlaylistEntries *Entries() const { return FEntries; }
    bool PlayListMove(int PosAlt, int PosNeu);
    // The file tab lists ServerDir in the background; Done(Ok) when shown.
    void ShowFtpFolder(const QString &ServerDir, std::function<void(bool)> Done = {});
    // UI texts and voice guide
    void ApplyTexts();
    void SetSpeechToggleOn(bool On);
    void SetSpeechToggleVisible(bool Visible);

protected:
    void showEvent(QShowEvent *Event) override;
    void closeEvent(QCloseEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;

private:
    void CreateControls();
    void InstallFilePanels();
    void InstallSourceLists();
    void InstallSongSearch();
    void EnsureSettingsMenuItem();
    void InstallFocusSpeech();
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void DrawMsgPanel(QPainter &P, const QRect &R, const QString &Text);

    QHash<QString, QAction *> FActions;
    THandlerTable FHandlerTable;
    std::unique_ptr<IFilePanelsHost> FFilePanelsHost;
    std::unique_ptr<TFilePanels> FFilePanels;
    std::unique_ptr<ITransferProgressView> FTransferView;
    std::unique_ptr<IFileSearchHost> FFileSearchHost;
    std::unique_ptr<TFileSearch> FFileSearch;
    std::unique_ptr<ISongSearchHost> FSongSearchHost;
    std::unique_ptr<TSongSearch> FSongSearch;
    TOnAirRefresh *FOnAirFeed = nullptr;
    quint64 FTickCount = 0;
    TAlarmState FAlarm;
    QString CurrentHint() const;

    bool FTerminating = false;
    bool FShown = false;
    bool FDestroyed = false;
    bool FTabBossVisible = true, FTabOnAirPLVisible = false, FPnlTopVisible = false;
    QString FStyleName = QStringLiteral("Windows10 Dark");
    // Server profiles and locations
    std::shared_ptr<IProfileLinks> FProfileLinks;
    std::shared_ptr<TTrackDbLink> FTrackDb;
    // Playlists, sending, cue mark
    void InstallPlaylistHandlers();
    void InstallEntries();
    void SendDone();
    void SendFetched(const TSendJob &Sent, const QString &Caption, bool Loaded, const QByteArray &Data);
    void InstallPlaylistEditor();
    TCueMarkState FCue;
    int FCueColumnIndex = -1;
    void InstallPresetTree();
    TPresetTree *FPresets = nullptr;
    std::unique_ptr<IPresetTreeHost> FPresetTreeHost;
    std::unique_ptr<IStandortMenuHost> FStandortHost;
    TStandortMenu *FStandortMenu = nullptr;
    std::unique_ptr<IKeyControlHost> FKeyHost;
    TKeyControl *FKeys = nullptr;
    TFileDrop *FDrops = nullptr;
    std::unique_ptr<IFileDropHost> FFileDropHost;
    std::unique_ptr<IPlaylistEntriesHost> FEntriesHost;
    TPlaylistEntries *FEntries = nullptr;
    TMainAudio *FAudio = nullptr;
    std::unique_ptr<IMainAudioHost> FAudioHost;
    TMainPlayer *FMainPlayer = nullptr;
    std::unique_ptr<IMainPlayerHost> FMainPlayerHost;
    TTagsPanel *FTagsPanel = nullptr;
    // The tags panel, its cue editor and waveform tools see the window through this (mainform_tags.cpp).
    std::unique_ptr<ITagsHost> FTagsHost;
    void InstallTagsPanel();
    TPlaylistEditor *FEditor = nullptr;
    std::unique_ptr<IPlaylistEditorHost> FEditorHost;
};

// The one main window (nullptr before it exists and after it is gone).
extern TMainForm *MainForm;

// Log the exception and show the standard error box.
void AppException(const char *ClassName, const QString &Message);
