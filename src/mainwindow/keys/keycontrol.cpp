/*
 * Turns key presses in the main window into actions, with the window's state at that moment
 * deciding what a key means. The event filter takes a press, gathers focus, pages, buttons and
 * host flags into a snapshot and asks the key tables for candidate actions, which are tried in
 * turn until one reports the key as dealt with. Shortcut actions come before key-down actions, and
 * a key that neither takes goes on to the focused widget. Many actions run a host handler by name.
 * The last event passed on and the auto-repeat flag are state kept between these steps.
 */
#include "keycontrol.h"

#include "mainwindow/shell/bilder.h"
#include "core/dialogs.h"
#include "core/entrykinds.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "mainwindow/playlists/rules/entryrules.h"
#include "core/kvxshared.h"
#include "library/admin/ui/admintools.h"
#include "library/libraryservices.h"
#include "library/msgwatch/msgwatch.h"
#include "pads/padservices.h"
#include "widgets/focusannounce.h"
#include "widgets/windowpolicy.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeWidget>

namespace {
const QString kValueList = QStringLiteral("ValueListEditor1");

// Builds the object name of a control in a cue row, counted from 1 with two digits: row 3 and
// "Radio" give "Cue03Radio".
QString CueName(int Row, const char *Kind) {
    return QStringLiteral("Cue%1").arg(Row, 2, 10, QLatin1Char('0')) + QLatin1String(Kind);
}
} // namespace

// The window is the QObject parent, so it deletes this object when it is destroyed itself.
TKeyControl::TKeyControl(IKeyControlHost &Host)
    : QObject(&Host.Window()), FHost(Host), FWindow(&Host.Window()), FW(Host.Widgets()) {
    // Behind the window policy: the keys the tables take are the
    // presenter's keys for what is said too.
    InstallKeyFilter(this);
}

// Climbs from the focused widget to its window, because the focus may sit on an inner part of an
// editor. A combo box counts only when it is editable. The window test comes last, so an editor
// that is itself a window is still recognised.
bool TKeyControl::IsEditFocus(const QWidget *Focus) {
    for (const QWidget *w = Focus; w; w = w->parentWidget()) {
        if (qobject_cast<const QLineEdit *>(w) || qobject_cast<const QTextEdit *>(w) ||
            qobject_cast<const QPlainTextEdit *>(w) || qobject_cast<const QAbstractSpinBox *>(w))
            return true;
        if (auto *c = qobject_cast<const QComboBox *>(w); c && c->isEditable())
            return true;
        if (w->isWindow())
            break;
    }
    return false;
}

// The window's own focus widget, which is remembered even while another window is active;
// QApplication::focusWidget() would then name a widget elsewhere or none.
QWidget *TKeyControl::Focus() const { return FWindow->focusWidget(); }

// Takes a fresh snapshot for the key tables. Nothing is cached, so each call sees what an earlier
// action changed, and a field whose condition is not met keeps its default.
TKeyState TKeyControl::State() const {
    TKeyState s;
    QWidget *focus = Focus();
    s.InEdit = IsEditFocus(focus);
    // The seven folder lists; the last source list is the RadioBOSS page's.
    const QList<QTreeWidget *> sources(FW.SourceLists.begin(), FW.SourceLists.end() - 1);
    auto *valueList = FWindow->findChild<QWidget *>(kValueList);
    // Tested before the general edit case: a cell editor inside the value list would otherwise
    // count as a plain edit field. InEdit is set in either case.
    if (valueList && focus && (focus == valueList || valueList->isAncestorOf(focus)))
        s.Focus = TKeyFocus::ValueList;
    else if (s.InEdit)
        s.Focus = TKeyFocus::Edit;
    else if (focus && focus == FW.PlayList)
        s.Focus = TKeyFocus::PlayList;
    else if (focus && focus == FW.OnAirList)
        s.Focus = TKeyFocus::OnAirList;
    else if (focus && focus == FW.ListFTP)
        s.Focus = TKeyFocus::ListFTP;
    else if (focus && focus == FW.SourceLists.back())
        s.Focus = TKeyFocus::ListBoss;
    else if (focus && focus == FW.PreTree)
        s.Focus = TKeyFocus::PreTree;
    else if (focus && sources.contains(focus)) {
        s.Focus = TKeyFocus::SourceList;
        s.SourceIndex = int(sources.indexOf(focus));
        // Source list 0 belongs to TPanelKind::Song and the next ones to the kinds that follow it,
        // so the order of the enum and that of the lists must agree.
        s.ListFolderSet = !FHost.PanelDir(TPanelKind(int(TPanelKind::Song) + s.SourceIndex)).isEmpty();
    } else if (qobject_cast<QAbstractItemView *>(focus))
        s.Focus = TKeyFocus::OtherList;
    // Filled for any item view, in addition to the focus kind above. The row counts further down
    // need a tree widget and keep their defaults for other views.
    if (auto *view = qobject_cast<QAbstractItemView *>(focus)) {
        // The current row can be unselected, for example after Ctrl+Space in an extended
        // selection, so both are checked.
        s.CurrentChosen = view->selectionModel() && view->currentIndex().isValid() &&
                          view->selectionModel()->isSelected(view->currentIndex());
        s.ListMultiSelect = view->selectionMode() == QAbstractItemView::ExtendedSelection ||
                            view->selectionMode() == QAbstractItemView::MultiSelection;
        if (auto *tree = qobject_cast<QTreeWidget *>(view)) {
            const QList<QTreeWidgetItem *> sel = tree->selectedItems();
            s.ListSelected = int(sel.size());
            // The row kind matters only for a single selected row; with none or several,
            // ListOnePlayable keeps its default.
            if (sel.size() == 1) {
                const int img = RowImage(sel.first());
                s.ListOnePlayable = img == ImgSong || img == ImgJingle || img == ImgPlaying || img == ImgPlayed;
            }
        }
    }
    s.PreTreeSelected = FW.PreTree && !FW.PreTree->selectedItems().isEmpty();
    const QWidget *page = FW.PageCtrlLeft->currentWidget();
    s.Page = page == FW.TabPlay      ? TKeyPage::Play
             : page == FW.TabFTP     ? TKeyPage::FTP
             : page == FW.TabPreset  ? TKeyPage::Preset
             : page == FW.TabOnAirPL ? TKeyPage::OnAir
                                     : TKeyPage::Other;
    s.OnAirTabVisible = FHost.OnAirTabVisible();
    s.BossTabVisible = FHost.BossTabVisible();
    s.PlaylistNamed = !FHost.EditorCaption().isEmpty();
    s.SearchRunning = FHost.SearchRunning();
    s.AdminRunning = ::AdminRunning;
    s.TagsShown = FW.PnlTags && !FW.PnlTags->isHidden();
    s.SearchShown = FW.PnlSearch && !FW.PnlSearch->isHidden();
    // The enabled state of the buttons serves as the player's state here, so whatever enables or
    // disables them also changes what the keys do.
    s.PauseEnabled = FW.BitBtnPause->isEnabled();
    s.PlayEnabled = FW.BitBtnPlay->isEnabled();
    s.LiveEnabled = FW.BitBtnLive->isEnabled();
    // The player plays while only Pause (and Stop) can be pressed.
    s.PlayerPlaying = s.PauseEnabled && !s.PlayEnabled;
    s.StationLive = FHost.StationLive();
    s.StreamRunning = Ask(TKeyHandler::PlayURLThread);
    s.SpeechExists = FHost.SpeechExists();
    s.MsgWatch = MsgWatchEnabled();
    s.UploadDir = FHost.UploadDirSet();
    s.PlayerLoaded = FHost.PlayerLoaded();
    s.Recording = FHost.Recording();
    s.CueSelected = FHost.SelectedCue() >= 0;
    s.CuesOrTagsModified = FHost.CuesOrTagsModified();
    s.CuesLoading = FHost.CuesLoading();
    // An action the host does not have leaves the flag at its default.
    if (QAction *a = FHost.Action(QStringLiteral("TagsUndo1")))
        s.TagsUndoEnabled = a->isEnabled();
    if (QAction *a = FHost.Action(QStringLiteral("TagsSet1")))
        s.TagsSetEnabled = a->isEnabled();
    s.PlaylistChanged = FHost.PlaylistChanged();
    s.PresetModified = FHost.PresetModified();
    return s;
}

// Tries the candidates in table order and stops at the first that Run reports as done; one that
// returns false lets the next have its turn. The keypad flag is dropped so that a keypad key
// matches the same entry as its twin on the main block.
bool TKeyControl::FormShortCut(int Key, Qt::KeyboardModifiers Mods) {
    Mods &= ~Qt::KeypadModifier;
    for (TKeyAct a : ShortCutActions(State(), Key, Mods))
        if (Run(a, Key, Mods))
            return true;
    return false;
}

// Reports success by setting Key to 0, which the event filter reads; an unchanged Key means that
// no action took it.
void TKeyControl::FormKeyDown(int &Key, Qt::KeyboardModifiers Mods) {
    Mods &= ~Qt::KeypadModifier;
    for (TKeyAct a : KeyDownActions(State(), Key, Mods))
        if (Run(a, Key, Mods)) {
            Key = 0;
            return;
        }
}

// An open modal dialog or popup blocks the tables even if the event is addressed to a widget of
// this window.
bool TKeyControl::MineAndFree(QObject *Watched) const {
    auto *w = qobject_cast<QWidget *>(Watched);
    // Only keys meant for this window, not for a dialog or menu it opened.
    return w && w->window() == FWindow && !QApplication::activeModalWidget() && !QApplication::activePopupWidget();
}

bool TKeyControl::eventFilter(QObject *Watched, QEvent *Event) {
    const QEvent::Type t = Event->type();
    // A release ends the press that was passed on, so the remembered event must not match a later
    // one.
    if (t == QEvent::KeyRelease)
        FPassed = nullptr;
    if ((t != QEvent::KeyPress && t != QEvent::ShortcutOverride) || !MineAndFree(Watched))
        return QObject::eventFilter(Watched, Event);
    auto *k = static_cast<QKeyEvent *>(Event);
    const Qt::KeyboardModifiers mods = k->modifiers() & ~Qt::KeypadModifier;
    if (t == QEvent::ShortcutOverride) {
        // A key the tables take reaches them as a key press, never as a
        // menu item's shortcut (F10 and F11 belong to the cue editor while
        // the tags panel is shown).
        const TKeyState s = State();
        // The tables are only asked here and nothing runs yet. Accepting the override makes Qt
        // deliver the key as an ordinary press, which comes back to this filter and is carried out
        // below.
        if (!ShortCutActions(s, k->key(), mods).isEmpty() || !KeyDownActions(s, k->key(), mods).isEmpty()) {
            k->accept();
            return true;
        }
        return false;
    }
    // Qt offers an ignored press to each parent widget in turn, and the same event then passes
    // here again; without this test its actions would be tried once per parent. The address alone
    // is not enough, since a later event can be created at the same place, so time stamp, key and
    // modifiers are compared too.
    if (k == FPassed && k->timestamp() == FPassedStamp && k->key() == FPassedKey && k->modifiers() == FPassedMods)
        return false;
    // Run reads this flag to ignore repeats of a held key. It is valid only during the two calls
    // below and is cleared after them.
    FAutoRepeat = k->isAutoRepeat();
    bool handled = FormShortCut(k->key(), mods);
    if (!handled) {
        // A copy, because FormKeyDown sets it to 0 when an action took the key, while the event
        // keeps its own value.
        int key = k->key();
        FormKeyDown(key, mods);
        handled = key == 0;
    }
    FAutoRepeat = false;
    if (handled) {
        FPassed = nullptr;
        return true;
    }
    // No action took the key, so it goes on to the widget and is remembered for the test above.
    // The modifiers are stored with the keypad flag, just as that test compares them.
    FPassed = k;
    FPassedStamp = k->timestamp();
    FPassedKey = k->key();
    FPassedMods = k->modifiers();
    return false;
}

// Always returns true, whatever the handler did, so an action that ends in this call also ends the
// search for further actions.
bool TKeyControl::RunName(TKeyHandler Handler, QObject *Sender, int Key) {
    FHost.RunHandler(KeyHandlerName(Handler), Sender, Key);
    return true;
}

// The counterpart of RunName for questions: the host's handler answers yes or no, and that answer
// is returned.
bool TKeyControl::Ask(TKeyHandler Handler, int Key) const {
    return FHost.AskHandler(KeyHandlerName(Handler), Key);
}

// Carries out one action. True means the key is used up, even when the action only spoke or found
// nothing to do; false lets the next candidate or the focused widget have it.
bool TKeyControl::Run(TKeyAct Act, int Key, Qt::KeyboardModifiers Mods) {
    // A held key opens its window once.
    const bool opensWindow = Act == TKeyAct::Help || Act == TKeyAct::CueHelp || Act == TKeyAct::VersionHistory ||
                             Act == TKeyAct::Settings || Act == TKeyAct::ProfileManager || Act == TKeyAct::Scheduler ||
                             Act == TKeyAct::SongRequests || Act == TKeyAct::ListenerMessages;
    // A held record key starts or stops the recording once, never toggles it.
    const bool toggles = Act == TKeyAct::RecordVT || Act == TKeyAct::RecordStop;
    // Returns true so that the repeat is used up here and does not reach the focused widget.
    if (FAutoRepeat && (opensWindow || toggles))
        return true;
    auto action = [this](const char *Name) { return FHost.Action(QLatin1String(Name)); };
    switch (Act) {
    // Lets the search go on; if no later candidate takes the key, the widget gets it.
    case TKeyAct::PassOn: return false;
    case TKeyAct::StopRunning:
        // A file search ends at once (its rows stay, its end is said).
        FHost.SongSearchShortCut(Qt::Key_Escape, Qt::NoModifier);
        FHost.StopSearch();
        // A running admin tool: said at once, with what its stop waits for.
        AdminEscape();
        return true;
    case TKeyAct::AdminMenu: FHost.PopupAdminMenu(); return true;
    case TKeyAct::Launchpad: return LaunchpadShortCut(Key, true, true);
    case TKeyAct::Swallow: return true;
    case TKeyAct::OnAirScreen: return FHost.OnAirScreenShortCut(Key);
    // The keypad's Enter has a key code of its own, so it is mapped to Return and the host needs
    // to know only one.
    case TKeyAct::CueMark: return FHost.CueMarkShortCut(Key == Qt::Key_Enter ? Qt::Key_Return : Key);
    case TKeyAct::RecordVT: {
        // The voice tracks; a focus on the source pages goes to their list.
        // A recording that starts brings their page forward after what the
        // start said; one refused (its question answered Cancel) leaves the
        // pages and the focus where they were.
        QWidget *focus = QApplication::focusWidget();
        // Noted before the handler runs, because the handler can move the focus, for instance
        // through its question.
        const bool onPages = focus && FW.PageCtrlSrc->isAncestorOf(focus);
        const bool wasRecording = FHost.Recording();
        const bool ran = RunName(TKeyHandler::bRecordClick, FW.bRecord);
        // True after a start as well as after a stop. A refused start has false before and after,
        // so no page is turned.
        if (wasRecording || FHost.Recording())
            ShowSourcePage(FW.SourceTabs.at(1), onPages ? FW.SourceLists.at(1) : nullptr);
        return ran;
    }
    case TKeyAct::PlayerPause: return RunName(TKeyHandler::bPauseClick, FW.BitBtnPause);
    // A stream cannot pause: the key stops it (said as the Stop button's).
    case TKeyAct::StreamStop: return RunName(TKeyHandler::bStopClick, FW.BitBtnStop);
    case TKeyAct::PlayerIdle: StatusNew(Tr(QStringLiteral("Play-Idle-Spk"))); return true;
    case TKeyAct::TagsNoFile: StatusNew(Tr(QStringLiteral("Cue-NoFile-Spk"))); return true;
    case TKeyAct::SayRow: FHost.FieldEnter(Focus()); return true;
    case TKeyAct::PlayerPlay: return RunName(TKeyHandler::bPlayClick, FW.BitBtnPlay);
    case TKeyAct::OpenRow: return OpenRow();
    case TKeyAct::LiveStart: return RunName(TKeyHandler::BitBtnLiveClick, FW.BitBtnLive);
    case TKeyAct::LiveStop: return RunName(TKeyHandler::bStopClick, FW.BitBtnStop);
    case TKeyAct::SpeechToggle: return RunName(TKeyHandler::PnlTopSpeakClick, FW.PnlTopSpeak);
    case TKeyAct::SongRequests: return RunName(TKeyHandler::ShowSongReqForm);
    case TKeyAct::ListenerMessages: return RunName(TKeyHandler::ShowMsgForm);
    case TKeyAct::Paste: return FHost.PasteFiles();
    case TKeyAct::TrackEdit: return RunName(TKeyHandler::TrkEdit1Execute, Focus());
    case TKeyAct::FileEdit: return RunName(TKeyHandler::FTPEdit1Execute, action("FTPEdit1"));
    case TKeyAct::SongSearchClose:
    // Opening and closing both send Ctrl+F, so the host's search decides which of the two it does.
    case TKeyAct::SongSearchOpen: return FHost.SongSearchShortCut(Qt::Key_F, Qt::ControlModifier);
    case TKeyAct::TagsToggle: return RunName(TKeyHandler::BitBtnTagsClick, FW.BitBtnTags);
    case TKeyAct::TagsUndo: return RunName(TKeyHandler::TagsNav, action("TagsUndo1"));
    case TKeyAct::TagsUndoNone: StatusNew(Tr(QStringLiteral("Cue-Undo-None-Spk"))); return true;
    case TKeyAct::TagsSave: return FHost.TagsShortCut(Qt::Key_S, Qt::ControlModifier);
    case TKeyAct::PlaylistSaveAsk: SaveAsk(false); return true;
    case TKeyAct::PlaylistSaveNone: StatusAdd(Tr(QStringLiteral("PL-Save-None-Msg")), true); return true;
    case TKeyAct::PresetSaveAsk: SaveAsk(true); return true;
    case TKeyAct::SelectAll: SelectAll(); return true;
    case TKeyAct::CueSetAudition:
        // The order matters: the cue is set first and the audition follows it. The result of the
        // first call is not needed, as RunName always returns true.
        RunName(TKeyHandler::TagsNav, action("TagsSet1"));
        return RunName(TKeyHandler::TagsNav, action("TagsPre1"));
    case TKeyAct::RecordStop: return RunName(TKeyHandler::bRecordClick, FW.bRecord);
    case TKeyAct::TagsSetCue: return RunName(TKeyHandler::TagsNav, action("TagsSet1"));
    case TKeyAct::TagsPauseOrPlay:
        // Pause has priority when both buttons are enabled. With neither enabled nothing happens,
        // yet the key is used up.
        if (FW.BitBtnPause->isEnabled())
            RunName(TKeyHandler::bPauseClick, FW.BitBtnPause);
        else if (FW.BitBtnPlay->isEnabled())
            RunName(TKeyHandler::bPlayClick, FW.BitBtnPlay);
        return true;
    case TKeyAct::ListDelete: {
        QWidget *focus = Focus();
        // The focused list decides what is deleted: both playlists share one handler, the FTP list
        // has its own, and any other focus is passed as sender to the track handler.
        if (focus == FW.PlayList || focus == FW.OnAirList)
            return RunName(TKeyHandler::PLDel1Execute, action("PLDel1"));
        if (focus == FW.ListFTP)
            return RunName(TKeyHandler::FTPDel1Execute, action("FTPDel1"));
        return RunName(TKeyHandler::TrkDel1Execute, focus);
    }
    case TKeyAct::PresetDelete: return RunName(TKeyHandler::PreDel1Execute, action("PreDel1"));
    case TKeyAct::WaveFull: return RunName(TKeyHandler::WaveFullToggle);
    case TKeyAct::CueHelp: FHost.ShowHelp(QStringLiteral("cue_editor")); return true;
    // Cue rows count from 1, so F1 gives 1 and F3 gives 3. This relies on the key codes of the
    // function keys being consecutive.
    case TKeyAct::CueSelect: CueSelect(Key - Qt::Key_F1 + 1); return true;
    // The step travels in the handler's Key parameter, which here holds the value worked out from
    // key and modifiers and not a key code.
    case TKeyAct::TagsStep: return RunName(TKeyHandler::TagsStep, nullptr, TagsStepMs(Key, Mods));
    case TKeyAct::TagsAudition:
    case TKeyAct::TagsPlay: {
        // Each says where it plays, as the other keys of the editor do.
        QAction *a = action(Act == TKeyAct::TagsAudition ? "TagsPre1" : "TagsPlay1");
        const bool audition = Act == TKeyAct::TagsAudition;
        // A disabled action is answered with a spoken line, so the key is not silent.
        if (a && a->isEnabled())
            RunName(TKeyHandler::TagsNav, a, 1);
        else
            StatusNew(Tr(audition ? QStringLiteral("Cue-Pre-Off-Spk") : QStringLiteral("Cue-Play-Off-Spk")));
        return true;
    }
    // By key the presenter hears where the jump went.
    case TKeyAct::TagsBegin: return RunName(TKeyHandler::TagsNav, action("TagsBeg1"), 1);
    case TKeyAct::TagsEnd: return RunName(TKeyHandler::TagsNav, action("TagsEnd1"), 1);
    case TKeyAct::CueDelete:
        // SelectedCue counts from 0 and the object names from 1: cue 2 is found as
        // "Cue03DelButton". Clicking the button takes the same path as the mouse, and a disabled
        // button ignores it.
        if (auto *b = FWindow->findChild<QAbstractButton *>(CueName(FHost.SelectedCue() + 1, "DelButton")))
            b->click();
        return true;
    case TKeyAct::Reload: Reload(); return true;
    case TKeyAct::VersionHistory:
        // Opens after the key has been handled.
        QMetaObject::invokeMethod(this, [this] { FHost.OpenVersionHistory(); }, Qt::QueuedConnection);
        return true;
    case TKeyAct::Help: FHost.ShowHelp(FHost.HelpContextChapter()); return true;
    case TKeyAct::Settings: return RunName(TKeyHandler::Settings1Execute, action("Settings1"));
    case TKeyAct::ProfileManager: return RunName(TKeyHandler::ProfileMgr1Execute);
    case TKeyAct::Scheduler: return RunName(TKeyHandler::ShowSchedForm);
    case TKeyAct::LeftPage: {
        // Both arrays run in the order of F1 to F4, so F3 gives index 2, the presets. The index is
        // not checked, so the tables may map only these four keys to this action.
        QWidget *pages[] = {FW.TabPlay, FW.TabFTP, FW.TabPreset, FW.TabOnAirPL};
        QWidget *lists[] = {FW.PlayList, FW.ListFTP, FW.PreTree, FW.OnAirList};
        const int i = Key - Qt::Key_F1;
        {
            // One line for the key: the list (its rows or that they are
            // read), not the page nor the controls the focus passes.
            TFocusSpeechHold hold;
            if (FW.PageCtrlLeft->currentWidget() != pages[i])
                FW.PageCtrlLeft->setCurrentWidget(pages[i]); // runs PageCtrlLeftChange
            lists[i]->setFocus();
        }
        // A list that cannot take the focus, such as a disabled one, is not announced.
        if (lists[i]->hasFocus())
            FHost.FieldEnter(lists[i]);
        return true;
    }
    case TKeyAct::SourcePage: {
        // F5 is index 0, F6 is index 1 and so on, in the order of the source tabs.
        const size_t i = size_t(Key - Qt::Key_F5);
        ShowSourcePage(FW.SourceTabs.at(i), FW.SourceLists.at(i));
        return true;
    }
    }
    return false;
}

// Brings a source page forward and, when List is given, moves the focus there. Speech is held
// during the change and made up for afterwards: first the page if it turned, then the control that
// really has the focus.
void TKeyControl::ShowSourcePage(QWidget *Page, QWidget *List) {
    // Must be read before the page is set, since afterwards the comparison would always say that
    // nothing turned.
    const bool turn = FW.PageCtrlSrc->currentWidget() != Page;
    {
        // The focus leaving a hidden page passes other controls.
        TFocusSpeechHold hold;
        if (turn)
            FW.PageCtrlSrc->setCurrentWidget(Page); // runs PageCtrlSrcChange
        if (List)
            List->setFocus();
    }
    if (turn)
        FHost.FieldEnter(FW.PageCtrlSrc);
    QWidget *focus = QApplication::focusWidget();
    // If the page was already in front, only the requested list is said. With no List and no turn,
    // nothing is repeated.
    if (focus && FW.PageCtrlSrc->isAncestorOf(focus) && (turn || focus == List))
        FHost.FieldEnter(focus);
}

// Passes the row on to the double-click handler of the focused list. Any other focus returns
// false, so the key stays available to the next candidate or the widget.
bool TKeyControl::OpenRow() {
    QWidget *focus = Focus();
    if (focus == FW.PlayList)
        return RunName(TKeyHandler::PlayListDblClick, focus);
    if (focus == FW.OnAirList)
        return RunName(TKeyHandler::OnAirListDblClick, focus);
    if (focus == FW.ListFTP)
        return RunName(TKeyHandler::ListFTPDblClick, focus);
    if (focus && FW.PageCtrlSrc->isAncestorOf(focus) && qobject_cast<QTreeWidget *>(focus))
        return RunName(TKeyHandler::TrackDblClick, focus);
    return false;
}

// Refreshes only what the focused list shows. A focus outside the known lists does nothing, but
// the caller still counts the key as used.
void TKeyControl::Reload() {
    QWidget *focus = Focus();
    if (focus == FW.PlayList) {
        FHost.ReloadPlaylist();
    } else if (focus == FW.ListFTP) {
        FHost.ReloadPanel(TPanelKind::FTP, FW.ListFTP);
    } else if (focus == FW.OnAirList) {
        FHost.RefreshOnAir();
    } else if (focus == FW.PreTree) {
        FHost.ReloadPresets();
    } else if (focus == FW.SourceLists.front() && FW.PnlSearch && !FW.PnlSearch->isHidden()) {
        // While the search panel is shown, the first source list repeats the search; this branch
        // must stand before the general one, which would read the folder instead.
        RunName(TKeyHandler::BtnSongSearchClick, FW.BtnSongSearch);
    } else if (auto *list = qobject_cast<QTreeWidget *>(focus)) {
        // The snapshot turns the focused tree into its source index. The last source list has a
        // focus kind of its own and is therefore not reloaded here.
        const TKeyState s = State();
        if (s.Focus == TKeyFocus::SourceList)
            FHost.ReloadPanel(TPanelKind(int(TPanelKind::Song) + s.SourceIndex), list);
    }
}

// Selects the top-level rows of the focused tree and leaves folders out; a focus that is not a
// tree is ignored.
void TKeyControl::SelectAll() {
    auto *list = qobject_cast<QTreeWidget *>(Focus());
    if (!list)
        return;
    {
        // One selection event for the whole change, not one per row.
        const QSignalBlocker block(list);
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QTreeWidgetItem *it = list->topLevelItem(i);
            // Sets the state both ways, so a folder that was selected before loses its selection.
            it->setSelected(RowImage(it) != ImgFolder);
        }
    }
    // A name of the layout, checked with the layout's bindings.
    const QString handler = FHost.BoundHandler(list->objectName(), QStringLiteral("OnSelectItem"));
    // The list's signals were blocked above, so the bound handler is called by hand, once and
    // after the block has ended.
    if (!handler.isEmpty())
        FHost.RunHandler(handler, list, 0);
}

// Row counts from 1 as in the object names, while the host counts cues from 0; hence Row - 1 in
// the calls to it.
void TKeyControl::CueSelect(int Row) {
    // A locked cue says so itself and stays as it is.
    if (Ask(TKeyHandler::CueLockedSpeak, Row - 1))
        return;
    // The click selects the row as the mouse would, so the button's own handlers run before the
    // cue is read below.
    if (auto *rb = FWindow->findChild<QAbstractButton *>(CueName(Row, "Radio"))) {
        // The row is said once, in the key's line below: the focus it gets
        // on the way only highlights it.
        TFocusSpeechHold hold;
        rb->click();
    }
    // Without a cue for this row nothing is said, though the click has already been made.
    const std::optional<TpCuePoint> cue = FHost.CuePoint(Row - 1);
    if (!cue)
        return;
    // A negative Pos means not set, so position 0 is a valid cue at the very start. A cue that is
    // still loading is announced as such even if its Pos is negative.
    const TpCuePoint &c = *cue;
    // Until the values are read no row is known to be unset.
    const QString where = FHost.CuesLoading() ? Tr(QStringLiteral("Cue-Sel-Wait"))
                          : c.Pos < 0         ? Tr(QStringLiteral("Cue-Sel-NotSet"))
                                     : SpokenNumber(double(c.Secs), 2) + QLatin1Char(' ') +
                                           Tr(QStringLiteral("Cue-Sel-Sec"));
    StatusNew(c.Caption + QStringLiteral(": ") + where);
}

// Asks before saving a preset or a playlist, and saves only on Yes. Text keys are put together
// from a prefix for the kind and the ending "Msg" for the status line or "Qry" for the box.
void TKeyControl::SaveAsk(bool Preset) {
    const QString name = Preset ? FHost.PresetCaption() : FHost.EditorCaption();
    if (!Preset && name.isEmpty()) {
        // A playlist without a name: asking for the name and folder is the question.
        FHost.SavePlaylist();
        return;
    }
    const QString pre = Preset ? QStringLiteral("Pres-Save-Qry-") : QStringLiteral("PL-Save-Qry-");
    // A playlist is named by its file's name, not its path.
    const QString said = Preset ? name : PlaylistNameSaid(name);
    // Goes to the status before the box opens, because MessageDlg returns only once it has been
    // answered.
    StatusAdd(TransLang(pre + QStringLiteral("Msg"), {said}), true);
    // Tests for Yes and not for No, so any other way of leaving the box also saves nothing.
    if (Dialogs().MessageDlg(QString(), TransLang(pre + QStringLiteral("Qry"), {said}), mtWarning, mbYes | mbNo,
                             mbYes) != mrYes)
        return;
    if (Preset)
        FHost.SavePreset();
    else
        FHost.SavePlaylist();
}

