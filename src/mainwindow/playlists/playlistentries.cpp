#include "playlistentries.h"
#include "playlisteditor.h"

#include "library/libraryservices.h"
#include "library/previewplayer.h"

#include "backend/backendintf.h"
#include "backend/backendtypes.h"
#include "backend/bossinstances.h"
#include "backend/radiobossbackend.h"
#include "mainwindow/shell/bilder.h"
#include "core/entrykinds.h"
#include "core/log.h"
#include "core/endjobs.h"
#include "core/netpool.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "files/fileserver.h"
#include "files/listrows.h"
#include "library/libraryservices.h"
#include "mainwindow/onair/rules/onairlogic.h"
#include "mainwindow/shell/mainstate.h"
#include "extinfjob.h"
#include "onairchoice.h"
#include "playlistfiles.h"

#include <QAction>
#include <algorithm>
#include <utility>
#include <QApplication>
#include <QDropEvent>
#include <QHeaderView>
#include <QPointer>
#include <QTimer>
#include <QTreeWidget>

namespace {
const QString Module = QStringLiteral("PlaylistOps");
// Editor: caption, folder (drive form), "#EXTINF" line, start. On-air list:
// the same and the playout position.
constexpr int ColFolder = 1, ColExtInf = 2, ColStart = 3, ColIndex = 4;
// An editor row whose "#EXTINF" line a background job still reads.
constexpr int kInfoTokenRole = Qt::UserRole + 78;

using TPage = TEntriesPage;

QList<QTreeWidgetItem *> SelectedInOrder(const QTreeWidget *List) {
    QList<QTreeWidgetItem *> r;
    for (int i = 0; i < List->topLevelItemCount(); ++i)
        if (List->topLevelItem(i)->isSelected())
            r.append(List->topLevelItem(i));
    return r;
}

int SelectedCount(const QTreeWidget *List) { return int(List->selectedItems().size()); }

// The playout position of an on-air row; false when it is no number.
bool LivePos(const QTreeWidgetItem *It, int &Pos) {
    qint64 v = 0;
    if (!It || !StrictInt(It->text(ColIndex).trimmed(), v) || v < -0x7fffffff || v > 0x7fffffff)
        return false;
    Pos = int(v);
    return true;
}

TAddMode ModeOf(const QObject *Sender) {
    const QString n = Sender ? Sender->objectName() : QString();
    if (n == QLatin1String("TrkAddBef1"))
        return amBefore;
    if (n == QLatin1String("TrkAddAft1"))
        return amAfter;
    if (n == QLatin1String("TrkAddNext1"))
        return amNext;
    return amAppend;
}

// Accepts or refuses a drag; a drop never counts as a move for its source,
// so the source list keeps its rows.
void Answer(const THandlerCall &C, bool Accept) {
    auto *d = static_cast<QDropEvent *>(C.Event);
    if (Accept) {
        d->setDropAction(Qt::CopyAction);
        d->accept();
    } else {
        d->ignore();
    }
    C.Handled = true;
    // The list's own drop handling does not run: it is told the drag is
    // over, so it neither keeps its drag state nor its drop indicator.
    if (C.Event->type() == QEvent::Drop)
        if (auto *list = qobject_cast<QTreeWidget *>(C.Sender)) {
            QDragLeaveEvent leave;
            QCoreApplication::sendEvent(list->viewport(), &leave);
        }
}

// Each on-air row's file (folder part and caption), in list order.
QStringList RowFiles(const QTreeWidget *List) {
    QStringList files;
    files.reserve(List->topLevelItemCount());
    for (int i = 0; i < List->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *it = List->topLevelItem(i);
        files << it->text(ColFolder) + it->text(0);
    }
    return files;
}

// The on-air list as it shows the last read: each row's file, its "#"
// column and the row that plays.
TLiveReadBack ReadBack(const QTreeWidget *List) {
    TLiveReadBack r;
    r.Files = RowFiles(List);
    for (int i = 0; i < List->topLevelItemCount(); ++i) {
        r.Index << List->topLevelItem(i)->text(ColIndex);
        if (OnAirPos > 0 && r.Index.last().trimmed() == QString::number(OnAirPos))
            r.Playing = i;
    }
    return r;
}

bool IsDragEvent(const QEvent *E) {
    return E && (E->type() == QEvent::DragMove || E->type() == QEvent::Drop || E->type() == QEvent::DragEnter);
}
} // namespace

std::optional<TLiveRequest> BuildLiveCommand(const TLiveTarget &Target, const QString &Command,
                                             const QString &CurrentTitle, const TCommandEnv &Env) {
    if (Command == QLatin1String("dummytrack")) {
        // A placeholder file means nothing to the playout system.
        StatusAdd(Tr(QStringLiteral("Trk-Cmd-Dut-PLO")), true);
        return std::nullopt;
    }
    const TCommandBuild b = BuildCommandEntry(Command, CurrentTitle, Env);
    if (!b.OK)
        return std::nullopt;
    return TLiveRequest::InsertAt(Target, b.FileName, b.ExtInf);
}

TPlaylistEntries::TPlaylistEntries(IPlaylistEntriesHost &Host) : QObject(&Host.Window()), FHost(Host) {
    PreListen = [](const QString &ServerPath) { return PlayTrk(ServerPath, false); };
    DragSourceOf = [](const QDropEvent *E) -> QObject * { return E ? E->source() : nullptr; };
}

TPlaylistEntries::~TPlaylistEntries() { FAlive->store(false); }

void TPlaylistEntries::Install() {
    IPlaylistEntriesHost &h = FHost;
    h.SetHandler(QStringLiteral("TrkAddExecute"), [this](const THandlerCall &C) { TrkAddExecute(C.Sender); });
    h.SetHandler(QStringLiteral("PlayListDragOver"), [this](const THandlerCall &C) { PlayListDragOver(C); });
    h.SetHandler(QStringLiteral("PlayListDragDrop"), [this](const THandlerCall &C) { PlayListDragDrop(C); });
    h.SetHandler(QStringLiteral("OnAirListDragOver"), [this](const THandlerCall &C) { OnAirListDragOver(C); });
    h.SetHandler(QStringLiteral("OnAirListDragDrop"), [this](const THandlerCall &C) { OnAirListDragDrop(C); });
    h.SetHandler(QStringLiteral("PLPlay1Execute"), [this](const THandlerCall &) { PLPlay1Execute(); });
    h.SetHandler(QStringLiteral("PlayListDblClick"), [this](const THandlerCall &) { PlayListDblClick(); });
    h.SetHandler(QStringLiteral("OnAirListDblClick"), [this](const THandlerCall &) { OnAirListDblClick(); });
    h.SetHandler(QStringLiteral("PopPlayPopup"), [this](const THandlerCall &) { PopPlayPopup(); });
    h.SetHandler(QStringLiteral("PopOnAirPopup"), [this](const THandlerCall &) { PopOnAirPopup(); });
    h.SetHandler(QStringLiteral("PlayListSelectItem"), [this](const THandlerCall &) { PlayListSelectItem(); });
    h.SetHandler(QStringLiteral("OnAirListSelectItem"), [this](const THandlerCall &) { OnAirListSelectItem(); });
    // A drop on the column header lands in the list's top band.
    for (QTreeWidget *l : {EditorList(), h.OnAirList()}) {
        l->header()->setAcceptDrops(true);
        l->header()->installEventFilter(this);
    }
}

bool TPlaylistEntries::eventFilter(QObject *Watched, QEvent *Event) {
    auto *header = qobject_cast<QHeaderView *>(Watched);
    if (!header || !IsDragEvent(Event))
        return QObject::eventFilter(Watched, Event);
    auto *list = qobject_cast<QTreeWidget *>(header->parentWidget());
    if (!list)
        return false;
    auto *d = static_cast<QDropEvent *>(Event);
    THandlerCall c{list, 0, false, nullptr, Event, header->mapTo(list, d->position().toPoint())};
    if (!IsSourceList(DragSource(c)) && DragSource(c) != list) {
        RefuseOtherRows(c);
        return c.Handled;
    }
    if (Event->type() == QEvent::DragEnter) {
        Answer(c, true);
        return true;
    }
    const bool editor = list == EditorList();
    if (Event->type() == QEvent::DragMove) {
        if (editor)
            PlayListDragOver(c);
        else
            OnAirListDragOver(c);
    } else if (editor) {
        PlayListDragDrop(c);
    } else {
        OnAirListDragDrop(c);
    }
    return c.Handled;
}

// --- Source lists

bool TPlaylistEntries::IsSourceList(const QObject *Object) const {
    auto *l = qobject_cast<const QTreeWidget *>(Object);
    return l && (FHost.IsFolderList(l) || l == FHost.CommandList());
}

bool TPlaylistEntries::TakesPart(const QTreeWidget *List) const {
    if (List == FHost.CommandList())
        return true;
    if (!List || !FHost.IsFolderList(List))
        return false;
    if (List == FHost.SongList() && FHost.SongSearchShown())
        return true;
    return !FHost.ListFolder(List).trimmed().isEmpty();
}

// A song-search result (one sub-item) carries its own server folder.
QString TPlaylistEntries::RowServerFolder(const QTreeWidget *List, const QTreeWidgetItem *Row) const {
    if (List == FHost.SongList() && Row->columnCount() == 2)
        return Row->text(1);
    return FHost.ListFolder(List);
}

std::optional<TLiveRequest> TPlaylistEntries::LiveInsertOf(const QTreeWidget *Source, const QTreeWidgetItem *Row,
                                                           const TLiveTarget &Target) const {
    const QString server = RowServerFolder(Source, Row) + QLatin1Char('/') + Row->text(0);
    const QString drive = PlaylistFiles().FtpToDrive(server);
    if (drive.isEmpty())
        return std::nullopt;
    // The title is read on the worker, just before the insert.
    TLiveRequest r = TLiveRequest::InsertAt(Target, drive);
    r.ServerPath = server;
    return r;
}

QList<QTreeWidgetItem *> TPlaylistEntries::AddableRows(const QTreeWidget *List) const {
    QList<QTreeWidgetItem *> r;
    for (QTreeWidgetItem *it : SelectedInOrder(List)) {
        const int img = RowImage(it);
        if (List == FHost.CommandList() || img == ImgSong || img == ImgJingle)
            r.append(it);
    }
    return r;
}

// --- Editor rows

QTreeWidget *TPlaylistEntries::EditorList() const { return FHost.PlaylistEditor().List({}); }

void TPlaylistEntries::InsertAt(QTreeWidgetItem *Item, int Position) {
    QTreeWidget *pl = EditorList();
    if (Position < 0 || Position >= pl->topLevelItemCount())
        pl->addTopLevelItem(Item);
    else
        pl->insertTopLevelItem(Position, Item);
}

QTreeWidgetItem *TPlaylistEntries::InsertEditorRow(const QTreeWidget *Source, const QTreeWidgetItem *Row,
                                                   int Position) {
    IPlaylistFiles &files = PlaylistFiles();
    const QString folder = RowServerFolder(Source, Row);
    const QString driveFolder = files.FtpToDrive(folder + QLatin1Char('/'));
    if (driveFolder.isEmpty())
        return nullptr;
    // What a file nobody knows gets; the job puts the real line in its place.
    return InsertInfoRow(Position, Row->text(0), driveFolder, QStringLiteral("#EXTINF:0,") + Row->text(0),
                         folder + QLatin1Char('/') + Row->text(0), RowImage(Row));
}

QTreeWidgetItem *TPlaylistEntries::InsertInfoRow(int Position, const QString &Caption, const QString &DriveFolder,
                                                 const QString &Placeholder, const QString &ServerPath, int Image) {
    IPlaylistFiles &files = PlaylistFiles();
    int img = Image;
    files.CategoryIcon(ServerPath, img);
    const TPendingInfo pending{++FNextToken, ServerPath, files.FtpToDrive(ServerPath), Placeholder, img};
    auto *it = new QTreeWidgetItem();
    it->setText(0, Caption);
    it->setText(ColFolder, DriveFolder);
    it->setText(ColExtInf, pending.Placeholder);
    it->setText(ColStart, QString());
    it->setData(0, kInfoTokenRole, pending.Token);
    SetRowImage(it, img);
    FCollected.append(pending);
    InsertAt(it, Position);
    return it;
}

void TPlaylistEntries::ReportOutside(int Count) {
    if (Count > 0)
        StatusMsg(TransLang(QStringLiteral("PL-Add-Outside-Msg"), {Count}), true, true);
}

// --- Adding from the source lists

void TPlaylistEntries::TrkAddExecute(QObject *Sender) {
    IPlaylistEntriesHost &h = FHost;
    const TAddMode mode = ModeOf(Sender);
    QTreeWidget *source = h.ShownSourceList();
    const TPage page = h.LeftPage();
    QTreeWidget *pl = EditorList();
    QTreeWidget *target = page == TPage::Editor ? pl : page == TPage::Live ? h.OnAirList() : nullptr;
    if (!source || !target)
        return;
    const QList<QTreeWidgetItem *> targetSel = SelectedInOrder(target);
    if ((mode == amBefore || mode == amAfter) && targetSel.size() != 1)
        return;
    const bool local = OnAirLocal;
    // Where the rows go on air: before and after the row chosen, found again
    // when the requests go (a question may come between).
    std::optional<TLiveTarget> place;
    if (page == TPage::Live) {
        int selPos = 0;
        if ((mode == amBefore || mode == amAfter) && !LivePos(targetSel.first(), selPos))
            return;
        const TOnAirChoice chosen = TOnAirChoice::Selected(*target);
        place = mode == amBefore  ? TLiveTarget::BeforeEntry(chosen.Entry())
                : mode == amAfter ? TLiveTarget::AfterEntry(chosen.Entry())
                : mode == amNext  ? TLiveTarget::NextToPlay()
                                  : TLiveTarget::End();
    }
    // Several rows keep their order: each goes right after the one before.
    int editorNext = -1;
    auto editorPos = [&] {
        if (editorNext >= 0)
            return editorNext++;
        const QList<QTreeWidgetItem *> sel = SelectedInOrder(pl);
        const int index = sel.size() == 1 ? pl->indexOfTopLevelItem(sel.first()) : -1;
        const int p = EditorAddPosition(mode == amNext ? amAppend : mode, index, pl->topLevelItemCount());
        editorNext = p + 1;
        return p;
    };
    auto refresh = [host = &h, local](const TLiveAnswer &) { host->RefreshOnAir(local); };

    QTreeWidgetItem *made = nullptr;
    if (source == h.CommandList()) {
        const QList<QTreeWidgetItem *> sel = SelectedInOrder(source);
        if (sel.size() != 1)
            return;
        const QString command = sel.first()->text(0).toLower();
        const QString caption = sel.first()->text(0);
        if (page == TPage::Editor)
            made = h.List_AddCommand(editorPos(), command);
        else if (const auto r = BuildLiveCommand(*place, command, h.CurrentTitle(), h.CommandEnv())) // may ask first
            SendInserts({*r}, {caption}, *place, local);
        else
            refresh({});
    } else if (TakesPart(source)) {
        int outside = 0;
        QList<TLiveRequest> live;
        QStringList captions;
        for (QTreeWidgetItem *row : AddableRows(source)) {
            try {
                if (page == TPage::Live) {
                    const auto r = LiveInsertOf(source, row, *place);
                    if (!r) {
                        ++outside;
                        continue;
                    }
                    live.append(*r);
                    captions.append(row->text(0));
                } else if (QTreeWidgetItem *it = InsertEditorRow(source, row, editorPos())) {
                    made = it;
                } else {
                    ++outside;
                }
            } catch (const std::exception &E) {
                WriteLog(false, Module, QStringLiteral("TrkAddExecute"), QString::fromUtf8(E.what()),
                         QStringLiteral("Item: ") + row->text(0));
            }
        }
        StartRowInfo();
        ReportOutside(outside);
        if (page == TPage::Live) {
            if (live.isEmpty())
                refresh({});
            else
                SendInserts(live, captions, *place, local);
        }
    } else {
        return;
    }
    if (made) {
        if (SelectedCount(source) == 1) {
            pl->clearSelection();
            made->setSelected(true);
            pl->setCurrentItem(made, 0, QItemSelectionModel::NoUpdate);
            pl->scrollToItem(made);
        }
        CalcPlaylistTimes();
        h.PlayListHint();
    }
}

// --- Dragging

QObject *TPlaylistEntries::DragSource(const THandlerCall &C) const {
    if (!C.Event || !IsDragEvent(C.Event))
        return nullptr;
    return DragSourceOf ? DragSourceOf(static_cast<const QDropEvent *>(C.Event)) : nullptr;
}

// Rows dragged from a list of this window that takes no part here (the file
// tab, the other playlist) are refused; left to the list, its own item-view
// drop handling accepted them. Files from outside carry no source and stay
// the window's.
void TPlaylistEntries::RefuseOtherRows(const THandlerCall &C) const {
    if (DragSource(C))
        Answer(C, false);
}

QTreeWidgetItem *TPlaylistEntries::RowAt(QTreeWidget *List, const QPoint &ListPos) const {
    QWidget *vp = List->viewport();
    const QPoint p = vp->mapFrom(List, ListPos);
    if (!vp->rect().contains(p))
        return nullptr;
    return List->itemAt(p);
}

void TPlaylistEntries::PlayListDragOver(const THandlerCall &C) {
    QObject *src = DragSource(C);
    if (IsSourceList(src))
        Answer(C, true);
    else if (src == EditorList())
        Answer(C, SelectedCount(EditorList()) == 1);
    else
        RefuseOtherRows(C);
}

void TPlaylistEntries::OnAirListDragOver(const THandlerCall &C) {
    QObject *src = DragSource(C);
    if (IsSourceList(src))
        Answer(C, true);
    else if (src == FHost.OnAirList())
        Answer(C, SelectedCount(FHost.OnAirList()) == 1);
    else
        RefuseOtherRows(C);
}

void TPlaylistEntries::PlayListDragDrop(const THandlerCall &C) {
    IPlaylistEntriesHost &h = FHost;
    QObject *src = DragSource(C);
    QTreeWidget *pl = EditorList();
    if (IsSourceList(src)) {
        Answer(C, true);
        auto *source = static_cast<QTreeWidget *>(src);
        if (!TakesPart(source))
            return;
        int outside = 0;
        bool added = false;
        // Several rows keep their order above the row they were dropped on.
        QTreeWidgetItem *under = RowAt(pl, C.Pos);
        int pos = under ? pl->indexOfTopLevelItem(under) : pl->topLevelItemCount() + 1;
        for (QTreeWidgetItem *row : AddableRows(source)) {
            try {
                if (source == h.CommandList()) {
                    if (h.List_AddCommand(pos, row->text(0).toLower())) {
                        added = true;
                        ++pos;
                    }
                } else if (InsertEditorRow(source, row, pos)) {
                    added = true;
                    ++pos;
                } else {
                    ++outside;
                }
            } catch (const std::exception &E) {
                WriteLog(false, Module, QStringLiteral("PlayListDragDrop"), QString::fromUtf8(E.what()),
                         QStringLiteral("Item: ") + row->text(0));
            }
        }
        StartRowInfo();
        ReportOutside(outside);
        if (added)
        CalcPlaylistTimes();
        h.PlayListHint();
        return;
    }
    if (src != pl) {
        RefuseOtherRows(C);
        return;
    }
    Answer(C, true);
    const QList<QTreeWidgetItem *> sel = SelectedInOrder(pl);
    if (sel.size() != 1)
        return;
    QTreeWidgetItem *under = RowAt(pl, C.Pos);
    const int target = EditorDropTarget(under ? pl->indexOfTopLevelItem(under) : -1, C.Pos.y(),
                                        pl->topLevelItemCount());
    PlayListMove(pl->indexOfTopLevelItem(sel.first()), target);
    CalcPlaylistTimes();
}

bool TPlaylistEntries::PlayListMove(int PosAlt, int PosNeu) {
    if (PosAlt == PosNeu)
        return true;
    QTreeWidget *pl = EditorList();
    if (PosAlt < 0 || PosAlt >= pl->topLevelItemCount() || PosNeu < 0)
        return false;
    PlaceEditorRow(PosAlt, PlayListMoveIndex(PosAlt, PosNeu, pl->topLevelItemCount() - 1));
    return true;
}

void TPlaylistEntries::PlaceEditorRow(int From, int To) {
    QTreeWidget *pl = EditorList();
    // The row itself moves (caption, image and every sub-item with it).
    QTreeWidgetItem *it = pl->takeTopLevelItem(From);
    pl->insertTopLevelItem(To, it);
    pl->clearSelection();
    it->setSelected(true);
    // The current row follows without a selection command: with Ctrl still
    // held (a shortcut just pressed) that command would toggle the moved row
    // out of the selection, and the next move would find none.
    pl->setCurrentItem(it, 0, QItemSelectionModel::NoUpdate);
    pl->scrollToItem(it);
    if (To == From)
        return;
    // Rows are counted from 1, as the presenter counts them (and as the live
    // list's playout positions are).
    StatusAdd(TransLang(To > From ? QStringLiteral("Kvx-Mov-Dn-Msg") : QStringLiteral("Kvx-Mov-Up-Msg"),
                        {From + 1, To + 1}),
              true);
}

void TPlaylistEntries::OnAirListDragDrop(const THandlerCall &C) {
    IPlaylistEntriesHost &h = FHost;
    QObject *src = DragSource(C);
    QTreeWidget *oal = h.OnAirList();
    const bool local = OnAirLocal;
    if (IsSourceList(src)) {
        Answer(C, true);
        auto *source = static_cast<QTreeWidget *>(src);
        if (!TakesPart(source))
            return;
        int pos = -1;
        QTreeWidgetItem *under = RowAt(oal, C.Pos);
        if (under && !LivePos(under, pos))
            pos = -1;
        // Before the row dropped on, found again when the requests go (a
        // command may ask first); else at the end.
        const TOnAirChoice at = TOnAirChoice::UnderPoint(*oal, oal->viewport()->mapFrom(oal, C.Pos));
        const TLiveTarget place = pos >= 0 && !at.IsEmpty() ? TLiveTarget::BeforeEntry(at.Entry()) : TLiveTarget::End();
        int outside = 0;
        QList<TLiveRequest> live;
        QStringList captions;
        for (QTreeWidgetItem *row : AddableRows(source)) {
            try {
                if (source == h.CommandList()) {
                    if (const auto r = BuildLiveCommand(place, row->text(0).toLower(), h.CurrentTitle(), h.CommandEnv())) {
                        live.append(*r);
                        captions.append(row->text(0));
                    }
                    continue;
                }
                const auto r = LiveInsertOf(source, row, place);
                if (!r) {
                    ++outside;
                    continue;
                }
                live.append(*r);
                captions.append(row->text(0));
            } catch (const std::exception &E) {
                WriteLog(false, Module, QStringLiteral("OnAirListDragDrop"), QString::fromUtf8(E.what()),
                         QStringLiteral("Item: ") + row->text(0));
            }
        }
        ReportOutside(outside);
        if (live.isEmpty())
            return;
        // Every row is sent; the presenter hears of the result once.
        SendInserts(live, captions, place, local);
        return;
    }
    if (src != oal) {
        RefuseOtherRows(C);
        return;
    }
    Answer(C, true);
    const QList<QTreeWidgetItem *> sel = SelectedInOrder(oal);
    int from = 0;
    if (sel.size() != 1 || !LivePos(sel.first(), from))
        return;
    QTreeWidgetItem *under = RowAt(oal, C.Pos);
    int posUnder = 0;
    if (under && !LivePos(under, posUnder))
        return;
    if (under == sel.first())
        return;
    // The entry takes the place of the row dropped on (after it when it
    // came from above); the top band puts it first, below the rows last.
    const int to = LiveDropTarget(under != nullptr, posUnder, C.Pos.y());
    const TOnAirChoice moved = TOnAirChoice::Selected(*oal);
    if (moved.Size() != 1)
        return;
    TLiveTarget dest = TLiveTarget::End();
    if (under) {
        const TOnAirChoice past = TOnAirChoice::UnderPoint(*oal, oal->viewport()->mapFrom(oal, C.Pos));
        if (past.IsEmpty())
            return;
        dest = from < posUnder ? TLiveTarget::AfterEntry(past.Entry()) : TLiveTarget::BeforeEntry(past.Entry());
    } else if (const TOnAirChoice top = TOnAirChoice::FirstRow(*oal); to == 1 && !top.IsEmpty()) {
        dest = TLiveTarget::BeforeEntry(top.Entry());
    }
    TLiveChange move;
    move.Kind = TLiveChange::Move;
    move.Local = local;
    move.Requests = {TLiveRequest::MoveTo(moved.Entry(), dest)};
    SendChange(move);
}

// --- Lengths and titles of new editor rows

void TPlaylistEntries::StartRowInfo() {
    if (FCollected.isEmpty())
        return;
    const QList<TPendingInfo> rows = std::exchange(FCollected, {});
    ++FPendingInfo;
    QPointer<TPlaylistEntries> self = this;
    auto setup = std::make_shared<TExtInfSetup>(MakeExtInfSetup());
    TEndJobs::StartShort([self, rows, setup, alive = FAlive] {
        {
            TExtInfReader reader(std::move(*setup));
            for (const TPendingInfo &r : rows) {
                if (!alive->load() || NetAborting())
                    break;
                QString extInf;
                int img = r.Image;
                reader.Read(r.ServerPath, r.DrivePath, extInf, img);
                QMetaObject::invokeMethod(
                    qApp,
                    [self, r, extInf, img] {
                        if (self)
                            self->ApplyRowInfo(r, extInf, img);
                    },
                    Qt::QueuedConnection);
            }
        }
        QMetaObject::invokeMethod(
            qApp,
            [self] {
                if (!self)
                    return;
                --self->FPendingInfo;
                self->CalcPlaylistTimes();
            },
            Qt::QueuedConnection);
    });
}

void TPlaylistEntries::ApplyRowInfo(const TPendingInfo &Row, const QString &ExtInf, int Image) {
    QTreeWidget *pl = EditorList();
    for (int i = 0; i < pl->topLevelItemCount(); ++i) {
        QTreeWidgetItem *it = pl->topLevelItem(i);
        if (it->data(0, kInfoTokenRole).toULongLong() != Row.Token)
            continue;
        it->setData(0, kInfoTokenRole, QVariant());
        // A row changed meanwhile keeps what it was given.
        if (it->text(ColExtInf) != Row.Placeholder)
            return;
        if (ExtInf != Row.Placeholder) {
            it->setText(ColExtInf, ExtInf);
        }
        SetRowImage(it, Image);
        return;
    }
    // The row went (deleted, another playlist opened): the answer is dropped.
}

// --- Live requests

namespace {
// How a batch is named while it waits: its first request's entry.
QString BatchCaption(const QList<TLiveRequest> &Requests) {
    for (const TLiveRequest &r : Requests) {
        const QString caption = r.Caption.isEmpty() ? r.Target().Caption() : r.Caption;
        if (!caption.isEmpty())
            return caption;
    }
    return {};
}
} // namespace

void TPlaylistEntries::SendLive(const QList<TLiveRequest> &Requests, bool Local, TLiveDone Done) {
    ++FPendingLive;
    // The presenter hears within a second that the change waits on RadioBOSS,
    // also while it waits behind another change (a timer of a whole second
    // came a little late).
    const quint64 batch = ++FLiveBatch;
    FLiveWaiting.insert(batch);
    SayWaitingAfterAMoment(batch, BatchCaption(Requests));
    // One batch at a time, in the order the presenter made them: each finds
    // its entries in the list as the one before left it.
    FLiveQueue.append(
        [this, batch, Requests, Local, Done = std::move(Done)]() mutable { RunLive(batch, Requests, Local, std::move(Done)); });
    if (!FLiveRunning)
        NextLive();
}

void TPlaylistEntries::SayWaitingAfterAMoment(quint64 Batch, const QString &Caption) {
    QTimer::singleShot(600, this, [this, Batch, Caption] {
        if (FLiveWaiting.contains(Batch))
            StatusAdd(TransLang(QStringLiteral("OAL-Chg-Wait-Msg"), {Caption}), true);
    });
}

void TPlaylistEntries::NextLive() {
    FLiveRunning = !FLiveQueue.isEmpty();
    if (FLiveRunning)
        FLiveQueue.takeFirst()();
}

void TPlaylistEntries::RunLive(quint64 Batch, const QList<TLiveRequest> &Requests, bool Local, TLiveDone Done) {
    const TBackendKind kind = ActiveKind();
    // Titles of inserted files are read on the worker, with one reader for the batch.
    std::shared_ptr<TExtInfSetup> setup;
    for (const TLiveRequest &r : Requests)
        if (!setup && r.Kind() == TLiveRequest::Insert && r.Title().isEmpty() && !r.ServerPath.isEmpty())
            setup = std::make_shared<TExtInfSetup>(MakeExtInfSetup());
    // The list as the window shows it when the batch goes.
    const QStringList shown = RowFiles(FHost.OnAirList());
    // A write: the end waits for its answer within its bound, saying so.
    auto answer = std::make_shared<TLiveAnswer>();
    FLiveJobs.Hold(TEndJobs::Start(
        TEndJobCaption(QStringLiteral("OAL-Chg-Close-Wait-Spk"), {BatchCaption(Requests)}),
        {QStringLiteral("on-air change"),
         [answer, Requests, Local, kind, setup, shown] {
             std::unique_ptr<TExtInfReader> reader;
             if (setup)
                 reader = std::make_unique<TExtInfReader>(std::move(*setup));
             const TLiveTitleOf titleOf = [&reader](const QString &ServerPath, const QString &DrivePath) {
                 QString extInf;
                 int img = 0;
                 if (reader)
                     reader->Read(ServerPath, DrivePath, extInf, img);
                 return extInf;
             };
             IPlayoutControlPtr ctl;
             try {
                 ctl = CreatePlayout(kind);
             } catch (const std::exception &E) {
                 WriteLog(false, Module, QStringLiteral("SendLive"), QString::fromUtf8(E.what()));
             }
             *answer = RunLiveRequests(
                 Requests, ctl.get(), TargetOf(Local), titleOf,
                 [](const QString &Message, const QString &Detail) {
                     WriteLog(false, Module, QStringLiteral("SendLive"), Message, Detail);
                 },
                 shown);
         },
         [this, Batch, answer, Done] {
             --FPendingLive;
             FLiveWaiting.remove(Batch);
             // An entry chosen before a dialog that went meanwhile: nothing was done to it.
             for (const QString &caption : answer->Gone)
                 StatusAdd(TransLang(QStringLiteral("OAL-Entry-Gone-Msg"), {caption}), true);
             for (const QString &caption : answer->Doubt)
                 StatusAdd(TransLang(QStringLiteral("OAL-Entry-Doubt-Msg"), {caption}), true);
             for (const QString &caption : answer->Moved)
                 StatusAdd(TransLang(QStringLiteral("OAL-Entry-Moved-Msg"), {caption}), true);
             // The next batch goes before the answer is handed on: what the
             // caller does with it (a question to the presenter) holds no
             // other change of the list.
             NextLive();
             if (Done)
                 Done(*answer);
         },
         GivenUp(Batch)}));
}

std::function<void()> TPlaylistEntries::GivenUp(quint64 Batch) {
    // Given up by the end: no answer will come, nothing of it is said.
    return [self = QPointer<TPlaylistEntries>(this), Batch] {
        if (!self)
            return;
        --self->FPendingLive;
        self->FLiveWaiting.remove(Batch);
    };
}

void TPlaylistEntries::SendChange(const TLiveChange &Change, TLiveDone Done) {
    IPlaylistEntriesHost *host = &FHost;
    if (LiveChangeNeverAirs(Change)) {
        // Beside a played entry nothing airs: refused before anything goes.
        StatusAdd(TransLang(QStringLiteral("OAL-Ins-Played-Msg"), {Change.Anchor}), true);
        if (Done) {
            TLiveAnswer none;
            for (int i = 0; i < Change.Requests.size(); ++i) {
                none.Results << false;
                none.Outcomes << TLiveOutcome::NotSent;
                none.Refusals << QString();
                none.Positions << -1;
                none.Destinations << -1;
            }
            Done(none);
        }
        return;
    }
    // The focus that comes back while the change waits (the question's
    // close, the menu's) is said after the outcome: once the list was read
    // again, so that a row is said with the number it has then.
    const TFocusHold hold = HoldFocusForOutcome();
    auto ended = std::make_shared<bool>(false);
    const auto focusAgain = [host, hold, ended] {
        if (std::exchange(*ended, true) || !EndFocusHold(hold))
            return;
        QWidget *f = QApplication::focusWidget();
        if (f && f->parentWidget() && qobject_cast<QAbstractItemView *>(f->parentWidget()) &&
            static_cast<QAbstractItemView *>(f->parentWidget())->viewport() == f)
            f = f->parentWidget();
        if (f && f->window() == &host->Window() && host->Window().isActiveWindow())
            host->FieldEnter(f);
    };
    QStringList moving; // the files of the entries this change moves
    for (const TLiveRequest &r : Change.Requests)
        if (r.Kind() == TLiveRequest::Move && !r.Target().Named().isEmpty())
            moving << r.Target().Named().first().File();
    for (const QString &f : moving)
        ++FMovesWaiting[f];
    SendLive(Change.Requests, Change.Local, [this, host, Change, Done, focusAgain, moving](const TLiveAnswer &Answer) {
        for (const QString &f : moving)
            if (--FMovesWaiting[f] <= 0)
                FMovesWaiting.remove(f);
        // Whatever the answer, even none: the list shows what is there now.
        // An insert that got no answer may have gone in: once the list is
        // read again, where it stands is said, so it is not put in twice.
        const int silent = int(Answer.Outcomes.indexOf(TLiveOutcome::NoAnswer));
        const bool silentInsert =
            silent >= 0 && silent < Change.Requests.size() && Change.Requests.at(silent).Kind() == TLiveRequest::Insert;
        const bool silentChange = !silentInsert && silent >= 0 && !Answer.Silent.Rows.isEmpty();
        // Either says where things stand after its own read; else the list is read here.
        const bool readThen = !silentInsert && !silentChange;
        // A move, before the list is read again: only the move tells entries
        // of one file that traded places apart.
        if (!Answer.MoveMade.Rows.isEmpty())
            host->OnAirEntryMoved(Answer.MoveMade, true);
        else if (silentChange && silent < Change.Requests.size() && Change.Requests.at(silent).Kind() == TLiveRequest::Move)
            host->OnAirEntryMoved(Answer.Silent, false);
        if (silentInsert) {
            const TLiveRequest r = Change.Requests.at(silent);
            const int sent = Answer.Positions.value(silent, -3);
            // Laid beside the list as it was when the insert went: a read
            // since (while it waited) may show it already.
            const QStringList before = Answer.Silent.Before;
            host->RefreshOnAirThen(Change.Local, [host, r, sent, before](bool Read) {
                if (!Read)
                    return;
                const QTreeWidget *l = host->OnAirList();
                const QStringList now = RowFiles(l);
                const int row = LiveInsertStands(before, now, r.File(), sent, OnAirPos);
                const QString caption = r.Caption.isEmpty() ? r.File() : r.Caption;
                if (row >= 0)
                    StatusAdd(TransLang(QStringLiteral("OAL-Chg-NowAt-Msg"), {caption, l->topLevelItem(row)->text(ColIndex)}),
                              true);
                else if (row == -1)
                    StatusAdd(TransLang(QStringLiteral("OAL-Chg-NotThere-Msg"), {caption}), true);
            });
        } else if (silentChange) {
            // A move, delete or start that got no answer: once the list (and
            // for a start the playing position) was read again, what it now
            // holds for the entry.
            const TLiveRequest::TKind kind = Change.Requests.at(silent).Kind();
            const TLiveSilent was = Answer.Silent;
            const bool local = Change.Local;
            host->RefreshOnAirThen(local, [host, kind, was, local](bool Read) {
                if (!Read)
                    return;
                auto say = [host, kind, was](bool Known) {
                    if (!Known)
                        return;
                    const TLiveReadBack now = ReadBack(host->OnAirList());
                    QStringList said;
                    for (int k = 0; k < was.Rows.size(); ++k) {
                        const int made = was.Rows.size() == 1 ? was.MadeRow : -1;
                        const int row = LiveEntryStands(was.Before, was.Rows[k], made, now.Files);
                        said << LiveStandsText(kind, was.Captions.value(k), row, now.Index, now.Playing);
                    }
                    StatusAdd(said.join(QStringLiteral(". ")), true);
                };
                if (kind == TLiveRequest::Start)
                    host->RefreshPlaybackThen(local, say);
                else
                    say(true);
            });
        }
        // A move or an insert is said from the list read after its answer:
        // what it shows, not what was asked (another hand may have changed
        // the list between the request's read and the request).
        // A change of which nothing was made (the list before it could not
        // be read, or RadioBOSS refused it) is said at once: the list read
        // again has nothing to tell of it, and may itself keep waiting.
        const bool made = Answer.Outcomes.contains(TLiveOutcome::Applied);
        const bool sayRead = readThen && made && !Change.OwnWords &&
                             (Change.Kind == TLiveChange::Move || Change.Kind == TLiveChange::Insert ||
                              Change.Kind == TLiveChange::Delete || Change.Kind == TLiveChange::Start);
        // An insert its window says in its own words: that window is told
        // what the same read shows, and its words follow from it.
        const bool ownRead = readThen && made && Change.OwnWords && Change.Kind == TLiveChange::Insert && Done;
        if (readThen)
            host->RefreshOnAirThen(Change.Local, [host, Change, Answer, sayRead, ownRead, Done, focusAgain](bool Read) {
                if (sayRead) {
                    QStringList said = Read ? LiveChangeOutcomeRead(Change, Answer, ReadBack(host->OnAirList()))
                                            : LiveChangeOutcome(Change, Answer);
                    said << Change.Then;
                    if (!said.isEmpty())
                        StatusAdd(said.join(QStringLiteral(". ")), true);
                }
                if (ownRead) {
                    TLiveAnswer shown = Answer;
                    if (Read)
                        shown.Shown = LiveInsertShown(Change, Answer, ReadBack(host->OnAirList()));
                    // Out of the read's own answer: the window may ask a question.
                    QMetaObject::invokeMethod(
                        qApp, [Done, shown] { Done(shown); }, Qt::QueuedConnection);
                }
                focusAgain();
            });
        QStringList said = Change.OwnWords || sayRead ? QStringList() : LiveChangeOutcome(Change, Answer);
        if (!sayRead)
            said << Change.Then;
        if (!said.isEmpty())
            StatusAdd(said.join(QStringLiteral(". ")), true);
        if (Done && !ownRead)
            Done(Answer);
        // Unanswered, the wait outlasted any hold: the focus as it is.
        if (!readThen)
            focusAgain();
    });
}

void TPlaylistEntries::SendPrepared(TEndJobCaption Said, std::function<void()> GiveUp,
                                    std::function<TLivePrepared()> Prepare) {
    ++FPendingLive;
    auto slot = std::make_shared<TPreparing>();
    FPreparing.append(slot);
    auto got = std::make_shared<TLivePrepared>();
    // The job's answers come only while this object holds its handle.
    FPrepareJobs.Hold(TEndJobs::Start(
        std::move(Said), {QStringLiteral("prepared on-air change"),
                          [got, Prepare = std::move(Prepare)] {
                              try {
                                  *got = Prepare();
                              } catch (const std::exception &E) {
                                  WriteLog(false, Module, QStringLiteral("SendPrepared"), QString::fromUtf8(E.what()));
                              }
                          },
                          [this, slot, got] {
                              slot->Result = std::move(*got);
                              slot->Ready = true;
                              QueuePrepared();
                          },
                          [self = QPointer<TPlaylistEntries>(this), slot, GiveUp = std::move(GiveUp)] {
                              // Nothing of it goes out; the queue behind it moves on.
                              if (GiveUp)
                                  GiveUp();
                              slot->Ready = true;
                              if (self)
                                  self->QueuePrepared();
                          }}));
}

void TPlaylistEntries::QueuePrepared() {
    while (!FPreparing.isEmpty() && FPreparing.first()->Ready) {
        const TLivePrepared p = std::move(FPreparing.takeFirst()->Result);
        --FPendingLive;
        if (!p.Change) {
            if (!p.Said.isEmpty())
                StatusAdd(p.Said.join(QStringLiteral(". ")), true);
            continue;
        }
        // Its outcome (from the list read after it, as any change's) and what
        // the preparation has to say go as one line.
        TLiveChange change = *p.Change;
        change.Then = p.Said;
        SendChange(change);
    }
}

void TPlaylistEntries::SendInserts(const QList<TLiveRequest> &Requests, const QStringList &Captions,
                                   const TLiveTarget &Target, bool Local) {
    QList<TLiveRequest> rows = Requests;
    for (int i = 0; i < rows.size(); ++i)
        rows[i].Caption = Captions.value(i);
    SendChange(LiveInsertChange(rows, Target, Local));
}

void TPlaylistEntries::SendNow(const QString &Caption, const TNowCommand &Command, bool Local,
                               std::function<void(TLiveOutcome)> Done) {
    ++FPendingLive;
    const quint64 batch = ++FLiveBatch;
    FLiveWaiting.insert(batch);
    SayWaitingAfterAMoment(batch, Caption);
    const TBackendKind kind = ActiveKind();
    const TTarget target = TargetOf(Local);
    // A write: the end waits for its answer within its bound, saying so.
    auto outcome = std::make_shared<TLiveOutcome>(TLiveOutcome::NotSent);
    FLiveJobs.Hold(TEndJobs::Start(
        TEndJobCaption(QStringLiteral("OAL-Chg-Close-Wait-Spk"), {Caption}),
        {QStringLiteral("on-air command"),
         [outcome, kind, target, Command] {
             // Refused and unanswered are told apart: an unanswered command may
             // have been carried out.
             try {
                 if (IPlayoutControlPtr ctl = CreatePlayout(kind))
                     *outcome = Command.Send(*ctl, target) ? TLiveOutcome::Applied
                                : ctl->LastNoAnswer() ? TLiveOutcome::NoAnswer
                                                      : TLiveOutcome::Refused;
             } catch (const std::exception &E) {
                 WriteLog(false, Module, QStringLiteral("SendNow"), QString::fromUtf8(E.what()));
             }
         },
         [this, batch, outcome, Done = std::move(Done)] {
             --FPendingLive;
             FLiveWaiting.remove(batch);
             if (Done)
                 Done(*outcome);
         },
         GivenUp(batch)}));
}

// --- Pre-listening

void TPlaylistEntries::PreListenRow(QTreeWidget *List, std::initializer_list<int> Images) {
    const QList<QTreeWidgetItem *> sel = SelectedInOrder(List);
    if (sel.size() != 1)
        return;
    QTreeWidgetItem *it = sel.first();
    const int img = RowImage(it);
    if (std::find(Images.begin(), Images.end(), img) == Images.end())
        return;
    // A row outside the mapped roots has no server file to fetch.
    const QString folder = PlaylistFiles().DriveToFtp(it->text(ColFolder));
    QString path = folder;
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    const QString file = path + it->text(0);
    const bool played = !folder.isEmpty() && PreListen && PreListen(file);
    if (!played) {
        SetRowImage(it, ImgSongInvalid);
        return;
    }
    // The download runs on: when it fails, the row is marked then.
    FPreListenList = List;
    FPreListenFile = file;
    if (TPreviewPlayer *p = LibraryPlayer())
        connect(p, &TPreviewPlayer::FileFailed, this, &TPlaylistEntries::PreListenFailed, Qt::UniqueConnection);
}

void TPlaylistEntries::PreListenFailed(const QString &Name, const QString &) {
    QTreeWidget *list = FPreListenList;
    if (!list || Name.isEmpty() || Name != FPreListenFile)
        return;
    FPreListenFile.clear();
    // The row may have moved or gone meanwhile: the one naming the file.
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem *it = list->topLevelItem(i);
        QString folder = PlaylistFiles().DriveToFtp(it->text(ColFolder));
        if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('/');
        if (!folder.isEmpty() && folder + it->text(0) == Name && RowImage(it) != ImgSongInvalid &&
            (RowImage(it) == ImgSong || RowImage(it) == ImgJingle || RowImage(it) == ImgPlaying ||
             RowImage(it) == ImgPlayed)) {
            SetRowImage(it, ImgSongInvalid);
            return;
        }
    }
}

void TPlaylistEntries::PLPlay1Execute() {
    const TPage page = FHost.LeftPage();
    if (page == TPage::Editor)
        PlayListDblClick();
    else if (page == TPage::Live)
        OnAirListDblClick();
}

void TPlaylistEntries::PlayListDblClick() { PreListenRow(EditorList(), {ImgSong, ImgJingle}); }

void TPlaylistEntries::OnAirListDblClick() {
    PreListenRow(FHost.OnAirList(), {ImgSong, ImgJingle, ImgPlaying, ImgPlayed});
}

// --- Start times

void TPlaylistEntries::CalcPlaylistTimes() {
    QTreeWidget *pl = EditorList();
    QList<TTimeRow> rows;
    rows.reserve(pl->topLevelItemCount());
    for (int i = 0; i < pl->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *it = pl->topLevelItem(i);
        rows.append({it->columnCount() - 1, it->text(ColExtInf)});
    }
    const QList<QString> times = CalcStartTimes(rows);
    for (int i = 0; i < times.size(); ++i)
        if (!times.at(i).isNull())
            pl->topLevelItem(i)->setText(ColStart, times.at(i));
}

// --- Menus and hints

TMenuRow TPlaylistEntries::MenuRow(QTreeWidget *List, bool Live) const {
    TMenuRow r;
    const QList<QTreeWidgetItem *> sel = SelectedInOrder(List);
    if (sel.size() != 1)
        return r;
    QTreeWidgetItem *it = sel.first();
    const int i = List->indexOfTopLevelItem(it);
    r.Name = it->text(0);
    r.SourceFolder = PlaylistFiles().DriveToFtp(it->text(ColFolder));
    r.Image = RowImage(it);
    r.First = i == 0;
    r.Last = i == List->topLevelItemCount() - 1;
    r.Editable = Live ? IsEditableLiveEntry(it) : IsEditableEntry(it);
    return r;
}

void TPlaylistEntries::ApplyMenu(const TMenuState &State) {
    for (auto it = State.Enabled.cbegin(); it != State.Enabled.cend(); ++it)
        if (QAction *a = FHost.Action(it.key()))
            a->setEnabled(it.value());
    for (auto it = State.Hints.cbegin(); it != State.Hints.cend(); ++it)
        if (QAction *a = FHost.Action(it.key())) {
            a->setToolTip(it.value());
            a->setStatusTip(it.value());
        }
}

void TPlaylistEntries::PopPlayPopup() {
    IPlaylistFiles &files = PlaylistFiles();
    const QString caption = FHost.PlaylistEditor().Target();
    const QString name = caption.mid(caption.lastIndexOf(QLatin1Char('/')) + 1);
    const QString folder = files.DriveToFtp(WinExtractFilePath(files.FtpToDrive(caption)));
    QTreeWidget *pl = EditorList();
    ApplyMenu(PopPlayRules(SelectedCount(pl), MenuRow(pl, false), FHost.PlaylistEditor().Document().Changed(), FHost.PlaylistEditor().Document().IsNew(),
                           name, folder));
}

void TPlaylistEntries::PopOnAirPopup() {
    const QString folder = PlaylistFiles().DriveToFtp(OnAirFolderPart(FHost.OnAirCaption()));
    QAction *stop = FHost.Action(QStringLiteral("PLStopOL1"));
    QTreeWidget *oal = FHost.OnAirList();
    ApplyMenu(PopOnAirRules(SelectedCount(oal), MenuRow(oal, true), folder, stop && stop->isEnabled()));
}

void TPlaylistEntries::PlayListSelectItem() {
    QTreeWidget *pl = EditorList();
    const QList<QTreeWidgetItem *> sel = pl->selectedItems();
    pl->setToolTip(ListSelectionHint(QStringLiteral("PCL-PL-List-Hnt"), pl->topLevelItemCount(), int(sel.size()),
                                     sel.size() == 1 ? sel.first()->text(0) : QString()));
    if (QApplication::focusWidget() == pl)
        FHost.FieldEnter(pl);
}

void TPlaylistEntries::OnAirListSelectItem() {
    QTreeWidget *oal = FHost.OnAirList();
    const QList<QTreeWidgetItem *> sel = oal->selectedItems();
    oal->setToolTip(ListSelectionHint(OALKey(QStringLiteral("PCL-OAL-List-Hnt")), oal->topLevelItemCount(),
                                      int(sel.size()), sel.size() == 1 ? sel.first()->text(0) : QString()));
    if (QApplication::focusWidget() == oal)
        FHost.FieldEnter(oal);
}
