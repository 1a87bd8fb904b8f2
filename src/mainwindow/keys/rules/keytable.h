#pragma once
// The main window's keys as data. Each row says: this key with these
// modifiers, in this state of the window, runs this action. Two tables: the
// shortcut stage (Ctrl and Alt combinations, Escape and the keys that must
// beat the focused control) and the key preview (function keys, the cue
// editor's keys). A key no row takes passes on to the focused control.
// Nothing here touches a widget: the window fills a TKeyState and runs the
// action it gets back (keycontrol.cpp).

#include <QList>
#include <Qt>

enum class TKeyAct {
    PassOn,
    // Shortcut stage
    StopRunning,      // Esc: stop the file search and the admin tool
    AdminMenu,        // Ctrl+Alt+Shift+A
    Launchpad,        // Ctrl+Alt+L: the pad window (false: no Launchpad host)
    Swallow,          // consumed, nothing happens
    OnAirScreen,      // Ctrl+Alt+O
    CueMark,          // Ctrl+Alt+Enter/Up/Down
    RecordVT,         // Ctrl+R: voice-track page, start or stop recording
    PlayerPause,      // bPauseClick
    PlayerPlay,       // bPlayClick
    StreamStop,       // Ctrl+P on a stream (it cannot pause): bStopClick
    OpenRow,          // Ctrl+P on a playable row: as its double click
    PlayerIdle,       // Ctrl+P with nothing to play or pause: says so
    LiveStart,        // BitBtnLiveClick
    LiveStop,         // bStopClick
    SpeechToggle,     // PnlTopSpeakClick
    SongRequests,     // ShowSongReqForm
    ListenerMessages, // ShowMsgForm
    Paste,            // FileFromClipbrd (false: nothing uploaded)
    TrackEdit,        // TrkEdit1Execute on the focused source list
    FileEdit,         // FTPEdit1Execute
    SongSearchClose,
    SongSearchOpen,
    TagsToggle,       // BitBtnTagsClick
    TagsNoFile,       // Ctrl+T with no file in the player: says so
    SayRow,           // Space on a source list's chosen row: the row said again
    TagsUndo,         // TagsNav with TagsUndo1
    TagsUndoNone,     // Ctrl+Z with nothing to take back: says so
    TagsSave,
    PlaylistSaveAsk,  // Ctrl+S in the playlist editor
    PlaylistSaveNone, // Ctrl+S in the playlist editor with nothing to save: said
    PresetSaveAsk,    // Ctrl+S on the preset page
    SelectAll,        // Ctrl+A: every row but the folders
    CueSetAudition,   // Space in the cue editor while playing
    RecordStop,       // Space while recording
    TagsSetCue,       // TagsNav with TagsSet1
    TagsPauseOrPlay,  // P in the cue editor
    ListDelete,       // Delete in a list with a selection
    PresetDelete,     // Delete in the preset tree
    // Key preview, cue editor
    WaveFull,         // Alt+Enter
    CueHelp,          // F11: help chapter "cue_editor"
    CueSelect,        // F1..F10: cue row 1..10
    TagsStep,         // L/K: step the play position
    TagsAudition,     // O: TagsNav with TagsPre1
    TagsPlay,         // I: TagsNav with TagsPlay1
    TagsBegin,        // Home: TagsNav with TagsBeg1
    TagsEnd,          // End: TagsNav with TagsEnd1
    CueDelete,        // Delete: the selected row's delete button
    // Key preview, main window
    Reload,           // F5 on the focused list
    VersionHistory,   // F12
    Help,             // F1
    Settings,         // F10
    ProfileManager,   // F11
    Scheduler,        // F9
    LeftPage,         // Shift+F1..F4
    SourcePage,       // Shift+F5..F12
};

// Which control has the focus, as far as the keys care.
enum class TKeyFocus { None, Edit, PlayList, OnAirList, ListFTP, SourceList, ListBoss, PreTree, ValueList, OtherList };
enum class TKeyPage { Other, Play, FTP, Preset, OnAir };

// What the rows look at. The window fills it right before a key is judged.
struct TKeyState {
    TKeyFocus Focus = TKeyFocus::None;
    bool InEdit = false;           // the focus is in an edit field or its child editor
    bool ListMultiSelect = false;  // the focused list view allows several rows
    int ListSelected = 0;          // selected rows of the focused list view
    bool CurrentChosen = false;    // the focused list view's current row is selected
    bool ListOnePlayable = false;  // exactly one selected row, a song, jingle, playing or played entry
    bool ListFolderSet = false;    // the focused list's folder is known (F5)
    int SourceIndex = -1;          // 0 Song .. 6 Cont when a source list has the focus
    bool PreTreeSelected = false;
    TKeyPage Page = TKeyPage::Other;
    bool OnAirTabVisible = false, BossTabVisible = false;
    bool PlaylistNamed = false;    // PnlPlay shows a playlist
    bool SearchRunning = false, AdminRunning = false;
    bool TagsShown = false, SearchShown = false;
    bool PauseEnabled = false, PlayEnabled = false, LiveEnabled = false;
    bool StationLive = false, StreamRunning = false;
    bool SpeechExists = false, MsgWatch = false, UploadDir = false;
    bool PlayerLoaded = false, PlayerPlaying = false, Recording = false;
    bool CueSelected = false, CuesOrTagsModified = false;
    bool CuesLoading = false; // the tags panel's values are still being read
    bool TagsUndoEnabled = false, TagsSetEnabled = false;
    bool PlaylistChanged = false, PresetModified = false;
};

// The actions of the matching rows, first row first. The window runs them in
// this order until one reports that it handled the key (most always do); an
// empty list means the key passes on.
QList<TKeyAct> ShortCutActions(const TKeyState &S, int Key, Qt::KeyboardModifiers Mods);
QList<TKeyAct> KeyDownActions(const TKeyState &S, int Key, Qt::KeyboardModifiers Mods);

// The first action or PassOn (what a table test checks).
TKeyAct ShortCutAction(const TKeyState &S, int Key, Qt::KeyboardModifiers Mods);
TKeyAct KeyDownAction(const TKeyState &S, int Key, Qt::KeyboardModifiers Mods);

// The cue editor's step (L ahead, K back) in ms: 10, with Shift 100, with
// Ctrl 1000.
int TagsStepMs(int Key, Qt::KeyboardModifiers Mods);
