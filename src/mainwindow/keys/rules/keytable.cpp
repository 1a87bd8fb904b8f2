/*
 * Decides which actions a key press asks for, from the key, its modifiers and a snapshot of the
 * window's state, and runs none of them itself. Each of the two stages has its own table, and one
 * shared matcher walks it from top to bottom, collecting the action of every row that fits. Row
 * order is therefore part of the meaning: the single-action functions take the first hit, and a
 * row that passes the key on ends the walk. Nothing is remembered between calls, so the caller
 * must supply a current state each time.
 */
#include "keytable.h"

namespace {
// Bits for Shift, Ctrl and Alt, joined with | in the rows: C | A is 6.
enum : unsigned { S = 1, C = 2, A = 4 };
// Lies outside Qt's key codes, which are not negative, so it cannot be mistaken for a real key.
constexpr int AnyKey = -1;

using TWhen = bool (*)(const TKeyState &, int Key);

// All modifiers in Need must be held and none in Refuse. A modifier in neither is ignored: Need C
// with Refuse A fits Ctrl+R and Ctrl+Shift+R, but not Ctrl+Alt+R.
struct TKeyRow {
    int Key, KeyTo; // a range of keys (KeyTo 0: just Key)
    unsigned Need, Refuse;
    TWhen When;     // nullptr: always
    TKeyAct Act;    // PassOn: the key passes on, no later row is looked at
};

// PreTree and ValueList fall under default, so the rows for Ctrl+A and for opening a row with
// Ctrl+P do not apply there.
bool IsList(TKeyFocus F) {
    switch (F) {
    case TKeyFocus::PlayList:
    case TKeyFocus::OnAirList:
    case TKeyFocus::ListFTP:
    case TKeyFocus::SourceList:
    case TKeyFocus::ListBoss:
    case TKeyFocus::OtherList: return true;
    default: return false;
    }
}

// Index of the VT page among the source pages, the one source list whose rows the Delete key acts
// on.
constexpr int SrcVT = 1;

// Enter and Return are the same key here; Qt gives them as two.
constexpr int Ret = Qt::Key_Return;

// Several rows for one key form an ordered list of candidates. Ctrl+Alt+L yields Launchpad, then
// Swallow. Ctrl+P with a running stream and pause enabled yields StreamStop before PlayerPause,
// and PlayerIdle comes last because its row has no condition; moved up, it would become the first
// action in every state.
const TKeyRow kShortCut[] = {
    {Qt::Key_Escape, 0, 0, C | A, [](const TKeyState &s, int) { return s.SearchRunning || s.AdminRunning; },
     TKeyAct::StopRunning},
    {Qt::Key_A, 0, S | C | A, 0, nullptr, TKeyAct::AdminMenu},
    {Qt::Key_L, 0, C | A, 0, nullptr, TKeyAct::Launchpad},
    {Qt::Key_L, 0, C | A, 0, nullptr, TKeyAct::Swallow},
    {Qt::Key_O, 0, C | A, 0, nullptr, TKeyAct::OnAirScreen},
    {Ret, 0, C | A, 0, nullptr, TKeyAct::CueMark},
    {Qt::Key_Up, 0, C | A, 0, nullptr, TKeyAct::CueMark},
    {Qt::Key_Down, 0, C | A, 0, nullptr, TKeyAct::CueMark},
    {Qt::Key_R, 0, C, A, nullptr, TKeyAct::RecordVT},
    {Qt::Key_P, 0, C, A, [](const TKeyState &s, int) { return s.StreamRunning; }, TKeyAct::StreamStop},
    {Qt::Key_P, 0, C, A, [](const TKeyState &s, int) { return s.PauseEnabled; }, TKeyAct::PlayerPause},
    {Qt::Key_P, 0, C, A, [](const TKeyState &s, int) { return s.PlayEnabled; }, TKeyAct::PlayerPlay},
    {Qt::Key_P, 0, C, A, [](const TKeyState &s, int) { return IsList(s.Focus) && s.ListOnePlayable; },
     TKeyAct::OpenRow},
    {Qt::Key_P, 0, C, A, nullptr, TKeyAct::PlayerIdle},
    {Qt::Key_L, 0, C, A, [](const TKeyState &s, int) { return !s.TagsShown && s.LiveEnabled && s.StationLive; },
     TKeyAct::LiveStart},
    {Qt::Key_L, 0, C, A, [](const TKeyState &s, int) { return !s.TagsShown && s.StreamRunning && s.StationLive; },
     TKeyAct::LiveStop},
    {Qt::Key_M, 0, C, A, [](const TKeyState &s, int) { return s.SpeechExists; }, TKeyAct::SpeechToggle},
    // Without the on-air page (no playout for requests) and without a message
    // folder they say why nothing opens.
    {Qt::Key_W, 0, C, A, [](const TKeyState &s, int) { return !s.TagsShown; }, TKeyAct::SongRequests},
    {Qt::Key_N, 0, C, A, [](const TKeyState &s, int) { return !s.TagsShown; }, TKeyAct::ListenerMessages},
    // In an edit field Ctrl+V pastes text.
    {Qt::Key_V, 0, C, A, [](const TKeyState &s, int) { return s.UploadDir && !s.InEdit; }, TKeyAct::Paste},
    {Qt::Key_E, 0, C, A, [](const TKeyState &s, int) { return !s.TagsShown && s.Focus == TKeyFocus::SourceList; },
     TKeyAct::TrackEdit},
    {Qt::Key_E, 0, C, A, [](const TKeyState &s, int) { return !s.TagsShown; }, TKeyAct::FileEdit},
    {Qt::Key_F, 0, C, A, [](const TKeyState &s, int) { return s.SearchShown; }, TKeyAct::SongSearchClose},
    {Qt::Key_F, 0, C, A, nullptr, TKeyAct::SongSearchOpen},
    {Qt::Key_T, 0, C, A, [](const TKeyState &s, int) { return s.TagsShown || s.PlayerLoaded; }, TKeyAct::TagsToggle},
    {Qt::Key_T, 0, C, A, nullptr, TKeyAct::TagsNoFile},
    // In an edit field Ctrl+Z undoes typing.
    {Qt::Key_Z, 0, C, A,
     [](const TKeyState &s, int) {
         // Whenever this holds, the looser condition of the next row holds too, so this row has to
         // stay above it. With no cue selected or undo disabled, only TagsUndoNone is left.
         return s.TagsShown && s.Focus != TKeyFocus::ValueList && !s.InEdit && s.CueSelected && s.TagsUndoEnabled;
     },
     TKeyAct::TagsUndo},
    // Nothing (more) to take back is said, not passed on in silence.
    {Qt::Key_Z, 0, C, A,
     [](const TKeyState &s, int) { return s.TagsShown && s.Focus != TKeyFocus::ValueList && !s.InEdit; },
     TKeyAct::TagsUndoNone},
    // While the values are read there is nothing to save yet: the panel says so.
    {Qt::Key_S, 0, C, A,
     [](const TKeyState &s, int) { return s.TagsShown && (s.CuesOrTagsModified || s.CuesLoading); },
     TKeyAct::TagsSave},
    {Qt::Key_S, 0, C, A,
     [](const TKeyState &s, int) { return !s.TagsShown && s.Page == TKeyPage::Play && s.PlaylistChanged; },
     TKeyAct::PlaylistSaveAsk},
    {Qt::Key_S, 0, C, A,
     [](const TKeyState &s, int) { return !s.TagsShown && s.Page == TKeyPage::Play && !s.PlaylistChanged; },
     TKeyAct::PlaylistSaveNone},
    {Qt::Key_S, 0, C, A,
     [](const TKeyState &s, int) { return !s.TagsShown && s.Page == TKeyPage::Preset && s.PresetModified; },
     TKeyAct::PresetSaveAsk},
    {Qt::Key_A, 0, C, A, [](const TKeyState &s, int) { return IsList(s.Focus) && s.ListMultiSelect; },
     TKeyAct::SelectAll},
    // Space, P and Delete type or act on the text in an edit field.
    {Qt::Key_Space, 0, 0, C,
     [](const TKeyState &s, int) { return !s.InEdit && s.TagsShown && s.CueSelected && s.PlayerPlaying; },
     TKeyAct::CueSetAudition},
    {Qt::Key_Space, 0, 0, C, [](const TKeyState &s, int) { return !s.InEdit && s.Recording; }, TKeyAct::RecordStop},
    // On a source list's chosen row Qt changes nothing: the row is said.
    {Qt::Key_Space, 0, 0, C | S | A,
     [](const TKeyState &s, int) { return s.Focus == TKeyFocus::SourceList && s.ListSelected == 1 && s.CurrentChosen; },
     TKeyAct::SayRow},
    {Ret, 0, S, C, [](const TKeyState &s, int) { return s.TagsShown && s.CueSelected && s.TagsSetEnabled; },
     TKeyAct::TagsSetCue},
    {Qt::Key_P, 0, 0, C,
     [](const TKeyState &s, int) { return s.TagsShown && s.Focus != TKeyFocus::ValueList && !s.InEdit; },
     TKeyAct::TagsPauseOrPlay},
    {Qt::Key_Delete, 0, 0, C,
     [](const TKeyState &s, int) {
         // With nothing selected, or while text is being edited, the row does not fit and Delete
         // stays with the focused control.
         if (s.InEdit || s.ListSelected <= 0)
             return false;
         // Source lists other than VT are left out on purpose of the condition: with the focus in
         // index 0, for example, Delete finds no row here.
         return s.Focus == TKeyFocus::PlayList || s.Focus == TKeyFocus::OnAirList || s.Focus == TKeyFocus::ListFTP ||
                (s.Focus == TKeyFocus::SourceList && s.SourceIndex == SrcVT);
     },
     TKeyAct::ListDelete},
    {Qt::Key_Delete, 0, 0, C,
     [](const TKeyState &s, int) { return !s.InEdit && s.Focus == TKeyFocus::PreTree && s.PreTreeSelected; },
     TKeyAct::PresetDelete},
};

// The rows that pass every key on act as barriers. With the tags panel shown, the first stops the
// walk when the value list has the focus, so L reaches that list, while F1 to F11 and Alt+Enter
// stand above it and still work. The second keeps all the main window's rows out of reach, so a
// new key for the panel belongs above it.
const TKeyRow kKeyDown[] = {
    // While the tags panel is shown: the cue editor's keys, nothing else.
    {Ret, 0, A, S | C, [](const TKeyState &s, int) { return s.TagsShown; }, TKeyAct::WaveFull},
    {Qt::Key_F11, 0, 0, S | C | A, [](const TKeyState &s, int) { return s.TagsShown; }, TKeyAct::CueHelp},
    {Qt::Key_F1, Qt::Key_F10, 0, S | C | A, [](const TKeyState &s, int) { return s.TagsShown; }, TKeyAct::CueSelect},
    {AnyKey, 0, 0, 0, [](const TKeyState &s, int) { return s.TagsShown && s.Focus == TKeyFocus::ValueList; },
     TKeyAct::PassOn},
    {Qt::Key_L, 0, 0, 0, [](const TKeyState &s, int) { return s.TagsShown && !s.InEdit; }, TKeyAct::TagsStep},
    {Qt::Key_K, 0, 0, 0, [](const TKeyState &s, int) { return s.TagsShown && !s.InEdit; }, TKeyAct::TagsStep},
    {Qt::Key_O, 0, 0, 0, [](const TKeyState &s, int) { return s.TagsShown && !s.InEdit; }, TKeyAct::TagsAudition},
    {Qt::Key_I, 0, 0, 0, [](const TKeyState &s, int) { return s.TagsShown && !s.InEdit; }, TKeyAct::TagsPlay},
    // Home, End and Delete move or delete in an edit field.
    {Qt::Key_Home, 0, 0, S | C | A, [](const TKeyState &s, int) { return s.TagsShown && !s.InEdit; },
     TKeyAct::TagsBegin},
    {Qt::Key_End, 0, 0, S | C | A, [](const TKeyState &s, int) { return s.TagsShown && !s.InEdit; },
     TKeyAct::TagsEnd},
    {Ret, 0, S, 0, [](const TKeyState &s, int) { return s.TagsShown && s.CueSelected; }, TKeyAct::TagsSetCue},
    {Qt::Key_Delete, 0, 0, S | C | A,
     [](const TKeyState &s, int) { return s.TagsShown && s.CueSelected && !s.InEdit; }, TKeyAct::CueDelete},
    {AnyKey, 0, 0, 0, [](const TKeyState &s, int) { return s.TagsShown; }, TKeyAct::PassOn},

    // The main window.
    {Qt::Key_F5, 0, 0, S,
     [](const TKeyState &s, int) {
         // Only a focus with something to read again takes F5: the playlist needs a name and a
         // source list a folder. Elsewhere, ListBoss included, the row does not fit.
         switch (s.Focus) {
         case TKeyFocus::PlayList: return s.PlaylistNamed;
         case TKeyFocus::ListFTP:
         case TKeyFocus::OnAirList:
         case TKeyFocus::PreTree: return true;
         case TKeyFocus::SourceList: return s.ListFolderSet;
         default: return false;
         }
     },
     TKeyAct::Reload},
    {Qt::Key_F12, 0, 0, S, nullptr, TKeyAct::VersionHistory},
    {Qt::Key_F1, 0, 0, S | C | A, nullptr, TKeyAct::Help},
    {Qt::Key_F10, 0, 0, S, nullptr, TKeyAct::Settings},
    {Qt::Key_F11, 0, 0, S, nullptr, TKeyAct::ProfileManager},
    {Qt::Key_F9, 0, 0, S, nullptr, TKeyAct::Scheduler},
    {Qt::Key_F1, 0, S, 0, [](const TKeyState &s, int) { return s.Focus != TKeyFocus::PlayList; }, TKeyAct::LeftPage},
    {Qt::Key_F2, 0, S, 0, [](const TKeyState &s, int) { return s.Focus != TKeyFocus::ListFTP; }, TKeyAct::LeftPage},
    {Qt::Key_F3, 0, S, 0, [](const TKeyState &s, int) { return s.Focus != TKeyFocus::PreTree; }, TKeyAct::LeftPage},
    {Qt::Key_F4, 0, S, 0,
     [](const TKeyState &s, int) { return s.Focus != TKeyFocus::OnAirList && s.OnAirTabVisible; },
     TKeyAct::LeftPage},
    {Qt::Key_F5, Qt::Key_F11, S, 0,
     [](const TKeyState &s, int Key) {
         // Key is the key pressed, not the start of the range: Shift+F7 gives 2, the third source
         // page. The row is skipped only when that page's list already has the focus.
         return s.Focus != TKeyFocus::SourceList || s.SourceIndex != Key - Qt::Key_F5;
     },
     TKeyAct::SourcePage},
    {Qt::Key_F12, 0, S, 0,
     [](const TKeyState &s, int) { return s.Focus != TKeyFocus::ListBoss && s.BossTabVisible; },
     TKeyAct::SourcePage},
};

// Other modifiers are dropped, among them the keypad flag Qt sets for the number pad, so they can
// neither satisfy nor block a row.
unsigned ModBits(Qt::KeyboardModifiers M) {
    unsigned b = 0;
    if (M.testFlag(Qt::ShiftModifier))
        b |= S;
    if (M.testFlag(Qt::ControlModifier))
        b |= C;
    if (M.testFlag(Qt::AltModifier))
        b |= A;
    return b;
}

// The array size is deduced, so rows can be added to either table without a count to maintain.
template <size_t N>
QList<TKeyAct> Match(const TKeyRow (&Rows)[N], const TKeyState &St, int Key, Qt::KeyboardModifiers Mods) {
    // The rows name only Return; without this the keypad's Enter would match none of them.
    if (Key == Qt::Key_Enter)
        Key = Qt::Key_Return;
    const unsigned m = ModBits(Mods);
    QList<TKeyAct> r;
    for (const TKeyRow &row : Rows) {
        // KeyTo 0 switches the range test off. With F1 to F10 given, F4 fits and F11 does not.
        const bool keyOk = row.Key == AnyKey || Key == row.Key || (row.KeyTo && Key >= row.Key && Key <= row.KeyTo);
        // For Ctrl+Shift+S m is 3. Against Need 2 and Refuse 4, 3 & 2 is 2 and 3 & 4 is 0, so the
        // row stays in play.
        if (!keyOk || (m & row.Need) != row.Need || (m & row.Refuse) != 0)
            continue;
        if (row.When && !row.When(St, Key))
            continue;
        // Ends the walk but keeps what was collected: F3 with the tags panel shown has already
        // added CueSelect when it meets the barrier.
        if (row.Act == TKeyAct::PassOn)
            break;
        // The walk goes on after a hit, so later rows for the same key add their actions behind
        // this one.
        r << row.Act;
    }
    return r;
}
} // namespace

// The parameter S hides the Shift bit of the same name inside this function.
QList<TKeyAct> ShortCutActions(const TKeyState &S, int Key, Qt::KeyboardModifiers Mods) {
    return Match(kShortCut, S, Key, Mods);
}

// An empty list means that no row wants the key, or that a barrier came first; the two cases look
// alike to the caller.
QList<TKeyAct> KeyDownActions(const TKeyState &S, int Key, Qt::KeyboardModifiers Mods) {
    return Match(kKeyDown, S, Key, Mods);
}

// Only the first candidate counts here: Ctrl+Alt+L gives Launchpad and Swallow is not reported. No
// candidate at all becomes PassOn.
TKeyAct ShortCutAction(const TKeyState &S, int Key, Qt::KeyboardModifiers Mods) {
    const QList<TKeyAct> r = ShortCutActions(S, Key, Mods);
    return r.isEmpty() ? TKeyAct::PassOn : r.first();
}

TKeyAct KeyDownAction(const TKeyState &S, int Key, Qt::KeyboardModifiers Mods) {
    const QList<TKeyAct> r = KeyDownActions(S, Key, Mods);
    return r.isEmpty() ? TKeyAct::PassOn : r.first();
}

// Step in milliseconds, negative for K and positive for any other key.
int TagsStepMs(int Key, Qt::KeyboardModifiers Mods) {
    // Ctrl is tested first and so wins over Shift: L alone gives 10, Shift+K gives -100, and
    // Ctrl+Shift+K gives -1000.
    const int ms = Mods.testFlag(Qt::ControlModifier) ? 1000 : Mods.testFlag(Qt::ShiftModifier) ? 100 : 10;
    return Key == Qt::Key_K ? -ms : ms;
}
