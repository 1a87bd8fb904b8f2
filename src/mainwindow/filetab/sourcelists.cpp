/*
 * Decides what the track menu of the source lists offers and carries out its actions. When the
 * menu opens, the selections and the pages on view are gathered into a plain input, a rule
 * function turns that into item states without touching a widget, and the states are written to
 * the menu's actions. The list the menu was opened for is remembered on the menu itself; deleting,
 * editing, navigating and sending work from that mark, while pre-listening goes by the page on
 * view. Deletes and sends ask first, then run in the background and report as status texts.
 */
#include "library/reqmsg/insertplan.h"
#include "sourcelists.h"

#include "mainwindow/shell/bilder.h"
#include "core/dialogs.h"
#include "core/entrykinds.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "filepanels.h"
#include "files/fileserver.h"
#include "files/serverdelete.h"
#include "mainwindow/shell/mainstate.h"
#include "onair/liverequests.h"
#include "widgets/panel.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QTabWidget>
#include <QTreeWidget>

namespace {
// The order must match Lists, Tabs and Panels of the widget set, because one index is used for all
// of them: 1 is VT everywhere.
constexpr TPanelKind kKinds[7] = {TPanelKind::Song,   TPanelKind::VT,    TPanelKind::Jingle, TPanelKind::Drop,
                                  TPanelKind::Opener, TPanelKind::Promo, TPanelKind::Cont};
// Each name here gets a default state before the rules run, so the menu action is set afresh at
// every opening even if no rule touches it.
const char *const kItems[] = {"TrkAppend1", "TrkAddBef1", "TrkAddAft1", "TrkAddNext1", "TrkSend1",  "TrkSendLocal1",
                              "TrkPlay1",   "TrkDel1",    "TrkRen1",    "TrkEdit1",    "TrkFTPNav1"};

// The row's image decides what counts as audio, not the extension of its name.
bool IsAudioRow(int Image) { return Image == ImgSong || Image == ImgJingle; }

// A missing menu and a missing action both give null, so the caller can skip an item that a menu
// does not have.
QAction *ActionIn(const QMenu *M, const QString &Name) {
    if (!M)
        return nullptr;
    for (QAction *a : M->actions())
        if (a->objectName() == Name)
            return a;
    return nullptr;
}
} // namespace

// The whole caption is compared in lower case: "Stop" matches, "stop now" does not. New entries in
// the list must be lower case, or they can never match.
bool IsDirectCommand(const QString &Caption) {
    static const QStringList direct = {QStringLiteral("stop"),          QStringLiteral("relaystop"),
                                       QStringLiteral("relaystart"),    QStringLiteral("getrandomplaylist"),
                                       QStringLiteral("clearplaylist up"), QStringLiteral("setcasttitle"),
                                       QStringLiteral("connect"),       QStringLiteral("disconnect")};
    return direct.contains(Caption.toLower());
}

// Works in a fixed order: defaults, visibility, enabling by the number of selected rows, then
// hints and captions. The hints read the Enabled flags, so a rule that changes a flag has to stand
// above them.
TPopTracksState PopTracksRules(const TPopTracksInput &In) {
    TPopTracksState st;
    for (const char *n : kItems)
        st.insert(QLatin1String(n), TTrackItem{});
    // Gives a reference into the result, so assignments land there directly. A misspelt name would
    // quietly add a new entry instead of failing.
    auto item = [&st](const char *Name) -> TTrackItem & { return st[QLatin1String(Name)]; };
    // Visibility and enabling are separate: on the Song page a selected audio row enables TrkDel1
    // although the item stays hidden.
    item("TrkAddNext1").Visible = In.LeftPage == TPopTracksInput::OnAir;
    item("TrkDel1").Visible = In.SourceVT;
    item("TrkRen1").Visible = In.SourceVT;
    item("TrkSend1").Visible = false;
    item("TrkSendLocal1").Visible = false;
    item("TrkFTPNav1").Enabled = !In.Folder.isEmpty();

    const int s = int(In.Images.size());
    // Before and after need the one row they refer to in the list on view.
    const bool target = In.LeftPage != TPopTracksInput::Other && In.TargetSelected == 1;
    if (s == 1) {
        // A row of the command list passes whatever its image is. It can be added like a track,
        // but playing, deleting and renaming need a file and are left out for it.
        if (IsAudioRow(In.Images.first()) || In.Boss) {
            item("TrkAppend1").Enabled = true;
            item("TrkAddNext1").Enabled = true;
            if (!In.Boss) {
                item("TrkPlay1").Enabled = true;
                item("TrkDel1").Enabled = true;
                item("TrkRen1").Enabled = true;
            }
            item("TrkAddBef1").Enabled = target;
            item("TrkAddAft1").Enabled = target;
        }
        // The send items appear only for a single command row. A caption such as "stop" enables
        // them; any other caption leaves them in view but disabled. The local one also needs a
        // local instance to be set up.
        if (In.Boss) {
            const bool direct = IsDirectCommand(In.Caption);
            item("TrkSend1").Visible = true;
            item("TrkSend1").Enabled = direct;
            if (In.LocalInstance) {
                item("TrkSendLocal1").Visible = true;
                item("TrkSendLocal1").Enabled = direct;
            }
        }
    } else if (s > 1) {
        // With several rows the images are not looked at here; TrkDel1Execute leaves out the rows
        // that are not audio itself. Playing and renaming work on one row and are not enabled.
        item("TrkAppend1").Enabled = true;
        item("TrkAddNext1").Enabled = true;
        item("TrkDel1").Enabled = true;
        item("TrkAddBef1").Enabled = target;
        item("TrkAddAft1").Enabled = target;
    }
    // This goes by the extension in the caption, not by the image, so a text file can be edited
    // although none of the audio items apply to it.
    item("TrkEdit1").Enabled = s == 1 && !In.Folder.isEmpty() && IsTextFileExt(In.Caption);

    // With several rows there is no single name to show: three rows give an empty c and s = 3, and
    // the number then also selects the form of the text.
    const QString c = s == 1 ? In.Caption : QString();
    item("TrkPlay1").Hint = TrBool(item("TrkPlay1").Enabled, QStringLiteral("Menu-Trk-Play-Hint"), {c});
    item("TrkAddBef1").Hint =
        TrBoolCount(item("TrkAddBef1").Enabled, s, QStringLiteral("Menu-Trk-AddB-Hint"), {c, In.TargetCaption, s});
    item("TrkAddAft1").Hint =
        TrBoolCount(item("TrkAddAft1").Enabled, s, QStringLiteral("Menu-Trk-AddA-Hint"), {c, In.TargetCaption, s});
    item("TrkAppend1").Hint = TrBoolCount(item("TrkAppend1").Enabled, s, QStringLiteral("Menu-Trk-Apnd-Hint"), {c, s});
    item("TrkSend1").Hint = TrBoolCount(item("TrkSend1").Enabled, s, QStringLiteral("Menu-Trk-Send-Hint"), {c, s});
    item("TrkSendLocal1").Hint =
        TrBoolCount(item("TrkSendLocal1").Enabled, s, QStringLiteral("Menu-Trk-SLoc-Hint"), {c, s});
    item("TrkAddNext1").Hint = TrBoolCount(item("TrkAddNext1").Enabled, s, QStringLiteral("Menu-Trk-AddN-Hint"), {c, s});
    item("TrkDel1").Hint = TrBoolCount(item("TrkDel1").Enabled, s, QStringLiteral("Menu-Trk-Del-Hint"), {c, s});
    item("TrkRen1").Hint = TrBoolCount(item("TrkRen1").Enabled, s, QStringLiteral("Menu-Trk-Ren-Hint"), {c, s});
    item("TrkFTPNav1").Hint = TrBool(item("TrkFTPNav1").Enabled, QStringLiteral("Menu-Trk-Nav-Hint"), {In.Folder});
    item("TrkEdit1").Hint = TrBool(item("TrkEdit1").Enabled, QStringLiteral("Menu-Trk-Edit-Hint"), {c});
    // The adding items name where they put the entries: on air or into the
    // playlist, beside which row.
    {
        const TInsertPage page = In.LeftPage == TPopTracksInput::OnAir  ? TInsertPage::Live
                                 : In.LeftPage == TPopTracksInput::Play ? TInsertPage::Editor
                                                                        : TInsertPage::Other;
        // A row is named only when exactly one is selected as the target, the same condition under
        // which before and after can be enabled.
        const QString row = In.TargetSelected == 1 ? In.TargetCaption : QString();
        item("TrkAddBef1").Caption = InsertMenuText(ipBefore, page, row);
        item("TrkAddAft1").Caption = InsertMenuText(ipAfter, page, row);
        item("TrkAddNext1").Caption = InsertMenuText(ipNext, page, row);
        item("TrkAppend1").Caption = InsertMenuText(ipEnd, page, row);
    }
    return st;
}

TSourceLists::TSourceLists(ISourceListsHost &Host, TFilePanels &Panels, const TSourceListWidgets &Widgets,
                           QObject *Parent)
    : QObject(Parent), FHost(Host), FPanels(Panels), FW(Widgets) {
    setObjectName(QStringLiteral("SourceLists"));
}

// The sender is passed on where one handler serves several origins: a menu action, a list on which
// a key was pressed, or a second action such as TrkSendLocal1.
void TSourceLists::RegisterHandlers(THandlerTable &Table) {
    Table.Set(QStringLiteral("PopTracksPopup"), [this](const THandlerCall &) { PopTracksPopup(); });
    Table.Set(QStringLiteral("TrkPlay1Execute"), [this](const THandlerCall &) { TrkPlay1Execute(); });
    Table.Set(QStringLiteral("TrkEdit1Execute"), [this](const THandlerCall &C) { TrkEdit1Execute(C.Sender); });
    Table.Set(QStringLiteral("TrkDel1Execute"), [this](const THandlerCall &C) { TrkDel1Execute(C.Sender); });
    Table.Set(QStringLiteral("TrkFTPNav1Execute"), [this](const THandlerCall &C) { TrkFTPNav1Execute(C.Sender); });
    Table.Set(QStringLiteral("TrkSend1Execute"), [this](const THandlerCall &C) { TrkSend1Execute(C.Sender); });
}

// The mark is a dynamic property of the menu, so it lasts from the opening until the action runs.
// It comes back as a plain QObject, and callers cast it or look it up before use.
QObject *TSourceLists::PopupComponent() const {
    return FW.PopTracks ? FW.PopTracks->property("openedFor").value<QObject *>() : nullptr;
}

void TSourceLists::SetPopupComponent(QObject *List) {
    if (FW.PopTracks)
        FW.PopTracks->setProperty("openedFor", QVariant::fromValue<QObject *>(List));
}

// The test for null keeps an unset entry of FW.Lists from matching a null List. ListBoss is not
// one of the seven and gives -1, which callers take as "no folder here".
int TSourceLists::IndexOfList(const QObject *List) const {
    for (int i = 0; i < 7; ++i)
        if (List && FW.Lists[i] == List)
            return i;
    return -1;
}

// The command page is checked apart because it has no place among the seven. Null means that no
// page with a known list is on view.
QTreeWidget *TSourceLists::ListOfSourcePage() const {
    QWidget *page = FW.PageCtrlSrc ? FW.PageCtrlSrc->currentWidget() : nullptr;
    if (page && page == FW.TabBoss)
        return FW.ListBoss;
    for (int i = 0; i < 7; ++i)
        if (page && FW.Tabs[i] == page)
            return FW.Lists[i];
    return nullptr;
}

void TSourceLists::PopTracksPopup() {
    QTreeWidget *list = ListOfSourcePage();
    // Stored even when it is null, so that an action cannot fall back on the list of an earlier
    // opening.
    SetPopupComponent(list);
    TPopTracksInput in;
    in.Boss = list && list == FW.ListBoss;
    const int idx = IndexOfList(list);
    // The command list has no index, so its folder stays empty, and that switches off TrkFTPNav1
    // and TrkEdit1 in the rules.
    if (idx >= 0)
        in.Folder = FPanels.Dir(kKinds[idx]);
    const QList<QTreeWidgetItem *> sel = list ? list->selectedItems() : QList<QTreeWidgetItem *>();
    for (const QTreeWidgetItem *it : sel)
        in.Images << RowImage(it);
    if (sel.size() == 1)
        in.Caption = sel.first()->text(0);
    QWidget *left = FW.PageCtrlLeft ? FW.PageCtrlLeft->currentWidget() : nullptr;
    QTreeWidget *target = nullptr;
    if (left && left == FW.TabPlay) {
        in.LeftPage = TPopTracksInput::Play;
        // The playlist page gives its selected captions through a callback instead of a tree, so
        // target stays null here and the block for trees below is skipped.
        const QStringList chosen = FW.EditorChosen ? FW.EditorChosen() : QStringList();
        in.TargetSelected = int(chosen.size());
        if (chosen.size() == 1)
            in.TargetCaption = chosen.first();
    } else if (left && left == FW.TabOnAirPL) {
        in.LeftPage = TPopTracksInput::OnAir;
        target = FW.OnAirList;
    }
    if (target) {
        const QList<QTreeWidgetItem *> t = target->selectedItems();
        in.TargetSelected = int(t.size());
        if (t.size() == 1)
            in.TargetCaption = t.first()->text(0);
    }
    in.SourceVT = FW.PageCtrlSrc && FW.PageCtrlSrc->currentWidget() == FW.TabVT;
    in.LocalInstance = FHost.LocalInstanceSet();
    const TPopTracksState st = PopTracksRules(in);
    for (auto i = st.cbegin(); i != st.cend(); ++i) {
        QAction *a = ActionIn(FW.PopTracks, i.key());
        if (!a)
            continue;
        a->setEnabled(i->Enabled);
        a->setVisible(i->Visible);
        if (!i->Caption.isEmpty())
            a->setText(i->Caption);
        // (the other items keep their own captions)
        a->setToolTip(i->Hint);
        a->setStatusTip(i->Hint);
    }
}

// Goes by the source page on view, not by the mark on the menu. It tests for a single audio row
// again, so it does not rely on the menu's state being up to date.
void TSourceLists::TrkPlay1Execute() {
    QWidget *page = FW.PageCtrlSrc ? FW.PageCtrlSrc->currentWidget() : nullptr;
    int idx = -1;
    for (int i = 0; i < 7; ++i)
        if (page && FW.Tabs[i] == page)
            idx = i;
    if (idx < 0)
        return; // the command list has nothing to pre-listen
    QTreeWidget *list = FW.Lists[idx];
    const QList<QTreeWidgetItem *> sel = list->selectedItems();
    if (sel.size() != 1 || !IsAudioRow(RowImage(sel.first())))
        return;
    const QString dir = FPanels.Dir(kKinds[idx]);
    if (dir.isEmpty())
        return;
    // A song-search row plays from its own folder.
    const QString folder = kKinds[idx] == TPanelKind::Song ? FPanels.SourceFolderOf(list) : dir;
    // The callback is filled in from outside and may be empty, in which case nothing plays. The
    // folder "/songs" and the row "a.mp3" give "/songs/a.mp3"; false says that it is not a stream.
    if (FPanels.TrackCalls().PlayTrk)
        FPanels.TrackCalls().PlayTrk(folder + QLatin1Char('/') + sel.first()->text(0), false);
}

// The menu and the key end in the same path: a list as sender first becomes the mark, and all that
// follows reads only the mark.
void TSourceLists::TrkEdit1Execute(QObject *Sender) {
    // Ctrl+E on a source list names the list itself.
    if (FPanels.IsSourceList(Sender))
        SetPopupComponent(Sender);
    // The cast gives null for a missing mark or another kind of object; the selection is then
    // empty and the method ends at the next test.
    auto *list = qobject_cast<QTreeWidget *>(PopupComponent());
    const QList<QTreeWidgetItem *> sel = list ? list->selectedItems() : QList<QTreeWidgetItem *>();
    if (sel.size() != 1 || !IsTextFileExt(sel.first()->text(0)))
        return;
    const QString folder = FPanels.SourceFolderOf(list);
    if (folder.isEmpty() || !FPanels.TrackCalls().EditRemoteFile)
        return;
    const QString caption = sel.first()->text(0);
    FPanels.TrackCalls().EditRemoteFile(folder + QLatin1Char('/') + caption, caption);
}

// Runs in three stages: collect the selected audio rows, ask about them, then hand the confirmed
// ones to the worker as one batch. Nothing is deleted while questions are still open.
void TSourceLists::TrkDel1Execute(QObject *Sender) {
    // The menu's action, or the Delete key on a source list (the list is the
    // sender then); no other action may delete through here.
    if (auto *a = qobject_cast<QAction *>(Sender); a && a->objectName() != QLatin1String("TrkDel1"))
        return;
    if (FPanels.IsSourceList(Sender))
        SetPopupComponent(Sender);
    auto *list = qobject_cast<QTreeWidget *>(PopupComponent());
    // A null list also gives -1, so the list can be used below without a further test. The command
    // list is turned away here as well.
    const int idx = IndexOfList(list);
    if (idx < 0)
        return;
    const QString folder = FPanels.Dir(kKinds[idx]).trimmed();
    if (folder.isEmpty())
        return;
    // Holds copies of the texts instead of item pointers, so the questions do not depend on the
    // rows still existing while a dialog is open.
    struct TRow {
        QString Caption, Path;
    };
    QList<TRow> rows;
    // Going through the rows from the top makes the questions follow the order on screen.
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *it = list->topLevelItem(i);
        if (!it->isSelected() || !IsAudioRow(RowImage(it)))
            continue;
        // A song-search row lies in its own folder.
        const QString dir = kKinds[idx] == TPanelKind::Song && it->columnCount() == 2 ? it->text(1) : folder;
        // A two-column Song row "a.mp3" with "/archive" in its second column gives
        // "/archive/a.mp3"; any other row takes the panel's folder.
        rows << TRow{it->text(0), dir + QLatin1Char('/') + it->text(0)};
    }
    // Every question first; the deletes then run on a worker.
    bool all = false, cancelled = false;
    QList<TServerDelete> items;
    for (const TRow &r : rows) {
        // Yes to all covers this row and the ones after it, No skips one row, and Cancel ends the
        // questions but keeps what was already confirmed. For four rows answered Yes, No, Cancel,
        // the first is deleted and the other three stay.
        if (!all) {
            StatusAdd(TransLang(QStringLiteral("FTP-Del-File-Msg"), {r.Caption}), true);
            const TModalResult answer =
                Dialogs().MessageDlg(QString(), TransLang(QStringLiteral("FTP-Del-File-Qry"), {r.Caption}), mtWarning,
                                     mbYes | mbNo | mbCancel | mbYesToAll, mbNo);
            if (answer == mrCancel) {
                StatusAdd(Tr(QStringLiteral("FTP-Del-Abrt-Msg")), true);
                cancelled = true;
                break;
            }
            if (answer == mrYesToAll)
                all = true;
            else if (answer != mrYes)
                continue;
        }
        items << TServerDelete{r.Path, false};
    }
    if (items.isEmpty())
        return;
    StatusAdd(Tr(QStringLiteral("FTP-Del-Wait-Msg")), true);
    // The list may be destroyed while the worker runs; the QPointer then turns null, where a plain
    // pointer would dangle.
    QPointer<QTreeWidget> target = list;
    ServerDeleteAsync(MainFileServer().BgSettings(), items, FJobs,
                      [this, folder, target, cancelled](const QList<TServerDeleted> &Done) {
                          int deleted = 0;
                          // Each result is judged by itself, so one failure is reported and the
                          // count of the others goes on.
                          for (const TServerDeleted &d : Done) {
                              if (d.Ok) {
                                  ++deleted;
                                  continue;
                              }
                              StatusAdd(Tr(QStringLiteral("FTP-Del-Err-Msg")), true);
                              if (!d.Reason.isEmpty())
                                  StatusAdd(d.Reason, true);
                          }
                          // Takes its values by copy, because it may run only when the reload has
                          // finished, after this callback has returned. After a cancel it stays
                          // silent, since the abort has already been said.
                          auto summary = [deleted, cancelled] {
                              if (const QString said = ServerDeletedText(deleted); !cancelled && !said.isEmpty())
                                  StatusAdd(said, true);
                          };
                          // With nothing deleted, or with the list gone, there is no reload to
                          // wait for, so the summary is said at once.
                          if (deleted == 0 || !target) {
                              summary();
                              return;
                          }
                          // Files already gone leave the lists also when the rest was
                          // cancelled. The result is said once the list shows it, so
                          // that the list's own announcement does not cut it off.
                          FPanels.FTPLoadDir(folder, target, [summary](bool) { summary(); });
                          // The file tab may show the same folder and would otherwise keep rows of
                          // files that are gone.
                          FHost.ReloadFileTabIfShowing(folder);
                      });
}

// Two actions share this handler and are told apart by object name: PLFTPNav1 stands for the
// playlist's panel, TrkFTPNav1 for the panel of the marked list. Both act like a double click on
// that panel, and any other sender does nothing.
void TSourceLists::TrkFTPNav1Execute(QObject *Sender) {
    const QString by = Sender ? Sender->objectName() : QString();
    if (by == QLatin1String("PLFTPNav1")) {
        FPanels.PnlTrackDblClick(FW.PnlPlay);
    } else if (by == QLatin1String("TrkFTPNav1")) {
        const int idx = IndexOfList(PopupComponent());
        if (idx >= 0)
            FPanels.PnlTrackDblClick(FW.Panels[idx]);
    }
}

// The sender's name decides which instance gets the command. A null or unknown sender is turned
// away before any question is asked.
void TSourceLists::TrkSend1Execute(QObject *Sender) {
    const QString by = Sender ? Sender->objectName() : QString();
    const bool local = by == QLatin1String("TrkSendLocal1");
    if (!local && by != QLatin1String("TrkSend1"))
        return;
    auto *list = qobject_cast<QTreeWidget *>(PopupComponent());
    // Only rows of the command list can be sent; a mark left by a track list ends here.
    if (!list || list != FW.ListBoss)
        return;
    const QList<QTreeWidgetItem *> sel = list->selectedItems();
    if (sel.size() != 1)
        return;
    const QString c = sel.first()->text(0);
    StatusAdd(TransLang(local ? QStringLiteral("Trk-SLoc-Qry-Msg") : QStringLiteral("Trk-Send-Qry-Msg"), {c}), true);
    if (Dialogs().MessageDlg(QString(),
                             TransLang(local ? QStringLiteral("Trk-SLoc-Qry-Qry") : QStringLiteral("Trk-Send-Qry-Qry"), {c}),
                             mtConfirmation, mbYes | mbNo, mbNo) != mrYes)
        return;
    // The request runs in the background; its answer is said when it comes.
    auto answered = [c, local](TLiveOutcome Outcome) {
        if (Outcome == TLiveOutcome::NoAnswer) {
            // It may have been carried out: not said as failed.
            StatusAdd(TransLang(QStringLiteral("Trk-Send-NoAnswer-Msg"), {c}), true);
        } else if (Outcome == TLiveOutcome::Applied) {
            // After a send to the main instance RefreshTicks is only ever lowered: 120 becomes 50,
            // while 30 stays, so a refresh that is due sooner is not put off.
            StatusAdd(TransLang(local ? QStringLiteral("Trk-SLoc-Conf-Msg") : QStringLiteral("Trk-Send-Conf-Msg"), {c}),
                      true);
            // The on-air display shows the effect within 5 s.
            if (!local && RefreshTicks > 50)
                RefreshTicks = 50;
        } else {
            StatusAdd(TransLang(local ? QStringLiteral("Trk-SLoc-Err-Msg") : QStringLiteral("Trk-Send-Err-Msg"), {c}),
                      true);
        }
    };
    // If the callback is empty or returns false, the outcome is reported here as NotSent, so the
    // user hears a result in that case too. The command goes out in lower case while the messages
    // keep the caption as shown: "Stop" is sent as "stop".
    const auto &send = FPanels.TrackCalls().SendCommandEntry;
    if (!send || !send(c.toLower(), local, answered))
        answered(TLiveOutcome::NotSent);
}
