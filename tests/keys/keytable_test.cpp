// The key tables as data: (state, key) -> the action that runs or pass-on.
#include "mainwindow/keys/rules/keytable.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace {
constexpr Qt::KeyboardModifiers None = Qt::NoModifier;
constexpr Qt::KeyboardModifier Sh = Qt::ShiftModifier, Ct = Qt::ControlModifier, Al = Qt::AltModifier;

// Names which of the two tables a case asks. The same key can differ between them: with the cue
// editor shown, Ctrl+Alt+Enter is CueMark in the ShortCut stage and passes on in the KeyDown
// stage.
enum class Stage { ShortCut, KeyDown };

// One row: the state, the key and the single action expected. Set changes only the fields that
// matter to the case, and a null Set means the default state. PassOn as the expected action means
// that the table claims nothing for this key.
struct TCase {
    const char *Name;
    std::function<void(TKeyState &)> Set;
    int Key;
    Qt::KeyboardModifiers Mods;
    Stage Where;
    TKeyAct Expect;
};

// Each case gets a new TKeyState, so no flag carries over and the order of the rows does not
// matter. The actions are compared as numbers, so a failure prints two integers; look them up in
// TKeyAct.
void Check(const TCase &C) {
    TKeyState s;
    if (C.Set)
        C.Set(s);
    const TKeyAct got = C.Where == Stage::ShortCut ? ShortCutAction(s, C.Key, C.Mods) : KeyDownAction(s, C.Key, C.Mods);
    EXPECT_EQ(int(got), int(C.Expect)) << C.Name;
}
} // namespace

// Cases for ShortCutAction. Many come in pairs that differ in one flag, so that a failure points
// at the condition that broke. When a condition in the table changes, change both halves of its
// pair.
TEST(KeyTable, ShortCutStage) {
    // Returns a setter for cases that need nothing but a focus. F is captured by value because the
    // setter runs long after this call has returned.
    auto focus = [](TKeyFocus F) { return [F](TKeyState &s) { s.Focus = F; }; };
    const TCase cases[] = {
        {"Esc while a search runs", [](TKeyState &s) { s.SearchRunning = true; }, Qt::Key_Escape, None, Stage::ShortCut,
         TKeyAct::StopRunning},
        {"Esc while an admin tool runs", [](TKeyState &s) { s.AdminRunning = true; }, Qt::Key_Escape, None,
         Stage::ShortCut, TKeyAct::StopRunning},
        {"Esc while nothing runs passes on", nullptr, Qt::Key_Escape, None, Stage::ShortCut, TKeyAct::PassOn},
        {"Ctrl+Alt+Shift+A", nullptr, Qt::Key_A, Ct | Al | Sh, Stage::ShortCut, TKeyAct::AdminMenu},
        {"Ctrl+Alt+A without Shift passes on", nullptr, Qt::Key_A, Ct | Al, Stage::ShortCut, TKeyAct::PassOn},
        {"Ctrl+Alt+L", nullptr, Qt::Key_L, Ct | Al, Stage::ShortCut, TKeyAct::Launchpad},
        {"Ctrl+Alt+O", nullptr, Qt::Key_O, Ct | Al, Stage::ShortCut, TKeyAct::OnAirScreen},
        {"Ctrl+Alt+Enter", nullptr, Qt::Key_Enter, Ct | Al, Stage::ShortCut, TKeyAct::CueMark},
        {"Ctrl+Alt+Down", nullptr, Qt::Key_Down, Ct | Al, Stage::ShortCut, TKeyAct::CueMark},
        {"Alt+Down alone passes on", nullptr, Qt::Key_Down, Al, Stage::ShortCut, TKeyAct::PassOn},
        {"Ctrl+R", nullptr, Qt::Key_R, Ct, Stage::ShortCut, TKeyAct::RecordVT},
        {"Ctrl+P pauses first", [](TKeyState &s) { s.PauseEnabled = s.PlayEnabled = true; }, Qt::Key_P, Ct,
         Stage::ShortCut, TKeyAct::PlayerPause},
        {"Ctrl+P plays", [](TKeyState &s) { s.PlayEnabled = true; }, Qt::Key_P, Ct, Stage::ShortCut,
         TKeyAct::PlayerPlay},
        {"Ctrl+P opens a playable row",
         [](TKeyState &s) {
             // Pause and play stay disabled, so Ctrl+P gets as far as the row. ListOnePlayable is
             // what counts: the next case has a list in focus but no playable row and ends in
             // PlayerIdle.
             s.Focus = TKeyFocus::SourceList;
             s.ListOnePlayable = true;
         },
         Qt::Key_P, Ct, Stage::ShortCut, TKeyAct::OpenRow},
        {"Ctrl+P on a folder row says there is nothing to play", focus(TKeyFocus::ListFTP), Qt::Key_P, Ct,
         Stage::ShortCut, TKeyAct::PlayerIdle},
        {"Ctrl+P on a stream stops it (it cannot pause)",
         [](TKeyState &s) {
             // The row alone would give OpenRow, as in the case above. StreamRunning must win, or
             // Ctrl+P would open a file while the stream is still running.
             s.StreamRunning = true;
             s.Focus = TKeyFocus::SourceList;
             s.ListOnePlayable = true;
         },
         Qt::Key_P, Ct, Stage::ShortCut, TKeyAct::StreamStop},
        {"Ctrl+P after a stream ended says there is nothing to play", nullptr, Qt::Key_P, Ct, Stage::ShortCut,
         TKeyAct::PlayerIdle},
        {"Ctrl+L starts the live stream",
         [](TKeyState &s) {
             // Both flags are needed to start. With LiveEnabled alone the key passes on, as the
             // case without a live URL shows.
             s.LiveEnabled = true;
             s.StationLive = true;
         },
         Qt::Key_L, Ct, Stage::ShortCut, TKeyAct::LiveStart},
        {"Ctrl+L stops the running stream",
         [](TKeyState &s) {
             // LiveEnabled stays false here: stopping must work from StreamRunning and not depend
             // on the flag that allows a start.
             s.StreamRunning = true;
             s.StationLive = true;
         },
         Qt::Key_L, Ct, Stage::ShortCut, TKeyAct::LiveStop},
        {"Ctrl+L without a live URL passes on", [](TKeyState &s) { s.LiveEnabled = true; }, Qt::Key_L, Ct,
         Stage::ShortCut, TKeyAct::PassOn},
        {"Ctrl+L while the tags panel is shown passes on",
         [](TKeyState &s) {
             // The state that starts the stream, plus TagsShown. The key has to pass on here
             // because the cue editor uses L with Ctrl as a step of its own, 1000 forward in
             // TagsStepMs.
             s.LiveEnabled = s.StationLive = s.TagsShown = true;
         },
         Qt::Key_L, Ct, Stage::ShortCut, TKeyAct::PassOn},
        {"Ctrl+M with a voice", [](TKeyState &s) { s.SpeechExists = true; }, Qt::Key_M, Ct, Stage::ShortCut,
         TKeyAct::SpeechToggle},
        {"Ctrl+M without a voice passes on", nullptr, Qt::Key_M, Ct, Stage::ShortCut, TKeyAct::PassOn},
        {"Ctrl+W", [](TKeyState &s) { s.OnAirTabVisible = true; }, Qt::Key_W, Ct, Stage::ShortCut,
         TKeyAct::SongRequests},
        {"Ctrl+W without the on-air page (says why)", nullptr, Qt::Key_W, Ct, Stage::ShortCut,
         TKeyAct::SongRequests},
        {"Ctrl+N", [](TKeyState &s) { s.MsgWatch = true; }, Qt::Key_N, Ct, Stage::ShortCut,
         TKeyAct::ListenerMessages},
        {"Ctrl+N without a message folder (says why)", nullptr, Qt::Key_N, Ct, Stage::ShortCut,
         TKeyAct::ListenerMessages},
        {"Ctrl+V with an upload folder", [](TKeyState &s) { s.UploadDir = true; }, Qt::Key_V, Ct, Stage::ShortCut,
         TKeyAct::Paste},
        {"Ctrl+V without an upload folder passes on", nullptr, Qt::Key_V, Ct, Stage::ShortCut, TKeyAct::PassOn},
        {"Ctrl+V in an edit field pastes text",
         [](TKeyState &s) {
             // UploadDir alone would give Paste. The focus in an edit field overrides it, so that
             // files are not uploaded when the user means to paste text.
             s.UploadDir = true;
             s.Focus = TKeyFocus::Edit;
             s.InEdit = true;
         },
         Qt::Key_V, Ct, Stage::ShortCut, TKeyAct::PassOn},
        {"Ctrl+E on a source list", focus(TKeyFocus::SourceList), Qt::Key_E, Ct, Stage::ShortCut,
         TKeyAct::TrackEdit},
        {"Ctrl+E elsewhere", focus(TKeyFocus::ListFTP), Qt::Key_E, Ct, Stage::ShortCut, TKeyAct::FileEdit},
        {"Space on a source list's chosen row",
         [](TKeyState &s) {
             // Three things together make Space say the row: a source list in focus, a selected
             // row, and the current row being one of the chosen ones.
             s.Focus = TKeyFocus::SourceList;
             s.ListSelected = 1;
             s.CurrentChosen = true;
         },
         Qt::Key_Space, None, Stage::ShortCut, TKeyAct::SayRow},
        {"Space on a source list's unchosen current row passes on",
         [](TKeyState &s) {
             // The same state without CurrentChosen. A list can have one row selected while the
             // current row is another, so a count of 1 does not prove that the current row is
             // meant.
             s.Focus = TKeyFocus::SourceList;
             s.ListSelected = 1;
         },
         Qt::Key_Space, None, Stage::ShortCut, TKeyAct::PassOn},
        {"Ctrl+F opens the search", nullptr, Qt::Key_F, Ct, Stage::ShortCut, TKeyAct::SongSearchOpen},
        {"Ctrl+F closes the search", [](TKeyState &s) { s.SearchShown = true; }, Qt::Key_F, Ct, Stage::ShortCut,
         TKeyAct::SongSearchClose},
        {"Ctrl+T with a loaded file", [](TKeyState &s) { s.PlayerLoaded = true; }, Qt::Key_T, Ct, Stage::ShortCut,
         TKeyAct::TagsToggle},
        {"Ctrl+T with nothing loaded says so", nullptr, Qt::Key_T, Ct, Stage::ShortCut, TKeyAct::TagsNoFile},
        {"Ctrl+Z undoes a cue",
         [](TKeyState &s) { s.TagsShown = s.CueSelected = s.TagsUndoEnabled = true; }, Qt::Key_Z, Ct,
         Stage::ShortCut, TKeyAct::TagsUndo},
        {"Ctrl+Z with nothing left to undo says so", [](TKeyState &s) { s.TagsShown = s.CueSelected = true; },
         Qt::Key_Z, Ct, Stage::ShortCut, TKeyAct::TagsUndoNone},
        {"Ctrl+Z with no cue chosen says so", [](TKeyState &s) { s.TagsShown = true; }, Qt::Key_Z, Ct,
         Stage::ShortCut, TKeyAct::TagsUndoNone},
        {"Ctrl+Z in the tag grid passes on",
         [](TKeyState &s) {
             // All three flags of the undo case are set, so the focus in the grid is the only
             // reason the key passes on.
             s.TagsShown = s.CueSelected = s.TagsUndoEnabled = true;
             s.Focus = TKeyFocus::ValueList;
         },
         Qt::Key_Z, Ct, Stage::ShortCut, TKeyAct::PassOn},
        {"Ctrl+Z in an edit field undoes typing",
         [](TKeyState &s) {
             // Again the full undo state. Without the edit check, Ctrl+Z would take back a cue
             // while the user is correcting typed text.
             s.TagsShown = s.CueSelected = s.TagsUndoEnabled = true;
             s.Focus = TKeyFocus::Edit;
             s.InEdit = true;
         },
         Qt::Key_Z, Ct, Stage::ShortCut, TKeyAct::PassOn},
        {"Ctrl+S saves cues", [](TKeyState &s) { s.TagsShown = s.CuesOrTagsModified = true; }, Qt::Key_S, Ct,
         Stage::ShortCut, TKeyAct::TagsSave},
        {"Ctrl+S while the cues are read says so", [](TKeyState &s) { s.TagsShown = s.CuesLoading = true; },
         Qt::Key_S, Ct, Stage::ShortCut, TKeyAct::TagsSave},
        {"Ctrl+S asks for the playlist",
         [](TKeyState &s) {
             // The page decides what Ctrl+S refers to, and PlaylistChanged whether there is
             // something to ask about. With the page alone the answer is PlaylistSaveNone, as a
             // later case shows.
             s.Page = TKeyPage::Play;
             s.PlaylistChanged = true;
         },
         Qt::Key_S, Ct, Stage::ShortCut, TKeyAct::PlaylistSaveAsk},
        {"Ctrl+S asks for the preset",
         [](TKeyState &s) {
             // The preset page has its own flag for changes; PlaylistChanged stays false here and
             // plays no part.
             s.Page = TKeyPage::Preset;
             s.PresetModified = true;
         },
         Qt::Key_S, Ct, Stage::ShortCut, TKeyAct::PresetSaveAsk},
        {"Ctrl+S with nothing changed says so", [](TKeyState &s) { s.Page = TKeyPage::Play; }, Qt::Key_S, Ct,
         Stage::ShortCut, TKeyAct::PlaylistSaveNone},
        {"Ctrl+A in a multi-selection list",
         [](TKeyState &s) {
             // The selection mode decides, not just the focus: the next case has a list in focus
             // without ListMultiSelect, and Ctrl+A passes on.
             s.Focus = TKeyFocus::ListFTP;
             s.ListMultiSelect = true;
         },
         Qt::Key_A, Ct, Stage::ShortCut, TKeyAct::SelectAll},
        {"Ctrl+A in a single-selection list passes on", focus(TKeyFocus::OnAirList), Qt::Key_A, Ct, Stage::ShortCut,
         TKeyAct::PassOn},
        {"Space sets the cue and auditions it",
         [](TKeyState &s) { s.TagsShown = s.CueSelected = s.PlayerPlaying = true; }, Qt::Key_Space, None,
         Stage::ShortCut, TKeyAct::CueSetAudition},
        {"Space stops a recording", [](TKeyState &s) { s.Recording = true; }, Qt::Key_Space, None, Stage::ShortCut,
         TKeyAct::RecordStop},
        {"Space in an edit field types while recording",
         [](TKeyState &s) {
             // Recording alone makes Space stop the recording. In an edit field the same key must
             // type a blank, or writing a title would end the recording.
             s.Recording = true;
             s.InEdit = true;
             s.Focus = TKeyFocus::Edit;
         },
         Qt::Key_Space, None, Stage::ShortCut, TKeyAct::PassOn},
        {"Ctrl+Space while recording passes on", [](TKeyState &s) { s.Recording = true; }, Qt::Key_Space, Ct,
         Stage::ShortCut, TKeyAct::PassOn},
        {"Shift+Enter sets the cue", [](TKeyState &s) { s.TagsShown = s.CueSelected = s.TagsSetEnabled = true; },
         Qt::Key_Return, Sh, Stage::ShortCut, TKeyAct::TagsSetCue},
        {"P in the cue editor", [](TKeyState &s) { s.TagsShown = true; }, Qt::Key_P, None, Stage::ShortCut,
         TKeyAct::TagsPauseOrPlay},
        {"P in an edit of the cue editor types",
         [](TKeyState &s) {
             // TagsShown alone makes P pause or play. A plain letter has to stay a letter while an
             // edit field has the focus.
             s.TagsShown = s.InEdit = true;
             s.Focus = TKeyFocus::Edit;
         },
         Qt::Key_P, None, Stage::ShortCut, TKeyAct::PassOn},
        {"P without the cue editor passes on", nullptr, Qt::Key_P, None, Stage::ShortCut, TKeyAct::PassOn},
        {"Delete in the editor with a selection",
         [](TKeyState &s) {
             // One selected row is enough for the editor; the file list without a selection passes
             // Delete on.
             s.Focus = TKeyFocus::PlayList;
             s.ListSelected = 1;
         },
         Qt::Key_Delete, None, Stage::ShortCut, TKeyAct::ListDelete},
        {"Delete in the voice-track list",
         [](TKeyState &s) {
             // Source lists are told apart by SourceIndex. Index 1, the voice tracks, accepts
             // Delete, and 2 selected rows count the same as one.
             s.Focus = TKeyFocus::SourceList;
             s.SourceIndex = 1;
             s.ListSelected = 2;
         },
         Qt::Key_Delete, None, Stage::ShortCut, TKeyAct::ListDelete},
        {"Delete in the song list passes on",
         [](TKeyState &s) {
             // Same focus and a selected row, but index 0: songs must not be deleted with this
             // key, so SourceIndex has to be checked and not only the focus.
             s.Focus = TKeyFocus::SourceList;
             s.SourceIndex = 0;
             s.ListSelected = 1;
         },
         Qt::Key_Delete, None, Stage::ShortCut, TKeyAct::PassOn},
        {"Delete with nothing selected passes on", focus(TKeyFocus::ListFTP), Qt::Key_Delete, None, Stage::ShortCut,
         TKeyAct::PassOn},
        {"Delete in the preset tree",
         [](TKeyState &s) {
             // The preset tree reports its selection in PreTreeSelected, so ListSelected stays 0
             // here and Delete must still work.
             s.Focus = TKeyFocus::PreTree;
             s.PreTreeSelected = true;
         },
         Qt::Key_Delete, None, Stage::ShortCut, TKeyAct::PresetDelete},
        {"Delete in an edit field deletes text",
         [](TKeyState &s) {
             // A row is selected as well, to show that a selection left in a list does not turn
             // Delete in a text field into the deletion of that row.
             s.Focus = TKeyFocus::Edit;
             s.InEdit = true;
             s.ListSelected = 1;
         },
         Qt::Key_Delete, None, Stage::ShortCut, TKeyAct::PassOn},
        {"A plain letter passes on", nullptr, Qt::Key_X, None, Stage::ShortCut, TKeyAct::PassOn},
    };
    for (const TCase &c : cases)
        Check(c);
}

// Cases for KeyDownAction. The cue editor changes the meaning of the function keys: with TagsShown
// F9 selects a cue, without it F9 opens the scheduler. F12 passes on in the cue editor instead of
// opening the version history, so the editor's keys must be decided before the main window's.
TEST(KeyTable, KeyPreviewStage) {
    auto tags = [](TKeyState &s) { s.TagsShown = true; };
    // Adds a selected cue to the state of tags. The pair shows which keys need one: Shift+Enter
    // sets the cue with tagsCue and passes on with tags.
    auto tagsCue = [](TKeyState &s) { s.TagsShown = s.CueSelected = true; };
    auto focus = [](TKeyFocus F) { return [F](TKeyState &s) { s.Focus = F; }; };
    const TCase cases[] = {
        // The cue editor's keys.
        {"Alt+Enter", tags, Qt::Key_Return, Al, Stage::KeyDown, TKeyAct::WaveFull},
        {"Ctrl+Alt+Enter is no full-screen key", tags, Qt::Key_Return, Al | Ct, Stage::KeyDown, TKeyAct::PassOn},
        {"F11 is the cue editor's help", tags, Qt::Key_F11, None, Stage::KeyDown, TKeyAct::CueHelp},
        {"F1 selects cue 1", tags, Qt::Key_F1, None, Stage::KeyDown, TKeyAct::CueSelect},
        {"F9 selects cue 9, no scheduler", tags, Qt::Key_F9, None, Stage::KeyDown, TKeyAct::CueSelect},
        {"F10 selects cue 10, no settings", tags, Qt::Key_F10, None, Stage::KeyDown, TKeyAct::CueSelect},
        {"Ctrl+F1 in the cue editor passes on", tags, Qt::Key_F1, Ct, Stage::KeyDown, TKeyAct::PassOn},
        {"F5 in the cue editor selects cue 5, no reload", tags, Qt::Key_F5, None, Stage::KeyDown, TKeyAct::CueSelect},
        {"F12 in the cue editor passes on", tags, Qt::Key_F12, None, Stage::KeyDown, TKeyAct::PassOn},
        {"L steps", tags, Qt::Key_L, None, Stage::KeyDown, TKeyAct::TagsStep},
        {"Ctrl+K steps back", tags, Qt::Key_K, Ct, Stage::KeyDown, TKeyAct::TagsStep},
        {"O auditions", tags, Qt::Key_O, None, Stage::KeyDown, TKeyAct::TagsAudition},
        {"I plays", tags, Qt::Key_I, None, Stage::KeyDown, TKeyAct::TagsPlay},
        {"Home", tags, Qt::Key_Home, None, Stage::KeyDown, TKeyAct::TagsBegin},
        {"End", tags, Qt::Key_End, None, Stage::KeyDown, TKeyAct::TagsEnd},
        {"Shift+Enter with a cue", tagsCue, Qt::Key_Enter, Sh, Stage::KeyDown, TKeyAct::TagsSetCue},
        {"Shift+Enter without a cue passes on", tags, Qt::Key_Enter, Sh, Stage::KeyDown, TKeyAct::PassOn},
        {"Delete with a cue", tagsCue, Qt::Key_Delete, None, Stage::KeyDown, TKeyAct::CueDelete},
        {"F1 in the tag grid still selects", [](TKeyState &s) { s.TagsShown = true; s.Focus = TKeyFocus::ValueList; },
         Qt::Key_F1, None, Stage::KeyDown, TKeyAct::CueSelect},
        {"L in the tag grid passes on", [](TKeyState &s) { s.TagsShown = true; s.Focus = TKeyFocus::ValueList; },
         Qt::Key_L, None, Stage::KeyDown, TKeyAct::PassOn},
        // Keys that type act on the text of an edit field.
        {"L in an edit types", [](TKeyState &s) { s.TagsShown = s.InEdit = true; }, Qt::Key_L, None, Stage::KeyDown,
         TKeyAct::PassOn},
        {"Home in an edit moves the cursor", [](TKeyState &s) { s.TagsShown = s.InEdit = true; }, Qt::Key_Home, None,
         Stage::KeyDown, TKeyAct::PassOn},
        {"End in an edit moves the cursor", [](TKeyState &s) { s.TagsShown = s.InEdit = true; }, Qt::Key_End, None,
         Stage::KeyDown, TKeyAct::PassOn},
        {"Delete in an edit deletes text", [](TKeyState &s) { s.TagsShown = s.CueSelected = s.InEdit = true; },
         Qt::Key_Delete, None, Stage::KeyDown, TKeyAct::PassOn},
        // The main window.
        {"F5 on the editor with a playlist",
         [](TKeyState &s) {
             // F5 on the editor needs PlaylistNamed besides the focus; the next case leaves it out
             // and passes on. The file tab, the on-air list and the preset tree reload on focus
             // alone.
             s.Focus = TKeyFocus::PlayList;
             s.PlaylistNamed = true;
         },
         Qt::Key_F5, None, Stage::KeyDown, TKeyAct::Reload},
        {"F5 on the editor without a playlist passes on", focus(TKeyFocus::PlayList), Qt::Key_F5, None,
         Stage::KeyDown, TKeyAct::PassOn},
        {"F5 on the file tab", focus(TKeyFocus::ListFTP), Qt::Key_F5, None, Stage::KeyDown, TKeyAct::Reload},
        {"Ctrl+F5 on the file tab", focus(TKeyFocus::ListFTP), Qt::Key_F5, Ct, Stage::KeyDown, TKeyAct::Reload},
        {"F5 on the on-air list", focus(TKeyFocus::OnAirList), Qt::Key_F5, None, Stage::KeyDown, TKeyAct::Reload},
        {"F5 on the preset tree", focus(TKeyFocus::PreTree), Qt::Key_F5, None, Stage::KeyDown, TKeyAct::Reload},
        {"F5 on a source list with a folder",
         [](TKeyState &s) {
             // Any source list may be reloaded once ListFolderSet is true; index 3 stands for one
             // that is neither the songs nor the voice tracks.
             s.Focus = TKeyFocus::SourceList;
             s.SourceIndex = 3;
             s.ListFolderSet = true;
         },
         Qt::Key_F5, None, Stage::KeyDown, TKeyAct::Reload},
        {"F5 on a source list without a folder passes on",
         [](TKeyState &s) {
             // Only ListFolderSet is missing compared with the case above, so it alone decides
             // between Reload and PassOn.
             s.Focus = TKeyFocus::SourceList;
             s.SourceIndex = 3;
         },
         Qt::Key_F5, None, Stage::KeyDown, TKeyAct::PassOn},
        {"F5 in an edit passes on", focus(TKeyFocus::Edit), Qt::Key_F5, None, Stage::KeyDown, TKeyAct::PassOn},
        {"F12", nullptr, Qt::Key_F12, None, Stage::KeyDown, TKeyAct::VersionHistory},
        {"F1", nullptr, Qt::Key_F1, None, Stage::KeyDown, TKeyAct::Help},
        {"Ctrl+F1 does nothing", nullptr, Qt::Key_F1, Ct, Stage::KeyDown, TKeyAct::PassOn},
        {"F10", nullptr, Qt::Key_F10, None, Stage::KeyDown, TKeyAct::Settings},
        {"F11", nullptr, Qt::Key_F11, None, Stage::KeyDown, TKeyAct::ProfileManager},
        {"F9", nullptr, Qt::Key_F9, None, Stage::KeyDown, TKeyAct::Scheduler},
        {"Shift+F1 to the editor", nullptr, Qt::Key_F1, Sh, Stage::KeyDown, TKeyAct::LeftPage},
        {"Shift+F1 in the editor passes on", focus(TKeyFocus::PlayList), Qt::Key_F1, Sh, Stage::KeyDown,
         TKeyAct::PassOn},
        {"Shift+F4 with the on-air page hidden passes on", nullptr, Qt::Key_F4, Sh, Stage::KeyDown, TKeyAct::PassOn},
        {"Shift+F4 with the on-air page", [](TKeyState &s) { s.OnAirTabVisible = true; }, Qt::Key_F4, Sh,
         Stage::KeyDown, TKeyAct::LeftPage},
        {"Shift+F6 to the voice tracks", nullptr, Qt::Key_F6, Sh, Stage::KeyDown, TKeyAct::SourcePage},
        {"Shift+F6 in the voice tracks passes on",
         [](TKeyState &s) {
             // Index 1 is the page Shift+F6 leads to. With the focus already in that list there is
             // nowhere to turn, so the key passes on, just as Shift+F1 does in the editor.
             s.Focus = TKeyFocus::SourceList;
             s.SourceIndex = 1;
         },
         Qt::Key_F6, Sh, Stage::KeyDown, TKeyAct::PassOn},
        {"Shift+F12 with the playout page hidden passes on", nullptr, Qt::Key_F12, Sh, Stage::KeyDown,
         TKeyAct::PassOn},
        {"Shift+F12 with the playout page", [](TKeyState &s) { s.BossTabVisible = true; }, Qt::Key_F12, Sh,
         Stage::KeyDown, TKeyAct::SourcePage},
        {"A plain letter passes on", nullptr, Qt::Key_X, None, Stage::KeyDown, TKeyAct::PassOn},
    };
    for (const TCase &c : cases)
        Check(c);
}

// ShortCutActions returns all the rows that match, in the order they are to be tried, while
// ShortCutAction in the cases above gives the first of them. Each comparison covers the whole
// list, so an added row or a changed order fails as well.
TEST(KeyTable, AFailedActionHandsOnToTheNextRow) {
    // Ctrl+Alt+L without a Launchpad host is still consumed by the next row.
    TKeyState s;
    // The default state is enough, since no flag guards Ctrl+Alt+L. Without the second entry the
    // key would go on to the focused widget whenever the first action could not be carried out.
    EXPECT_EQ(ShortCutActions(s, Qt::Key_L, Ct | Al), (QList<TKeyAct>{TKeyAct::Launchpad, TKeyAct::Swallow}));
    // Ctrl+P: pause, else play, else the row.
    s.PauseEnabled = s.PlayEnabled = s.ListOnePlayable = true;
    // The focus is set to a list because the playable row counts there. StreamRunning stays false,
    // so StreamStop is absent, and PlayerIdle stands last so that the key still gets an answer
    // when the three before it fail.
    s.Focus = TKeyFocus::PlayList;
    EXPECT_EQ(ShortCutActions(s, Qt::Key_P, Ct),
              (QList<TKeyAct>{TKeyAct::PlayerPause, TKeyAct::PlayerPlay, TKeyAct::OpenRow, TKeyAct::PlayerIdle}));
}

// The key gives the sign, L forward and K back, and the modifier gives the size: 10 with none, 100
// with Shift, 1000 with Ctrl.
TEST(KeyTable, TheCueEditorStepsByTheModifier) {
    EXPECT_EQ(TagsStepMs(Qt::Key_L, None), 10);
    EXPECT_EQ(TagsStepMs(Qt::Key_K, None), -10);
    EXPECT_EQ(TagsStepMs(Qt::Key_L, Sh), 100);
    EXPECT_EQ(TagsStepMs(Qt::Key_K, Sh), -100);
    EXPECT_EQ(TagsStepMs(Qt::Key_L, Ct), 1000);
    // With both modifiers held Ctrl wins: the result is -1000, not -100 and not a sum of the two.
    // Ctrl therefore has to be tested before Shift.
    EXPECT_EQ(TagsStepMs(Qt::Key_K, Ct | Sh), -1000);
}
