/*
 * Runs the preset tree: it loads, saves, renames and deletes presets and edits the categories that
 * link to them. FTree holds the nodes, the tree widget is only a picture of them that Show
 * rebuilds, and FItems leads from a widget item to its node. The handlers that Install registers
 * act on Selected(); edits change FTree, write it with PreTreeSaveEntries and often read it back
 * with PreTreeGetEntries, after which node pointers taken before must not be used. The loaded
 * preset's name lives in the FW.Loaded panel itself, while the modified flag and the list of
 * preset names lie with the host.
 */
#include "presettree.h"
#include "mainwindow/playlists/rules/entryrules.h"
#include "files/listrows.h"

#include "mainwindow/shell/bilder.h"
#include "core/dialogs.h"
#include "core/entrykinds.h"
#include "core/log.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "widgets/panel.h"
#include "platform/appdirs.h"
#include "platform/inifile.h"
#include "mainwindow/presets/rules/presetfile.h"

#include <QPointer>
#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QSet>
#include <functional>

namespace {
const QString kUnit = QStringLiteral("PresetMgmt");

// The category folders in preset-key order, as header panels and their lists.
struct TCatDef {
    const char *Panel;
    TPanelKind Kind;
};
// The index pairs each panel with Dirs[i] of a preset's values, in loading, saving and comparing
// alike. Another order would put stored folders into the wrong panels, and the loops count to 7,
// so a new row needs them changed too.
const TCatDef kCats[] = {{"PnlSong", TPanelKind::Song},     {"PnlVT", TPanelKind::VT},
                         {"PnlJingle", TPanelKind::Jingle}, {"PnlDrop", TPanelKind::Drop},
                         {"PnlOpener", TPanelKind::Opener}, {"PnlPromo", TPanelKind::Promo},
                         {"PnlCont", TPanelKind::Cont}};
} // namespace

// The window is the QObject parent and deletes this object. The host is kept by reference and must
// live as long as the tree's routines can be called.
TPresetTree::TPresetTree(IPresetTreeHost &Host, const TPresetTreeWidgets &Widgets)
    : QObject(&Host.Window()), FHost(Host), FW(Widgets) {}

QString TPresetTree::UnusedCaption() const { return Tr(QStringLiteral("PCL-Pre-Tree-UnU")); }

// The panel's text is the only store of the name; without a panel no preset ever counts as loaded.
QString TPresetTree::Loaded() const { return FW.Loaded ? FW.Loaded->text() : QString(); }

// Preset values fall back to the main INI file while no presets file is open. The tree does not:
// PreTreeGetEntries and PreTreeSaveEntries work on the presets file alone.
TIniFile *TPresetTree::Ini() const {
    TIniFile *presets = FHost.PresetsFile();
    return presets ? presets : FHost.MainIni();
}

// Called with an unchanged name as well, to set the hint anew.
void TPresetTree::SetLoaded(const QString &Name) {
    if (!FW.Loaded)
        return;
    FW.Loaded->setText(Name);
    FW.Loaded->setToolTip(TrBool(!Name.isEmpty(), QStringLiteral("PCL-Pre-Pnl-Hnt"), {Name}));
}

void TPresetTree::Install() {
    IPresetTreeHost &f = FHost;
    // Shared handlers tell their action by its object name.
    auto named = [&f](const QString &Name, std::function<void(const QString &)> Fn) {
        // Fn is moved into the handler, which outlives this routine. Without a sender the name is
        // empty and matches none of the action names tested.
        f.SetHandler(Name, THandlerTable::THandler([Fn = std::move(Fn)](const THandlerCall &C) {
                         Fn(C.Sender ? C.Sender->objectName() : QString());
                     }));
    };
    auto plain = [&f](const QString &Name, std::function<void()> Fn) {
        f.SetHandler(Name, THandlerTable::THandler([Fn = std::move(Fn)](const THandlerCall &) { Fn(); }));
    };
    plain(QStringLiteral("PresetLoad"), [this] { PresetLoad(); });
    plain(QStringLiteral("PresetSave"), [this] { PresetSave(); });
    named(QStringLiteral("PreNewRen1Execute"), [this](const QString &S) { PreNewRen1Execute(S); });
    plain(QStringLiteral("PreDel1Execute"), [this] { PreDel1Execute(); });
    plain(QStringLiteral("PreClose1Execute"), [this] { PreClose1Execute(); });
    named(QStringLiteral("PreCutCopyCloneUpDnExecute"), [this](const QString &S) { PreCutCopyCloneUpDnExecute(S); });
    named(QStringLiteral("PreInsAddLinkExecute"), [this](const QString &S) { PreInsAddLinkExecute(S); });
    plain(QStringLiteral("PreUnLink1Execute"), [this] { PreUnLink1Execute(); });
    named(QStringLiteral("PreCatNewRenExecute"), [this](const QString &S) { PreCatNewRenExecute(S); });
    plain(QStringLiteral("PreCatDel1Execute"), [this] { PreCatDel1Execute(); });
    plain(QStringLiteral("PopPreTreePopup"), [this] { PopPreTreePopup(); });
    // Without a tree widget the commands above stay registered; just the tree's own events are
    // left out.
    QTreeWidget *t = FW.Tree;
    if (!t)
        return;
    // The tree's events reach these through the window's bindings.
    plain(QStringLiteral("PreTreeChange"), [this] { PreTreeChange(); });
    plain(QStringLiteral("PreTreeDblClick"), [this] { PreTreeDblClick(); });
    // Only key 13 is marked as handled; other keys stay with the tree.
    f.SetHandler(QStringLiteral("PreTreeKeyPress"), THandlerTable::THandler([this](const THandlerCall &C) {
                     if (C.Key != 13)
                         return;
                     C.Handled = true;
                     PreTreeKeyPress();
                 }));
    f.SetHandler(QStringLiteral("PreTreeExpanded"), THandlerTable::THandler([this, t](const THandlerCall &C) {
                     // An event that carries no item is taken to mean the current one.
                     if (QTreeWidgetItem *i = C.Item ? C.Item : t->currentItem())
                         PreTreeExpanded(i);
                 }));
    f.SetHandler(QStringLiteral("PreTreeCollapsed"), THandlerTable::THandler([this, t](const THandlerCall &C) {
                     if (QTreeWidgetItem *i = C.Item ? C.Item : t->currentItem())
                         PreTreeCollapsed(i);
                 }));
    // Delete, F5 and Ctrl+S are no typing keys: the tree's own filter takes them.
    t->installEventFilter(this);
}

bool TPresetTree::eventFilter(QObject *Watched, QEvent *Event) {
    if (Watched == FW.Tree && Event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(Event);
        // The mask drops the keypad modifier, so Delete on the number pad works as well, while
        // Shift+Delete is left to the tree.
        const auto mods = k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
        if (k->key() == Qt::Key_Delete && mods == Qt::NoModifier) {
            PreDel1Execute();
            return true;
        }
        if (k->key() == Qt::Key_F5 && mods == Qt::NoModifier) {
            PreTreeGetEntries();
            return true;
        }
        if (k->key() == Qt::Key_S && mods == Qt::ControlModifier) {
            // Ctrl+S is used up even with nothing to save. The question comes only for a changed
            // preset, and PresetSave itself returns when none is loaded.
            if (FHost.PresetModified()) {
                StatusAdd(TransLang(QStringLiteral("Pres-Save-Qry-Msg"), {Loaded()}), true);
                if (Dialogs().MessageDlg(QString(), TransLang(QStringLiteral("Pres-Save-Qry-Qry"), {Loaded()}),
                                         mtConfirmation, mbYes | mbNo, mbYes) == mrYes)
                    PresetSave();
            }
            return true;
        }
    }
    return QObject::eventFilter(Watched, Event);
}

// ---- presets file ----

void TPresetTree::OpenFile(const QString &Section) {
    // Closed before the new name is known, so the tree never goes on working with the file of
    // another section.
    FHost.SetPresetsFile(nullptr);
    QString name = FHost.PresetFileName(Section);
    // The key is one file name in the program folder; anything that would
    // reach elsewhere falls back to the default file.
    const QFileInfo fi(name);
    // "Morning.ini" passes; "sub/Morning.ini" and "..\Morning.ini" do not. An empty name is turned
    // down here too, and each refusal is logged.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QLatin1String("..")) || fi.fileName() != name) {
        WriteLog(false, kUnit, QStringLiteral("OpenFile"), QStringLiteral("Preset-File refused"), name);
        name = QStringLiteral("Presets.ini");
    }
    const QString path = AppDirs::ProgramDirSlash() + name;
    // Flushed by hand, so [Tree] is replaced in one write.
    if (QFileInfo::exists(path))
        FHost.SetPresetsFile(std::make_unique<TIniFile>(path, false));
    else
        PreFileNeu(path);
}

// Replaces whatever stands at FileName: an existing file is removed, not merged. OpenFile calls it
// only when the file does not exist.
void TPresetTree::PreFileNeu(const QString &FileName) {
    // The old object goes first, as it may be open on the very file that is removed below.
    FHost.SetPresetsFile(nullptr);
    // A fresh file holds the presets and the tree only: the main INI file
    // (settings, protected passwords) is never copied into it.
    if (QFileInfo::exists(FileName) && !QFile::remove(FileName))
        WriteLog(false, kUnit, QStringLiteral("PreFileNeu"), QStringLiteral("old file not removed"),
                 QStringLiteral("File: ") + FileName);
    FHost.SetPresetsFile(std::make_unique<TIniFile>(FileName, false));
    TIniFile &file = *FHost.PresetsFile();
    QStringList days, parts;
    for (const char *d : {"Mo", "Tu", "We", "Th", "Fr", "Sa", "Su"})
        days << Tr(QLatin1String(d));
    for (const char *p : {"AM", "PM", "EV"})
        parts << Tr(QLatin1String(p));
    PreFileInit(file, days, parts);
    // A failed write is only logged; the new object stays set, so the session goes on with it in
    // memory.
    if (!file.UpdateFile())
        WriteLog(false, kUnit, QStringLiteral("PreFileNeu"), QStringLiteral("not written"),
                 QStringLiteral("File: ") + FileName);
}

// Loads a preset in fixed steps: connect, ask about changes of the loaded preset, ask about the
// editor's unsaved rows, then set the folders and open the playlist. False means "not loaded now",
// which covers a connect still under way and a cancelled question, so callers check PresetExists
// before they mark an entry as invalid.
bool TPresetTree::PreLoad(const QString &Name) {
    // A preset names server folders and a playlist: the main session is
    // connected first (aside, the window goes on) and the load goes on once
    // the connect answered; a failed connect was said by it.
    if (!FHost.FTPIsConnected() && FHost.FTPLoginSet()) {
        // The window, and this object with it, may be gone before the connect answers; the guarded
        // pointer is null then. Name is captured by value for the same reason.
        QPointer<TPresetTree> self = this;
        FHost.FTPConnectThen([self, Name](bool Connected) {
            if (self && Connected)
                self->PreLoad(Name);
        });
        return false;
    }
    bool result = false;
    TIniFile *ini = Ini();
    // Asked before the panel takes the new name, because the changes are saved under the name it
    // still shows.
    if (FHost.PresetModified() && !Loaded().isEmpty()) {
        StatusAdd(TransLang(QStringLiteral("Pres-Chg-Save-Msg"), {Loaded()}), true);
        if (Dialogs().MessageDlg(QString(), TransLang(QStringLiteral("Pres-Chg-Save-Qry"), {Loaded()}), mtWarning,
                                 mbYes | mbNo, mbYes) == mrYes)
            PreSave(Loaded(), QString(), false);
    }
    // Kept so that a cancel at the editor's question can put the former name back.
    const QString before = Loaded();
    if (!Name.isEmpty() && FHost.PresetsInUse().contains(Name, Qt::CaseInsensitive))
        SetLoaded(Name);
    const QString p = Loaded();
    if (!Loaded().isEmpty() && FHost.FTPIsConnected() && ini) {
        TPresetValues v;
        result = ReadPreset(*ini, p, v);
        // The editor's unsaved work is not dropped without asking.
        if (result && !v.Playlist.isEmpty() && FHost.EditorModified()) {
            const QString pl = PlaylistNameSaid(FHost.EditorCaption());
            FHost.EditorAsking();
            StatusAdd(TransLang(QStringLiteral("PL-Chg-Save-Msg"), {pl}), true);
            const TModalResult r = Dialogs().MessageDlg(QString(), TransLang(QStringLiteral("PL-Chg-Save-Qry"), {pl}),
                                                        mtWarning, mbYes | mbNo | mbCancel, mbYes);
            // Yes: the upload carries its own copy of the rows; when it cannot
            // start, nothing is loaded. The editor then opens without asking
            // again; until it does, its rows and their edits stay as they are.
            if (r == mrCancel || (r == mrYes && !FHost.FTPSaveList())) {
                // No folder has been set yet, so restoring the name is enough. This way out also
                // leaves the modified flag alone.
                SetLoaded(before);
                return false;
            }
        }
        // A changed folder drops its old rows; its source page lists it when shown.
        for (int i = 0; i < 7; ++i)
            FHost.SetPanelDir(QLatin1String(kCats[i].Panel), v.Dirs[size_t(i)]);
        if (FHost.FTPIsConnected()) {
            // The panel stays empty while the source list and the editor change. It gets the name
            // back below only if the preset could be read, which is why p was copied before.
            SetLoaded(QString());
            // The source page now showing lists its folder again (also at
            // start, where no page change follows to fill it).
            FHost.ListShownSource();
            if (!v.Playlist.isEmpty())
                FHost.OpenInEditor(v.Playlist);
            if (result) {
                SetLoaded(p);
                StatusAdd(TransLang(QStringLiteral("Pres-Load-Conf-Msg"), {p}), true);
            } else {
                StatusAdd(TransLang(QStringLiteral("Pres-Load-Err-Msg"), {p}), true);
            }
        }
        UpdateWindowCaption();
    }
    SetLoaded(Loaded());
    // Cleared after the folders and the playlist are set, so that loading does not itself count as
    // a change.
    FHost.SetPresetModified(false);
    FHost.zzz(100);
    return result;
}

// Writes the preset Name. With From it copies that stored preset, from the main INI file if AtIni;
// without From it takes the window's present folders and playlist. Playlist replaces the editor's
// caption only in the second case.
void TPresetTree::PreSave(const QString &Name, const QString &From, bool AtIni, const std::optional<QString> &Playlist) {
    TIniFile *ini = Ini();
    // A preset copied onto itself would change nothing. With AtIni the same name is allowed, since
    // source and target can then be different files.
    if (!ini || Name.isEmpty() || (Name == From && !AtIni))
        return;
    TPresetValues v;
    if (!From.isEmpty()) {
        TIniFile *src = AtIni && FHost.MainIni() ? FHost.MainIni() : ini;
        ReadPreset(*src, From, v);
    } else {
        // A Playlist given as an empty text is stored as empty; only a missing one falls back to
        // the editor's caption.
        v.Playlist = Playlist.value_or(FHost.EditorCaption());
        for (int i = 0; i < 7; ++i)
            v.Dirs[size_t(i)] = FHost.PanelDir(kCats[i].Kind);
    }
    WritePreset(*ini, Name, v);
    ini->UpdateFile();
    // PreLoad accepts only names from this list, so a new preset has to be entered here before it
    // can be loaded.
    if (QStringList &inUse = FHost.PresetsInUse(); !inUse.contains(Name, Qt::CaseInsensitive))
        inUse << Name;
    // Saving under another name leaves the loaded preset's changes marked as unsaved.
    if (Name == Loaded())
        FHost.SetPresetModified(false);
    StatusAdd(TransLang(QStringLiteral("Pres-Save-Conf-Msg"), {Name}), true);
    FHost.zzz(100);
}

// Deletes the preset and clears its links in FTree, but does not write the tree. PreDel1Execute
// saves it afterwards; a rename has already turned the links to the new name, so none are left to
// clear.
bool TPresetTree::PreDel(const QString &Name) {
    TIniFile *ini = Ini();
    if (Name.isEmpty() || !ini)
        return false;
    const bool result = DeletePreset(*ini, Name);
    ini->UpdateFile();
    FHost.zzz(100);
    for (TPreNode *n : FTree.LinkedTo(Name)) {
        n->Data.Preset.clear();
        if (QTreeWidgetItem *it = ItemOf(n)) {
            SetRowImage(it, ImgFolder);
        }
    }
    FHost.PresetsInUse().removeIf([&Name](const QString &S) { return S.compare(Name, Qt::CaseInsensitive) == 0; });
    // The flag belongs to the loaded preset and goes with it; deleting another preset touches
    // neither.
    if (Name == Loaded()) {
        SetLoaded(QString());
        FHost.SetPresetModified(false);
    }
    return result;
}

void TPresetTree::MarkInvalid(const QString &Preset) {
    // The tree only: [Tree] keeps the links until the next save.
    for (TPreNode *n : FTree.LinkedTo(Preset)) {
        n->Data.Preset.clear();
        // NormalImage tests this first, so the mark survives later repaints even though the link
        // is cleared.
        n->Invalid = true;
        if (QTreeWidgetItem *it = ItemOf(n))
            SetRowImage(it, ImgSongInvalid);
    }
}

void TPresetTree::PresetLoad() {
    TPreNode *s = Selected();
    // Covers no selection and a plain category alike: both give an empty name and nothing is
    // loaded.
    const QString p = s ? s->Data.Preset : QString();
    if (p.isEmpty() || PreLoad(p))
        return;
    // Only a preset that is gone is marked; a load the presenter cancelled is not.
    if (Ini() && !PresetExists(*Ini(), p))
        MarkInvalid(p);
}

// Compares the stored preset with the window's present folders and playlist, gathered as PreSave
// gathers them. A loaded preset that can no longer be read counts as different; with none loaded
// the answer is false.
bool TPresetTree::LoadedDiffers() const {
    const QString name = Loaded();
    TIniFile *ini = Ini();
    if (name.isEmpty() || !ini)
        return false;
    TPresetValues now, stored;
    now.Playlist = FHost.EditorCaption();
    for (int i = 0; i < 7; ++i)
        now.Dirs[size_t(i)] = FHost.PanelDir(kCats[i].Kind);
    return !ReadPreset(*ini, name, stored) || !(now == stored);
}

void TPresetTree::PresetSave() {
    const QString p = Loaded();
    if (p.isEmpty())
        return;
    // PreTreeGetEntries looks this name up again at the next start and loads that preset.
    FHost.StoreLastPreset(p);
    FHost.zzz(100);
    PreSave(p, QString(), false);
}

void TPresetTree::PreNewRen1Execute(const QString &Sender) {
    TPreNode *s = Selected();
    const bool ren = Sender == QLatin1String("PreRen1");
    // A new preset can be made with nothing selected; a rename needs an entry that links to a
    // preset.
    if (!s && ren)
        return;
    const QString old = ren && s ? s->Data.Preset : QString();
    if (ren && old.isEmpty())
        return;
    QString name;
    if (ren) {
        StatusAdd(TransLang(QStringLiteral("Pres-Ren-Name-Msg"), {old}), true);
        name = old;
        if (!Dialogs().InputQuery(TransLang(QStringLiteral("Pres-Ren-Name-Tit"), {old}),
                                  Tr(QStringLiteral("Pres-Ren-Name-Inp")), name))
            return;
    } else {
        StatusAdd(Tr(QStringLiteral("Pres-New-Name-Msg")), true);
        name = s ? s->Caption : QString();
        if (!Dialogs().InputQuery(Tr(QStringLiteral("Pres-New-Name-Tit")), Tr(QStringLiteral("Pres-New-Name-Inp")),
                                  name))
            return;
    }
    name = name.trimmed();
    // For a new preset old is empty, so the second test matters for renames only.
    if (name.isEmpty() || name == old)
        return;
    if (!PresetNameValid(name)) {
        StatusMsg(Tr(QStringLiteral("Pres-Name-Chr-Msg")), true, true);
        return;
    }
    // Case does not count: with "News" in use, "news" is refused. PreDel drops names from the list
    // in the same way, so a rename that differed only in case would lose its new name as well.
    if (FHost.PresetsInUse().contains(name, Qt::CaseInsensitive)) {
        StatusMsg(Tr(QStringLiteral("Pres-Name-Err-Msg")), true, true);
        return;
    }
    if (!ren) {
        // Saved first, because PreLoad finds a preset only by its entry in the list of names and
        // its stored values.
        PreSave(name, QString(), false);
        SetLoaded(name);
        PreLoad(name);
        // The root and the unlinked category carry no links, so from there the preset is made
        // without one.
        if (s && !s->IsRoot && !s->Unlinked) {
            s->Data.Preset = name;
            s->Invalid = false;
        }
        PreTreeSaveEntries();
        PreTreeGetEntries();
        return;
    }
    // A rename is a copy under the new name, then the links are turned, then the old preset is
    // deleted. If PreDel ran first, there would be nothing to copy and the links would be cleared.
    PreSave(name, old, false);
    const QList<TPreNode *> links = FTree.LinkedTo(old);
    for (TPreNode *n : links)
        n->Data.Preset = name;
    if (!links.isEmpty())
        PreTreeSaveEntries();
    // Renaming the loaded preset keeps what was changed since it was loaded:
    // the panel takes the new name, the folders and playlist stay as they are.
    const bool wasLoaded = old == Loaded();
    const bool modified = FHost.PresetModified();
    if (wasLoaded)
        SetLoaded(name);
    // The panel shows the new name by now, so PreDel does not take old for the loaded preset and
    // leaves the panel alone.
    PreDel(old);
    if (wasLoaded)
        FHost.SetPresetModified(modified);
    PreTreeGetEntries();
    UpdateWindowCaption();
}

void TPresetTree::PreDel1Execute() {
    TPreNode *s = Selected();
    if (!s)
        return;
    // A copy, since PreDel takes its name by reference and empties the node's own text while it
    // still needs the name.
    const QString p = s->Data.Preset;
    const QString text = p.isEmpty() ? TransLang(QStringLiteral("Pres-Del-Ent-Msg"), {s->Caption})
                                     : TransLang(QStringLiteral("Pres-Del-Pre-Msg"), {p});
    StatusAdd(text, true);
    const TModalResult r = Dialogs().MessageDlg(QString(), text, mtConfirmation, mbYes | mbNo | mbCancel | mbYesToAll,
                                                mbNo);
    int count = 0;
    QString last;
    // There is one entry to delete, so both answers do the same.
    if (r == mrYes || r == mrYesToAll) {
        // Only what was removed counts: the root itself is never removed.
        if (!p.isEmpty()) {
            ++count;
            last = p;
            // An entry with a preset loses the preset and stays as a plain folder; deleting it
            // once more removes the folder.
            PreDel(p);
        } else if (!s->IsRoot && !s->Unlinked) {
            ++count;
            last = s->Caption;
            // Read before Remove, after which s is no longer valid.
            TPreNode *parent = s->Up;
            FTree.Remove(s);
            // Rebuilt at once, so that no widget item still leads to the removed node when
            // PreTreeGetEntries asks for the selection.
            Show(parent);
        }
    } else if (r == mrCancel) {
        StatusAdd(Tr(QStringLiteral("Pres-Del-Abrt-Msg")), true);
    }
    StatusAdd(TrCount(count, QStringLiteral("Pres-Del-Conf-Msg"), {last, count}), true);
    FHost.zzz(100);
    // Also reached after No or Cancel: the tree is then written and read again unchanged.
    PreTreeSaveEntries();
    if (Ini() && !Loaded().isEmpty() && !PresetExists(*Ini(), Loaded()))
        SetLoaded(QString());
    PreTreeGetEntries();
}

// Closes the loaded preset in two questions, first about the editor's rows, then about the
// preset's own changes. Cancelling the first only keeps the editor filled; the preset is closed
// either way.
void TPresetTree::PreClose1Execute() {
    if (!Loaded().isEmpty()) {
        TModalResult r = mrNone;
        if (FHost.EditorModified()) {
            const QString pl = PlaylistNameSaid(FHost.EditorCaption());
            FHost.EditorAsking();
            StatusAdd(TransLang(QStringLiteral("PL-Chg-Save-Msg"), {pl}), true);
            r = Dialogs().MessageDlg(QString(), TransLang(QStringLiteral("PL-Chg-Save-Qry"), {pl}), mtWarning,
                                     mbYes | mbNo | mbCancel, mbYes);
            if (r == mrYes) {
                // A save that cannot start keeps the editor and its edits,
                // and the presenter hears why.
                const bool busy = FHost.SaveBusy();
                // busy was read before this call, as a save that starts may change it itself.
                if (!FHost.FTPSaveList()) {
                    if (busy)
                        StatusAdd(Tr(QStringLiteral("FTP-Busy-Msg")), true);
                    StatusMsg(TransLang(QStringLiteral("PL-Save-Kept-Open"), {pl}), true, true);
                    r = mrCancel;
                }
            }
        }
        // The preset as it was before the editor is emptied: its playlist
        // stays named in it.
        const QString playlist = FHost.EditorCaption();
        // An emptied editor has nothing left to save: its playlist goes with
        // its rows (a save started above carries its own copy).
        if (r != mrCancel)
            FHost.CloseEditorPlaylist();
        // PreSave is given the playlist kept above, because the editor's caption may be empty by
        // now.
        if (FHost.PresetModified()) {
            StatusAdd(TransLang(QStringLiteral("Pres-Chg-Save-Msg"), {Loaded()}), true);
            if (Dialogs().MessageDlg(QString(), TransLang(QStringLiteral("Pres-Chg-Save-Qry"), {Loaded()}),
                                     mtWarning, mbYes | mbNo, mbYes) == mrYes)
                PreSave(Loaded(), QString(), false, playlist);
        }
        SetLoaded(QString());
        FHost.SetPresetModified(false);
    }
    UpdateWindowCaption();
}

void TPresetTree::UpdateWindowCaption() {
    QWidget *page = FHost.LeftPage();
    const QString p = Loaded();
    QString pl = FHost.EditorCaption().trimmed();
    // Only the last path part is shown, whichever slash is used: "/lists/week/Mo.m3u" becomes
    // "Mo.m3u".
    pl = pl.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1);
    QString suffix;
    // The page is tested for null first, else a missing page would equal a missing on-air page.
    // With preset "News" and playlist "Mo.m3u" the editor page gives "- Preset News - Mo.m3u", any
    // page that is neither on-air nor editor "- Preset News".
    if (page && page == FHost.OnAirPage() && FHost.MainInstance())
        suffix = QStringLiteral("- On Air");
    else if (page && page == FHost.EditorPage()) {
        // A playlist without a name leaves no dash behind the preset.
        if (!p.isEmpty())
            suffix = QStringLiteral("- Preset ") + p + (pl.isEmpty() ? QString() : QStringLiteral(" - ") + pl);
        else if (!pl.isEmpty())
            suffix = QStringLiteral("- ") + pl;
    } else if (!p.isEmpty())
        suffix = QStringLiteral("- Preset ") + p;
    FHost.SetWindowCaption(suffix);
}

// ---- the tree ----

TPreNode *TPresetTree::Selected() const {
    // One selected row counts; with none selected the current row stands in, and with several the
    // result is null. An item that FItems does not know gives null too.
    QTreeWidget *t = FW.Tree;
    if (!t)
        return nullptr;
    const QList<QTreeWidgetItem *> sel = t->selectedItems();
    QTreeWidgetItem *it = sel.size() == 1 ? sel.first() : nullptr;
    if (!it && sel.isEmpty())
        it = t->currentItem();
    return it ? FItems.value(it) : nullptr;
}

// The order of the tests decides: an invalid entry shows as such even when marked for cut or copy,
// and a marked one hides its folder or root image.
int TPresetTree::NormalImage(const TPreNode *N, bool Expanded) const {
    if (N->Invalid)
        return ImgSongInvalid;
    if (N == FTree.ClipNode)
        return FTree.ClipMode == pcCopy ? ImgSlot2 : FTree.ClipMode == pcClone ? ImgSlot3 : ImgSlot1;
    if (N->IsRoot)
        return Expanded ? ImgPresetRootOpen : ImgPresetRoot;
    // An entry that has children of its own is drawn as a folder, so that its open or closed state
    // can be seen.
    if (N->IsEntry() && N->Kids.empty())
        return ImgPlaylist;
    return Expanded ? ImgFolderOpen : ImgFolder;
}

// Rebuilds the widget from FTree and selects the item of Select, or the root if it has none. FTree
// itself is not changed.
void TPresetTree::Show(const TPreNode *Select) {
    QTreeWidget *t = FW.Tree;
    if (!t)
        return;
    // Expanded nodes stay expanded across the rebuild.
    QSet<TPreNode *> open;
    // Must run before the items are cleared. The nodes are only compared by address later, so one
    // removed meanwhile is not read. After PreTreeGetEntries the map is already empty, and no
    // expanded state carries over.
    for (auto it = FItems.cbegin(); it != FItems.cend(); ++it)
        if (it.key()->isExpanded())
            open.insert(it.value());
    // Without this the rebuild would run the handlers for selection, expanding and collapsing and
    // speak their messages.
    const QSignalBlocker block(t);
    t->clear();
    // The keys are items that clear() has just deleted.
    FItems.clear();
    std::function<void(TPreNode *, QTreeWidgetItem *)> add = [&](TPreNode *N, QTreeWidgetItem *Parent) {
        auto *it = Parent ? new QTreeWidgetItem(Parent) : new QTreeWidgetItem(t);
        it->setText(0, N->Caption);
        FItems.insert(it, N);
        for (auto &k : N->Kids)
            add(k.get(), it);
        it->setExpanded(open.contains(N) || N == Select);
        // Set by hand, because the expanded signal that would otherwise set the image is blocked.
        SetRowImage(it, NormalImage(N, it->isExpanded()));
    };
    add(FTree.Root(), nullptr);
    QTreeWidgetItem *sel = Select ? ItemOf(Select) : nullptr;
    if (!sel)
        sel = t->topLevelItem(0);
    // Opens the way down to the selected row, which could otherwise lie hidden in a closed branch.
    for (QTreeWidgetItem *p = sel ? sel->parent() : nullptr; p; p = p->parent())
        p->setExpanded(true);
    t->setCurrentItem(sel);
    if (sel)
        sel->setSelected(true);
    // The blocked signals also keep PreTreeChange from setting the hint.
    SetHint();
}

void TPresetTree::SetHint() {
    QTreeWidget *t = FW.Tree;
    if (!t)
        return;
    // Counts the items inside collapsed branches as well, and the root.
    int count = 0;
    for (QTreeWidgetItemIterator it(t); *it; ++it)
        ++count;
    const QList<QTreeWidgetItem *> sel = t->selectedItems();
    // The second number only tells whether the entry has children, 1 or 0, not how many.
    if (sel.size() == 1)
        t->setToolTip(TrCounts({count, sel.first()->childCount() > 0 ? 1 : 0}, QStringLiteral("PCL-Pre-Tree-Hnt"),
                               {count, int(sel.size()), sel.first()->text(0)}));
    else
        t->setToolTip(TrCount(count, QStringLiteral("PCL-Pre-Tree-Hnt"), {count, int(sel.size())}));
}

// Reads the tree from the presets file and selects the entry that was selected before, by its name
// or else by its preset. The first fill also loads the selected preset.
void TPresetTree::PreTreeGetEntries() {
    TIniFile *ini = FHost.PresetsFile();
    if (!ini)
        return;
    QString selName, selPreset;
    // Taken before FItems is emptied, since Selected() finds the node through it.
    if (TPreNode *s = Selected()) {
        selName = s->Data.Name;
        selPreset = s->Data.Preset;
    }
    // The profile's last preset stands in when the selection names none, provided it still exists
    // in the file.
    if (selPreset.isEmpty()) {
        const QString last = FHost.LastPreset();
        if (PresetExists(*ini, last))
            selPreset = last;
    }
    // Several entries can link to one preset, so an entry's own name is the better key and
    // switches the search by preset off. The name "0" counts as no name.
    if (!selName.isEmpty() && selName != QLatin1String("0"))
        selPreset.clear();
    // Emptied before Load renews the nodes, so that no item leads to an old one.
    FItems.clear();
    FTree.Load(*ini, QFileInfo(ini->FileName()).fileName(), UnusedCaption(), FHost.PresetsInUse());
    const TPreNode *select = nullptr;
    for (TPreNode *n : FTree.Nodes()) {
        if (!selPreset.isEmpty() && n->Data.Preset == selPreset) {
            select = n;
            break;
        }
        // Entries of the unlinked category are left out here and can be found again only by their
        // preset.
        if (selPreset.isEmpty() && !selName.isEmpty() && selName != QLatin1String("0") && !n->Unlinked &&
            n->Data.Name.compare(selName, Qt::CaseInsensitive) == 0) {
            select = n;
            break;
        }
    }
    // A rebuild is no move of the presenter's: the tree says nothing of it
    // (Show sets the hint), so the message of the action that rebuilt it is
    // heard whole.
    if (FW.Tree) {
        const QSignalBlocker block(FW.Tree);
        FW.Tree->clear();
    }
    Show(select);
    // At start the profile's last preset is loaded as well.
    if (FFirstFill && select && select->IsEntry() && Loaded().isEmpty())
        PreLoad(select->Data.Preset);
    // Not reached without a presets file, so the first fill is then still to come. Later rebuilds
    // never load a preset by themselves.
    FFirstFill = false;
}

void TPresetTree::PreTreeSaveEntries() {
    TIniFile *ini = FHost.PresetsFile();
    if (!ini)
        return;
    FTree.Save(*ini, UnusedCaption());
    // One write: the file on disk never lacks its tree.
    ini->UpdateFile();
    FHost.zzz(100);
    SetHint();
}

void TPresetTree::PreTreeChange() {
    SetHint();
    // A selection changed by code while the focus is elsewhere is not treated as entering the
    // field.
    if (FW.Tree && FHost.FocusWidget() == FW.Tree)
        FHost.FieldEnter(FW.Tree);
}

void TPresetTree::PreTreeExpanded(QTreeWidgetItem *Item) {
    if (TPreNode *n = FItems.value(Item))
        SetRowImage(Item, NormalImage(n, true));
    StatusAdd(TransLang(QStringLiteral("PCL-Pre-Tree-Expanded"), {Item->text(0)}), false);
}

void TPresetTree::PreTreeCollapsed(QTreeWidgetItem *Item) {
    if (TPreNode *n = FItems.value(Item))
        SetRowImage(Item, NormalImage(n, false));
    StatusAdd(TransLang(QStringLiteral("PCL-Pre-Tree-Collapsed"), {Item->text(0)}), false);
}

void TPresetTree::OpenMenu(QTreeWidgetItem *Below) {
    QTreeWidget *t = FW.Tree;
    if (!t || !FW.Pop)
        return;
    QPoint at(0, 0);
    if (Below) {
        // The menu opens at the left edge just under the row: a row whose bottom is 39 puts it at
        // y = 40. Without a row it opens at the viewport's top left corner.
        const QRect r = t->visualItemRect(Below);
        at = QPoint(0, r.bottom() + 1);
    }
    FW.Pop->popup(t->viewport()->mapToGlobal(at));
}

void TPresetTree::PreTreeDblClick() {
    QTreeWidget *t = FW.Tree;
    if (!t)
        return;
    // Stricter than Selected(): the current row does not stand in when nothing is selected.
    TPreNode *s = t->selectedItems().size() == 1 ? FItems.value(t->selectedItems().first()) : nullptr;
    if (!s) {
        StatusAdd(Tr(QStringLiteral("Pop-Entries-Opn-Msg")), true);
        OpenMenu(nullptr);
        return;
    }
    if (s->IsEntry()) {
        const QString p = s->Data.Preset;
        // False also comes from a cancelled question or a connect still under way, so only a
        // preset missing from the file is marked.
        if (!PreLoad(p) && Ini() && !PresetExists(*Ini(), p))
            MarkInvalid(p);
        return;
    }
    StatusAdd(TransLang(QStringLiteral("Pop-Entry-Opn-Msg"), {s->Caption}), true);
    OpenMenu(ItemOf(s));
}

void TPresetTree::PreTreeKeyPress() {
    QTreeWidget *t = FW.Tree;
    if (!t)
        return;
    // Opens the menu for a preset's entry too; unlike a double click, the key loads nothing.
    if (t->selectedItems().size() == 1) {
        QTreeWidgetItem *it = t->selectedItems().first();
        StatusAdd(TransLang(QStringLiteral("Pop-Entry-Opn-Msg"), {it->text(0)}), true);
        OpenMenu(it);
    } else {
        StatusAdd(Tr(QStringLiteral("Pop-Entries-Opn-Msg")), true);
        OpenMenu(nullptr);
    }
}

// ---- editing ----

void TPresetTree::PreCutCopyCloneUpDnExecute(const QString &Sender) {
    // Cut, copy and clone only mark the entry for a later PreInsAddLinkExecute; up and down mark
    // it and place it at once. With nothing selected the mode stays pcNone.
    TPreNode *s = Selected();
    TPreClipMode mode = pcNone;
    if (s) {
        if (Sender == QLatin1String("PreUp1"))
            mode = pcUp;
        else if (Sender == QLatin1String("PreDn1"))
            mode = pcDown;
        else if (Sender == QLatin1String("PreCut1"))
            mode = pcCut;
        else if (Sender == QLatin1String("PreCopy1"))
            mode = pcCopy;
        else if (Sender == QLatin1String("PreClone1"))
            mode = pcClone;
    }
    // Remembered before Mark replaces it, so that the former entry can get its normal image back.
    TPreNode *before = FTree.ClipNode;
    FTree.Mark(mode, s);
    if (before)
        if (QTreeWidgetItem *it = ItemOf(before))
            SetRowImage(it, NormalImage(before, it->isExpanded()));
    if (s)
        if (QTreeWidgetItem *it = ItemOf(s))
            SetRowImage(it, NormalImage(s, it->isExpanded()));
    // The sender's name goes along, as it tells Place the direction.
    if (mode == pcUp || mode == pcDown)
        PreInsAddLinkExecute(Sender);
}

// Places the marked entry relative to the selected one. All names are asked for and checked before
// FTree changes, so a cancelled question leaves the tree as it was.
void TPresetTree::PreInsAddLinkExecute(const QString &Sender) {
    TPreNode *s = Selected();
    if (!s || FTree.ClipMode == pcNone || !FTree.ClipNode)
        return;
    // The entry would be removed together with its own new place.
    if (FTree.MovesIntoItself(Sender, s)) {
        StatusAdd(Tr(QStringLiteral("Pres-Paste-Self-Msg")), true);
        return;
    }
    QString caption = FTree.ClipNode->Caption;
    const bool link = Sender == QLatin1String("PreLink1");
    // A copy or clone gets a caption of its own; a moved or linked entry keeps its caption without
    // a question.
    if ((FTree.ClipMode == pcCopy || FTree.ClipMode == pcClone) && !link) {
        StatusAdd(Tr(QStringLiteral("PCat-New-Name-Msg")), true);
        if (!Dialogs().InputQuery(Tr(QStringLiteral("PCat-New-Name-Tit")), Tr(QStringLiteral("PCat-New-Name-Inp")),
                                  caption) ||
            caption.trimmed().isEmpty())
            return;
    }
    QString p = FTree.ClipPreset;
    if (FTree.ClipMode == pcClone && !p.isEmpty()) {
        StatusAdd(TransLang(QStringLiteral("Pres-New-Name-Msg"), {p}), true);
        QString n = p;
        if (!Dialogs().InputQuery(TransLang(QStringLiteral("Pres-New-Name-Tit"), {p}),
                                  Tr(QStringLiteral("Pres-New-Name-Inp")), n))
            return;
        n = n.trimmed();
        if (n.isEmpty())
            return;
        // An unchanged name makes no second preset: the clone then links to the same one.
        if (n != p) {
            if (!PresetNameValid(n)) {
                StatusMsg(Tr(QStringLiteral("Pres-Name-Chr-Msg")), true, true);
                return;
            }
            // A clone never overwrites another preset.
            if (FHost.PresetsInUse().contains(n, Qt::CaseInsensitive) ||
                (Ini() && PresetExists(*Ini(), n))) {
                StatusMsg(Tr(QStringLiteral("Pres-Name-Err-Msg")), true, true);
                return;
            }
            // The new preset is stored before an entry links to it.
            PreSave(n, p, false);
            p = n;
        }
    }
    // Noted before Place, which may remove the marked node or change the mark.
    const bool selMarked = s == FTree.ClipNode;
    if (FTree.Place(Sender, s, caption, p)) {
        // A moved node is gone: the widget lets go of it before anything reads the selection.
        Show(selMarked ? FTree.LastPlaced : s);
        // Written before it is read again, since PreTreeGetEntries takes the tree from the presets
        // file and would otherwise lose the change.
        PreTreeSaveEntries();
        PreTreeGetEntries();
    }
}

void TPresetTree::PreUnLink1Execute() {
    TPreNode *s = Selected();
    if (!s || !s->IsEntry() || s->Unlinked)
        return;
    // Only the link goes; the preset itself stays in the file and in the list of names.
    s->Data.Preset.clear();
    if (QTreeWidgetItem *it = ItemOf(s))
        SetRowImage(it, ImgFolder);
    PreTreeSaveEntries();
    FHost.zzz(100);
    PreTreeGetEntries();
}

void TPresetTree::PreCatNewRenExecute(const QString &Sender) {
    TPreNode *s = Selected();
    if (!s)
        return;
    const bool ren = Sender == QLatin1String("PreCatRen1");
    QString def, answer;
    if (ren) {
        StatusAdd(TransLang(QStringLiteral("PCat-Ren-Name-Msg"), {s->Caption}), true);
        // For a new category def stays empty, so the comparison with it further down stops only an
        // unchanged rename.
        def = answer = s->Caption;
        if (!Dialogs().InputQuery(TransLang(QStringLiteral("PCat-Ren-Name-Tit"), {s->Caption}),
                                  Tr(QStringLiteral("PCat-Ren-Name-Inp")), answer))
            return;
    } else {
        StatusAdd(Tr(QStringLiteral("PCat-New-Name-Msg")), true);
        if (!Dialogs().InputQuery(Tr(QStringLiteral("PCat-New-Name-Tit")), Tr(QStringLiteral("PCat-New-Name-Inp")),
                                  answer))
            return;
    }
    // The character is taken out rather than refused: "A|B" becomes "AB", and a lone "|" leaves an
    // empty name that ends the action.
    answer = answer.trimmed().remove(QLatin1Char('|'));
    if (answer.isEmpty() || answer == def)
        return;
    TPreNode *show = s;
    if (ren) {
        if (s->Unlinked || s->IsRoot)
            return;
        s->Caption = answer;
    } else if (Sender == QLatin1String("PreCatNewU1")) {
        // The root may get a child here; the unlinked category may not.
        if (s->Unlinked)
            return;
        show = FTree.AddChild(s, answer, QString());
    } else {
        // A sibling is added to the parent, and the root has none.
        if (s->IsRoot || s->Unlinked)
            return;
        show = FTree.AddChild(s->Up, answer, QString());
    }
    // The unlinked category stays last among the root's children.
    auto &rk = FTree.Root()->Kids;
    // Stops one short of the end: a category already last needs no move, and an empty list runs no
    // step. The children A, unlinked, B become A, B, unlinked.
    for (size_t i = 0; i + 1 < rk.size(); ++i)
        if (rk[i]->Unlinked) {
            // Moved out first, because erase would destroy the node along with its slot.
            auto u = std::move(rk[i]);
            rk.erase(rk.begin() + long(i));
            rk.push_back(std::move(u));
            break;
        }
    PreTreeSaveEntries();
    // The tree is not read from the file again here, so the new or renamed node is still valid and
    // can be selected.
    Show(show);
}

void TPresetTree::PreCatDel1Execute() {
    TPreNode *s = Selected();
    if (!s || s->IsRoot || s->Unlinked)
        return;
    StatusAdd(TransLang(QStringLiteral("PCat-Del-Cat-Msg"), {s->Caption}), true);
    // No is the default button in both questions, so a hasty Return deletes nothing.
    if (Dialogs().MessageDlg(QString(), TransLang(QStringLiteral("PCat-Del-Cat-Qry"), {s->Caption}), mtConfirmation,
                             mbYes | mbNo, mbNo) != mrYes)
        return;
    // Asked only when there are subentries, which go together with their category.
    if (!s->Kids.empty()) {
        StatusAdd(TransLang(QStringLiteral("PCat-Del-Sub-Msg"), {s->Caption}), true);
        if (Dialogs().MessageDlg(QString(), TransLang(QStringLiteral("PCat-Del-Sub-Qry"), {s->Caption}), mtWarning,
                                 mbOK | mbNo, mbNo) != mrOk)
            return;
    }
    // Read first, as s is gone after Remove; the parent is then the row to select. PreDel is not
    // called here, so linked presets are not deleted.
    TPreNode *parent = s->Up;
    FTree.Remove(s);
    PreTreeSaveEntries();
    Show(parent);
}

// Run before the menu shows: PreMenuRows decides from the selection, the mark and the loaded
// preset what is enabled, and this routine only carries it over to the actions.
void TPresetTree::PopPreTreePopup() {
    const TPreMenuTerms terms = PreMenuTerms(FTree, Selected(), FHost.PresetModified(), Loaded(), UnusedCaption());
    for (const TPreMenuRow &row : PreMenuRows(terms)) {
        QAction *a = FHost.Action(row.Action);
        // A row whose action the window does not have is passed over; the others are still set.
        if (!a)
            continue;
        a->setEnabled(row.Enabled);
        // The enabled state also chooses the text, so a disabled action can have a hint of its
        // own.
        const QString hint = TrBool(row.Enabled, row.HintKey, row.Args);
        a->setToolTip(hint);
        a->setStatusTip(hint);
    }
}
