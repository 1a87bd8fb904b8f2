#include "keycontrol.h"

#include "mainwindow/shell/bilder.h"
#include "core/dialogs.h"
#include "core/entrykinds.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "files/listrows.h"
#include "mainwindow/filetab/filepanels.h"
#include "library/libraryservices.h"
#include "library/msgwatch/msgwatch.h"
#include "mainwindow/shell/mainform.h"
#include "mainwindow/shell/mainstate.h"
#include "pads/padservices.h"
#include "widgets/panel.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeWidget>

namespace {
const QString kValueList = QStringLiteral("ValueListEditor1");

QString CueName(int Row, const char *Kind) {
    return QStringLiteral("Cue%1").arg(Row, 2, 10, QLatin1Char('0')) + QLatin1String(Kind);
}
} // namespace

TKeyControl::TKeyControl(TMainForm *Form) : QObject(Form), FForm(Form) { qApp->installEventFilter(this); }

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

QWidget *TKeyControl::Focus() const { return FForm->focusWidget(); }

TKeyState TKeyControl::State() const {
    TMainForm &f = *FForm;
    TKeyState s;
    QWidget *focus = Focus();
    s.InEdit = IsEditFocus(focus);
    const QList<QTreeWidget *> sources = {f.ListSong, f.ListVT, f.ListJingle, f.ListDrop,
                                          f.ListOpener, f.ListPromo, f.ListCont};
    auto *valueList = f.findChild<QWidget *>(kValueList);
    if (valueList && focus && (focus == valueList || valueList->isAncestorOf(focus)))
        s.Focus = TKeyFocus::ValueList;
    else if (s.InEdit)
        s.Focus = TKeyFocus::Edit;
    else if (focus && focus == f.PlayList)
        s.Focus = TKeyFocus::PlayList;
    else if (focus && focus == f.OnAirList)
        s.Focus = TKeyFocus::OnAirList;
    else if (focus && focus == f.ListFTP)
        s.Focus = TKeyFocus::ListFTP;
    else if (focus && focus == f.ListBoss)
        s.Focus = TKeyFocus::ListBoss;
    else if (focus && focus == f.PreTree)
        s.Focus = TKeyFocus::PreTree;
    else if (focus && sources.contains(focus)) {
        s.Focus = TKeyFocus::SourceList;
        s.SourceIndex = int(sources.indexOf(focus));
        s.ListFolderSet = !f.PanelDir(TPanelKind(int(TPanelKind::Song) + s.SourceIndex)).isEmpty();
    } else if (qobject_cast<QAbstractItemView *>(focus))
        s.Focus = TKeyFocus::OtherList;
    if (auto *view = qobject_cast<QAbstractItemView *>(focus)) {
        s.ListMultiSelect = view->selectionMode() == QAbstractItemView::ExtendedSelection ||
                            view->selectionMode() == QAbstractItemView::MultiSelection;
        if (auto *tree = qobject_cast<QTreeWidget *>(view)) {
            const QList<QTreeWidgetItem *> sel = tree->selectedItems();
            s.ListSelected = int(sel.size());
            if (sel.size() == 1) {
                const int img = RowImage(sel.first());
                s.ListOnePlayable = img == ImgSong || img == ImgJingle || img == ImgPlaying || img == ImgPlayed;
            }
        }
    }
    s.PreTreeSelected = f.PreTree && !f.PreTree->selectedItems().isEmpty();
    const QWidget *page = f.PageCtrlLeft->currentWidget();
    s.Page = page == f.TabPlay      ? TKeyPage::Play
             : page == f.TabFTP     ? TKeyPage::FTP
             : page == f.TabPreset  ? TKeyPage::Preset
             : page == f.TabOnAirPL ? TKeyPage::OnAir
                                    : TKeyPage::Other;
    s.OnAirTabVisible = f.TabOnAirPLVisible();
    s.BossTabVisible = f.TabBossVisible();
    s.PlaylistNamed = !f.PnlPlay->Caption().isEmpty();
    s.SearchRunning = ::SearchRunning;
    s.AdminRunning = ::AdminRunning;
    s.TagsShown = f.PnlTags && !f.PnlTags->isHidden();
    s.SearchShown = f.PnlSearch && !f.PnlSearch->isHidden();
    s.PauseEnabled = f.BitBtnPause->isEnabled();
    s.PlayEnabled = f.BitBtnPlay->isEnabled();
    s.LiveEnabled = f.BitBtnLive->isEnabled();
    // The player plays while only Pause (and Stop) can be pressed.
    s.PlayerPlaying = s.PauseEnabled && !s.PlayEnabled;
    s.StationLive = !::StationLive.isEmpty();
    s.StreamRunning = Ask(TKeyHandler::PlayURLThread);
    s.SpeechExists = f.VoiceThread != nullptr;
    s.MsgWatch = MsgWatchEnabled();
    s.UploadDir = !::UsrUploadDir.isEmpty();
    s.PlayerLoaded = !::PlayTrkLocal.isEmpty();
    s.Recording = ::Recording;
    s.CueSelected = ::CurCue >= 0;
    s.CuesOrTagsModified = ::CuesModified || ::TagsModified;
    if (QAction *a = f.Action(QStringLiteral("TagsUndo1")))
        s.TagsUndoEnabled = a->isEnabled();
    if (QAction *a = f.Action(QStringLiteral("TagsSet1")))
        s.TagsSetEnabled = a->isEnabled();
    s.PlaylistChanged = ::PLModified || ::PLIsNew;
    s.PresetModified = ::PresetModified;
    return s;
}

bool TKeyControl::FormShortCut(int Key, Qt::KeyboardModifiers Mods) {
    Mods &= ~Qt::KeypadModifier;
    for (TKeyAct a : ShortCutActions(State(), Key, Mods))
        if (Run(a, Key, Mods))
            return true;
    return false;
}

void TKeyControl::FormKeyDown(int &Key, Qt::KeyboardModifiers Mods) {
    Mods &= ~Qt::KeypadModifier;
    for (TKeyAct a : KeyDownActions(State(), Key, Mods))
        if (Run(a, Key, Mods)) {
            Key = 0;
            return;
        }
}

bool TKeyControl::MineAndFree(QObject *Watched) const {
    auto *w = qobject_cast<QWidget *>(Watched);
    // Only keys meant for this window, not for a dialog or menu it opened.
    return w && w->window() == FForm && !QApplication::activeModalWidget() && !QApplication::activePopupWidget();
}

bool TKeyControl::eventFilter(QObject *Watched, QEvent *Event) {
    const QEvent::Type t = Event->type();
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
        if (!ShortCutActions(s, k->key(), mods).isEmpty() || !KeyDownActions(s, k->key(), mods).isEmpty()) {
            k->accept();
            return true;
        }
        return false;
    }
    if (k == FPassed && k->timestamp() == FPassedStamp && k->key() == FPassedKey && k->modifiers() == FPassedMods)
        return false;
    FAutoRepeat = k->isAutoRepeat();
    bool handled = FForm->FormShortCut(k->key(), mods);
    if (!handled) {
        int key = k->key();
        FForm->FormKeyDown(FForm, key, mods);
        handled = key == 0;
    }
    FAutoRepeat = false;
    if (handled) {
        FPassed = nullptr;
        return true;
    }
    FPassed = k;
    FPassedStamp = k->timestamp();
    FPassedKey = k->key();
    FPassedMods = k->modifiers();
    return false;
}

bool TKeyControl::RunName(TKeyHandler Handler, QObject *Sender, int Key) {
    FForm->RunHandler(KeyHandlerName(Handler), Sender, Key);
    return true;
}

bool TKeyControl::Ask(TKeyHandler Handler, int Key) const {
    const QString name = KeyHandlerName(Handler);
    if (!FForm->Handlers().Registered(name))
        return false;
    THandlerCall c{nullptr, Key};
    FForm->Handlers().Run(name, c);
    return c.Handled;
}

bool TKeyControl::Run(TKeyAct Act, int Key, Qt::KeyboardModifiers Mods) {
    TMainForm &f = *FForm;
    // A held key opens its window once.
    const bool opensWindow = Act == TKeyAct::Help || Act == TKeyAct::CueHelp || Act == TKeyAct::VersionHistory ||
                             Act == TKeyAct::Settings || Act == TKeyAct::ProfileManager || Act == TKeyAct::Scheduler ||
                             Act == TKeyAct::SongRequests || Act == TKeyAct::ListenerMessages;
    if (FAutoRepeat && opensWindow)
        return true;
    auto action = [&f](const char *Name) { return f.Action(QLatin1String(Name)); };
    switch (Act) {
    case TKeyAct::PassOn: return false;
    case TKeyAct::StopRunning:
        // A file search ends at once (its rows stay, its end is said).
        f.SongSearchShortCut(Qt::Key_Escape, Qt::NoModifier);
        ::SearchRunning = false;
        ::AdminContinue = false;
        return true;
    case TKeyAct::AdminMenu: {
        QWidget *client = f.centralWidget() ? f.centralWidget() : &f;
        f.PopAdmin->popup(client->mapToGlobal(QPoint(0, 0)));
        return true;
    }
    case TKeyAct::Launchpad: return LaunchpadShortCut(Key, true, true);
    case TKeyAct::Swallow: return true;
    case TKeyAct::OnAirScreen: return f.OnAirScreenShortCut(Key, true, true);
    case TKeyAct::CueMark: return f.CueMarkShortCut(Key == Qt::Key_Enter ? Qt::Key_Return : Key, true, true);
    case TKeyAct::RecordVT:
        f.PageCtrlSrc->setCurrentWidget(f.TabVT);
        return RunName(TKeyHandler::bRecordClick, f.bRecord);
    case TKeyAct::PlayerPause: return RunName(TKeyHandler::bPauseClick, f.BitBtnPause);
    case TKeyAct::PlayerPlay: return RunName(TKeyHandler::bPlayClick, f.BitBtnPlay);
    case TKeyAct::OpenRow: return OpenRow();
    case TKeyAct::LiveStart: return RunName(TKeyHandler::BitBtnLiveClick, f.BitBtnLive);
    case TKeyAct::LiveStop: return RunName(TKeyHandler::bStopClick, f.BitBtnStop);
    case TKeyAct::SpeechToggle: return RunName(TKeyHandler::PnlTopSpeakClick, f.PnlTopSpeak);
    case TKeyAct::SongRequests: return RunName(TKeyHandler::ShowSongReqForm);
    case TKeyAct::ListenerMessages: return RunName(TKeyHandler::ShowMsgForm);
    case TKeyAct::Paste: return f.FileFromClipbrd(&f);
    case TKeyAct::TrackEdit: return RunName(TKeyHandler::TrkEdit1Execute, Focus());
    case TKeyAct::FileEdit: return RunName(TKeyHandler::FTPEdit1Execute, action("FTPEdit1"));
    case TKeyAct::SongSearchClose:
    case TKeyAct::SongSearchOpen: return f.SongSearchShortCut(Qt::Key_F, Qt::ControlModifier);
    case TKeyAct::TagsToggle: return RunName(TKeyHandler::BitBtnTagsClick, f.BitBtnTags);
    case TKeyAct::TagsUndo: return RunName(TKeyHandler::TagsNav, action("TagsUndo1"));
    case TKeyAct::TagsSave: return f.TagsShortCut(Qt::Key_S, Qt::ControlModifier);
    case TKeyAct::PlaylistSaveAsk: SaveAsk(false); return true;
    case TKeyAct::PresetSaveAsk: SaveAsk(true); return true;
    case TKeyAct::SelectAll: SelectAll(); return true;
    case TKeyAct::CueSetAudition:
        RunName(TKeyHandler::TagsNav, action("TagsSet1"));
        return RunName(TKeyHandler::TagsNav, action("TagsPre1"));
    case TKeyAct::RecordStop: return RunName(TKeyHandler::bRecordClick, f.bRecord);
    case TKeyAct::TagsSetCue: return RunName(TKeyHandler::TagsNav, action("TagsSet1"));
    case TKeyAct::TagsPauseOrPlay:
        if (f.BitBtnPause->isEnabled())
            RunName(TKeyHandler::bPauseClick, f.BitBtnPause);
        else if (f.BitBtnPlay->isEnabled())
            RunName(TKeyHandler::bPlayClick, f.BitBtnPlay);
        return true;
    case TKeyAct::ListDelete: {
        QWidget *focus = Focus();
        if (focus == f.PlayList || focus == f.OnAirList)
            return RunName(TKeyHandler::PLDel1Execute, action("PLDel1"));
        if (focus == f.ListFTP)
            return RunName(TKeyHandler::FTPDel1Execute, action("FTPDel1"));
        return RunName(TKeyHandler::TrkDel1Execute, focus);
    }
    case TKeyAct::PresetDelete: return RunName(TKeyHandler::PreDel1Execute, action("PreDel1"));
    case TKeyAct::WaveFull: return RunName(TKeyHandler::WaveFullToggle);
    case TKeyAct::CueHelp: f.ShowHelpWindow(QStringLiteral("cue_editor")); return true;
    case TKeyAct::CueSelect: CueSelect(Key - Qt::Key_F1 + 1); return true;
    case TKeyAct::TagsStep: return RunName(TKeyHandler::TagsStep, nullptr, TagsStepMs(Key, Mods));
    case TKeyAct::TagsAudition:
    case TKeyAct::TagsPlay: {
        QAction *a = action(Act == TKeyAct::TagsAudition ? "TagsPre1" : "TagsPlay1");
        if (a && a->isEnabled())
            RunName(TKeyHandler::TagsNav, a);
        return true;
    }
    case TKeyAct::TagsBegin: return RunName(TKeyHandler::TagsNav, action("TagsBeg1"));
    case TKeyAct::TagsEnd: return RunName(TKeyHandler::TagsNav, action("TagsEnd1"));
    case TKeyAct::CueDelete:
        if (auto *b = f.findChild<QAbstractButton *>(CueName(::CurCue + 1, "DelButton")))
            b->click();
        return true;
    case TKeyAct::Reload: Reload(); return true;
    case TKeyAct::VersionHistory:
        // Opens after the key has been handled.
        QMetaObject::invokeMethod(&f, [&f] { f.OpenVersionHistory(); }, Qt::QueuedConnection);
        return true;
    case TKeyAct::Help: f.ShowHelpWindow(f.HelpContextChapter()); return true;
    case TKeyAct::Settings: return RunName(TKeyHandler::Settings1Execute, action("Settings1"));
    case TKeyAct::ProfileManager: return RunName(TKeyHandler::ProfileMgr1Execute);
    case TKeyAct::Scheduler: return RunName(TKeyHandler::ShowSchedForm);
    case TKeyAct::LeftPage: {
        QWidget *pages[] = {f.TabPlay, f.TabFTP, f.TabPreset, f.TabOnAirPL};
        QWidget *lists[] = {f.PlayList, f.ListFTP, f.PreTree, f.OnAirList};
        const int i = Key - Qt::Key_F1;
        if (f.PageCtrlLeft->currentWidget() != pages[i])
            f.PageCtrlLeft->setCurrentWidget(pages[i]); // runs PageCtrlLeftChange
        lists[i]->setFocus();
        return true;
    }
    case TKeyAct::SourcePage: {
        QWidget *pages[] = {f.TabSong, f.TabVT, f.TabJingle, f.TabDrop, f.TabOpener, f.TabPromo, f.TabCont, f.TabBoss};
        QWidget *lists[] = {f.ListSong, f.ListVT,    f.ListJingle, f.ListDrop,
                            f.ListOpener, f.ListPromo, f.ListCont, f.ListBoss};
        const int i = Key - Qt::Key_F5;
        if (f.PageCtrlSrc->currentWidget() != pages[i])
            f.PageCtrlSrc->setCurrentWidget(pages[i]); // runs PageCtrlSrcChange
        lists[i]->setFocus();
        return true;
    }
    }
    return false;
}

bool TKeyControl::OpenRow() {
    TMainForm &f = *FForm;
    QWidget *focus = Focus();
    if (focus == f.PlayList)
        return RunName(TKeyHandler::PlayListDblClick, focus);
    if (focus == f.OnAirList)
        return RunName(TKeyHandler::OnAirListDblClick, focus);
    if (focus == f.ListFTP)
        return RunName(TKeyHandler::ListFTPDblClick, focus);
    if (focus && f.PageCtrlSrc->isAncestorOf(focus) && qobject_cast<QTreeWidget *>(focus))
        return RunName(TKeyHandler::TrackDblClick, focus);
    return false;
}

void TKeyControl::Reload() {
    TMainForm &f = *FForm;
    QWidget *focus = Focus();
    if (focus == f.PlayList) {
        f.LoadPlaylistFile(f.PnlPlay->Caption(), -1);
    } else if (focus == f.ListFTP) {
        f.FilePanels().FTPLoadDir(f.PanelDir(TPanelKind::FTP), f.ListFTP);
    } else if (focus == f.OnAirList) {
        f.OnAir_RefreshList(f.OnAirList, ::OnAirLocal);
    } else if (focus == f.PreTree) {
        f.PreTreeGetEntries();
    } else if (focus == f.ListSong && f.PnlSearch && !f.PnlSearch->isHidden()) {
        RunName(TKeyHandler::BtnSongSearchClick, f.BtnSongSearch);
    } else if (auto *list = qobject_cast<QTreeWidget *>(focus)) {
        const TKeyState s = State();
        if (s.Focus == TKeyFocus::SourceList)
            f.FilePanels().FTPLoadDir(f.PanelDir(TPanelKind(int(TPanelKind::Song) + s.SourceIndex)), list);
    }
}

void TKeyControl::SelectAll() {
    auto *list = qobject_cast<QTreeWidget *>(Focus());
    if (!list)
        return;
    {
        // One selection event for the whole change, not one per row.
        const QSignalBlocker block(list);
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QTreeWidgetItem *it = list->topLevelItem(i);
            it->setSelected(RowImage(it) != ImgFolder);
        }
    }
    for (const THandlerBinding &b : FForm->Handlers().Bindings())
        if (b.Control == list->objectName() && b.Event == QLatin1String("OnSelectItem")) {
            // A name of the layout, checked with the layout's bindings.
            FForm->RunHandler(b.Handler, list);
            break;
        }
}

void TKeyControl::CueSelect(int Row) {
    TMainForm &f = *FForm;
    // A locked cue says so itself and stays as it is.
    if (Ask(TKeyHandler::CueLockedSpeak, Row - 1))
        return;
    if (auto *rb = f.findChild<QAbstractButton *>(CueName(Row, "Radio")))
        rb->click();
    if (Row - 1 >= f.CuePoints.size())
        return;
    const TpCuePoint &c = f.CuePoints.at(Row - 1);
    const QString where = c.Pos < 0 ? Tr(QStringLiteral("Cue-Sel-NotSet"))
                                     : QLocale().toString(double(c.Secs), 'f', 2) + QLatin1Char(' ') +
                                           Tr(QStringLiteral("Cue-Sel-Sec"));
    StatusNew(c.Caption + QStringLiteral(": ") + where);
}

void TKeyControl::SaveAsk(bool Preset) {
    TMainForm &f = *FForm;
    const QString name = Preset ? f.PnlPreset->Caption() : f.PnlPlay->Caption();
    const QString pre = Preset ? QStringLiteral("Pres-Save-Qry-") : QStringLiteral("PL-Save-Qry-");
    StatusAdd(TransLang(pre + QStringLiteral("Msg"), {name}), true);
    if (Dialogs().MessageDlg(QString(), TransLang(pre + QStringLiteral("Qry"), {name}), mtWarning, mbYes | mbNo,
                             mbYes) != mrYes)
        return;
    if (Preset)
        f.PresetSave();
    else
        f.FTPSaveList();
}

