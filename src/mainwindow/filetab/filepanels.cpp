/*
 * Keeps the file tab's server list and seven source lists, each with a header of clickable folder
 * labels, in step with folders on the file server. A double-click, key, label or menu action ends
 * in LoadDir, which has the host connect the main session; ListConnected then asks the lister, and
 * the answer sets rows, folder, labels and hints through ApplyListing. A panel's state sits in one
 * TEntry, and its Gen number, raised by each new listing or folder change, tells a callback
 * whether its answer still counts. User events arrive by name through the handler table given to
 * RegisterHandlers. FFilling marks the stretches where the code itself changes rows or selection,
 * so that these are not taken for the presenter's choice.
 */
#include "filepanels.h"

#include "mainwindow/shell/bilder.h"
#include "core/entrykinds.h"
#include "files/bgsession.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "files/fileserver.h"
#include "files/ui/editfrm.h"
#include "mainwindow/filetab/rules/filetabrules.h"
#include "mainwindow/shell/mainstate.h"
#include "widgets/focusannounce.h"
#include "widgets/panel.h"

#include <QPointer>
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QMenu>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

namespace {
// This order is the index for the name and key tables below, for FEntries and for the arrays in
// TFilePanelWidgets. TPanelKind::Drop, for one, is slot 4 and goes with "PnlDrop",
// "Trk-Nav-Drop-Msg" and "FTPzuDrop1". A kind moved here has to move in the others too; slot 0
// must stay the file tab, since loops over the source lists start at 1.
constexpr TPanelKind kKinds[8] = {TPanelKind::FTP,    TPanelKind::Song,  TPanelKind::VT,    TPanelKind::Jingle,
                                  TPanelKind::Drop,   TPanelKind::Opener, TPanelKind::Promo, TPanelKind::Cont};
// SetPanelDir finds a panel by these names, and RegisterHandlers binds the breadcrumb bars under
// them, "PnlVT" giving "PnlVTFlow". BuildBreadcrumb names the bar after the panel widget's object
// name, so that name and this one have to agree.
const char *const kPanelNames[8] = {"PnlFTP",  "PnlSong",   "PnlVT",    "PnlJingle",
                                    "PnlDrop", "PnlOpener", "PnlPromo", "PnlCont"};
// Per source list: the key after a folder change in the list, and after
// showing its folder in the file tab ([0] is the file tab itself).
const char *const kTrkNavKeys[8] = {"",                 "Trk-Nav-Song-Msg", "Trk-Nav-VT-Msg",   "Trk-Nav-Jing-Msg",
                                    "Trk-Nav-Drop-Msg", "Trk-Nav-Opnr-Msg", "Trk-Nav-Prom-Msg", "Trk-Nav-Cont-Msg"};
const char *const kFtpNavKeys[8] = {"",                 "FTP-Nav-Song-Msg", "FTP-Nav-VT-Msg",   "FTP-Nav-Jing-Msg",
                                    "FTP-Nav-Drop-Msg", "FTP-Nav-Opnr-Msg", "FTP-Nav-Prom-Msg", "FTP-Nav-Cont-Msg"};
// The "FTPzu…" actions in the order of the source lists, with their message.
const char *const kAssignActions[8] = {"",           "FTPzuSong1", "FTPzuVT1",    "FTPzuJingle1",
                                       "FTPzuDrop1", "FTPzuOpnr1", "FTPzuPromo1", "FTPzuCont1"};
// AssignFolder finds the sender's name in kAssignActions and takes the message at the same index.
const char *const kAssignKeys[8] = {"",                 "FTP-Ass-Song-Msg", "FTP-Ass-VT-Msg",   "FTP-Ass-Jing-Msg",
                                    "FTP-Ass-Drop-Msg", "FTP-Ass-Opnr-Msg", "FTP-Ass-Prom-Msg", "FTP-Ass-Cont-Msg"};

// The slot of a kind, or -1 for one without a panel, such as the TPanelKind::Other that
// ShownSourceKind can return.
int IndexOf(TPanelKind K) {
    for (int i = 0; i < 8; ++i)
        if (kKinds[i] == K)
            return i;
    return -1;
}

// A missing list counts as one with nothing selected, so callers need no null check of their own.
QList<QTreeWidgetItem *> Selected(const QTreeWidget *L) { return L ? L->selectedItems() : QList<QTreeWidgetItem *>(); }

// Both folder images count here. AssignFolder and the popup menu are stricter: to them just
// ImgFolderOpen is a folder that can be opened or assigned.
bool IsFolderRow(const QTreeWidgetItem *It) {
    const int img = RowImage(It);
    return img == ImgFolder || img == ImgFolderOpen;
}

// Looks at the menu's own actions, not at those inside a submenu. Null when the menu or the action
// is not there.
QAction *ActionIn(const QMenu *M, const char *Name) {
    if (!M)
        return nullptr;
    for (QAction *a : M->actions())
        if (a->objectName() == QLatin1String(Name))
            return a;
    return nullptr;
}

// Underlines a breadcrumb label while the mouse is over it.
class THoverFilter : public QObject {
public:
    // Takes the table pointer as it is when the label is built. A label made before
    // RegisterHandlers keeps a null table and calls BreadcrumbLabelHover directly. The label is
    // the parent, so the filter goes when the label is deleted.
    THoverFilter(TFilePanels *Panels, THandlerTable *Table, QObject *Parent)
        : QObject(Parent), FPanels(Panels), FTable(Table) {}
    bool eventFilter(QObject *W, QEvent *E) override {
        if (E->type() == QEvent::Enter || E->type() == QEvent::Leave) {
            const QString h = E->type() == QEvent::Enter ? QStringLiteral("BreadcrumbLabelMouseEnter")
                                                         : QStringLiteral("BreadcrumbLabelMouseLeave");
            if (FTable)
                FTable->Run(h, THandlerCall{W, 0});
            else
                FPanels->BreadcrumbLabelHover(W, E->type() == QEvent::Enter);
        }
        // The event is watched, not consumed: the label still gets its own Enter and Leave.
        return QObject::eventFilter(W, E);
    }

private:
    TFilePanels *FPanels;
    THandlerTable *FTable;
};
} // namespace

// Copies the widgets into the entries slot by slot, so the arrays in Widgets must follow the order
// of kKinds. No folder is set and nothing is listed yet.
TFilePanels::TFilePanels(IFilePanelsHost &Host, const TFilePanelWidgets &Widgets, QObject *Parent)
    : QObject(Parent), FHost(Host), FW(Widgets) {
    setObjectName(QStringLiteral("FilePanels"));
    for (int i = 0; i < 8; ++i) {
        FEntries[i].Kind = kKinds[i];
        FEntries[i].Panel = FW.Panels[i];
        FEntries[i].List = FW.Lists[i];
        FEntries[i].Tab = FW.Tabs[i];
    }
}

TFilePanels::~TFilePanels() = default;

// Makes the handlers callable by name and keeps the table's address for the breadcrumb clicks. The
// table must therefore live as long as the labels can be clicked, and since the handlers capture
// this object, none may be run after it is gone.
void TFilePanels::RegisterHandlers(THandlerTable &Table) {
    FTable = &Table;
    Table.Set(QStringLiteral("ListFTPDblClick"), [this](const THandlerCall &C) { ListFTPDblClick(C.Sender); });
    Table.Set(QStringLiteral("ListFTPSelectItem"), [this](const THandlerCall &) { ListFTPSelectItem(); });
    Table.Set(QStringLiteral("PopFTPPopup"), [this](const THandlerCall &) { PopFTPPopup(); });
    // The result goes back in the call record, so that whoever ran the handler learns whether the
    // key was used up.
    Table.Set(QStringLiteral("ListKeyPress"),
              [this](const THandlerCall &C) { C.Handled = ListKeyPress(C.Sender, C.Key); });
    Table.Set(QStringLiteral("TrackDblClick"), [this](const THandlerCall &C) { TrackDblClick(C.Sender); });
    Table.Set(QStringLiteral("ListTrackSelectItem"), [this](const THandlerCall &C) { ListTrackSelectItem(C.Sender); });
    Table.Set(QStringLiteral("PnlTrackDblClick"), [this](const THandlerCall &C) { PnlTrackDblClick(C.Sender); });
    Table.Set(QStringLiteral("PageCtrlSrcChange"), [this](const THandlerCall &) { PageCtrlSrcChange(); });
    // The main window's FTPtoTrack only forwards to AssignFolder.
    Table.Set(QStringLiteral("FTPtoTrack"), [this](const THandlerCall &C) { AssignFolder(C.Sender); });
    Table.Set(QStringLiteral("BreadcrumbLabelClick"), [this](const THandlerCall &C) { BreadcrumbLabelClick(C.Sender); });
    Table.Set(QStringLiteral("BreadcrumbLabelMouseEnter"),
              [this](const THandlerCall &C) { BreadcrumbLabelHover(C.Sender, true); });
    Table.Set(QStringLiteral("BreadcrumbLabelMouseLeave"),
              [this](const THandlerCall &C) { BreadcrumbLabelHover(C.Sender, false); });
    Table.Set(QStringLiteral("FlowPanelDblClick"), [this](const THandlerCall &C) { FlowPanelDblClick(C.Sender); });
    // The breadcrumb bars are built at run time; their bindings are these.
    for (const char *p : kPanelNames) {
        const QString flow = QLatin1String(p) + QStringLiteral("Flow");
        Table.Bind(flow, QStringLiteral("OnDblClick"), QStringLiteral("FlowPanelDblClick"));
        Table.Bind(flow + QStringLiteral(".Label"), QStringLiteral("OnClick"), QStringLiteral("BreadcrumbLabelClick"));
        Table.Bind(flow + QStringLiteral(".Label"), QStringLiteral("OnMouseEnter"),
                   QStringLiteral("BreadcrumbLabelMouseEnter"));
        Table.Bind(flow + QStringLiteral(".Label"), QStringLiteral("OnMouseLeave"),
                   QStringLiteral("BreadcrumbLabelMouseLeave"));
    }
}

// ---- folders ----------------------------------------------------------------

TFilePanels::TEntry &TFilePanels::Entry(TPanelKind Kind) { return FEntries[qMax(0, IndexOf(Kind))]; }
// A kind without a panel falls back to slot 0, the file tab, so that there is a valid reference to
// return. Code that may be handed such a kind has to ask IndexOf first, as Dir, List and
// SetPanelDir do; otherwise it would read or change the file tab.
const TFilePanels::TEntry &TFilePanels::Entry(TPanelKind Kind) const { return FEntries[qMax(0, IndexOf(Kind))]; }

// Finds the entry by its list or by its header panel; a caller that means the list alone must
// compare e->List as well. The null check comes first because an entry without a list or panel
// would otherwise match a null pointer.
TFilePanels::TEntry *TFilePanels::EntryOf(const QObject *ListOrPanel) {
    if (!ListOrPanel)
        return nullptr;
    for (TEntry &e : FEntries)
        if (e.List == ListOrPanel || e.Panel == ListOrPanel)
            return &e;
    return nullptr;
}

// The cast is sound because the other overload just searches, and the result is const again.
const TFilePanels::TEntry *TFilePanels::EntryOf(const QObject *ListOrPanel) const {
    return const_cast<TFilePanels *>(this)->EntryOf(ListOrPanel);
}

// False for the file tab's list, and also for a source's header panel, although EntryOf finds an
// entry for that.
bool TFilePanels::IsSourceList(const QObject *List) const {
    const TEntry *e = EntryOf(List);
    return e && e->Kind != TPanelKind::FTP && e->List == List;
}

QString TFilePanels::SourceFolderOf(const QObject *List) const {
    const TEntry *e = EntryOf(List);
    if (!e || e->Kind == TPanelKind::FTP || e->List != List)
        return QString();
    if (e->Kind == TPanelKind::Song) {
        // A song-search result carries its own folder as its one sub-item.
        const QList<QTreeWidgetItem *> sel = e->List->selectedItems();
        // ShowRows fills just column 0 in a source list, so a row with two columns comes from the
        // search, and its second text is the folder. With no row or several selected the panel's
        // own folder is the answer.
        if (sel.size() == 1 && sel.first()->columnCount() == 2)
            return sel.first()->text(1);
    }
    return e->Dir;
}

// Empty for a kind without a panel; without the check, Entry would hand out the file tab's folder.
QString TFilePanels::Dir(TPanelKind Panel) const { return IndexOf(Panel) < 0 ? QString() : Entry(Panel).Dir; }

// Sets a folder without asking the server. A panel in "/a" that is given "/b" loses its rows, and
// ListShownSourcePage reads the new ones when the page is shown; given "/a" again it keeps the
// rows it has.
void TFilePanels::SetPanelDir(TPanelKind Panel, const QString &Dir) {
    if (IndexOf(Panel) < 0)
        return;
    TEntry &e = Entry(Panel);
    ++e.Gen; // a listing still on its way no longer counts
    if (Dir.isEmpty() || Dir != e.Dir)
        ShowRows(e, {}); // no rows of another folder; a source page lists it when shown
    StoreDir(e, Dir);
}

// The name must match in case too; an unknown one changes nothing.
void TFilePanels::SetPanelDir(const QString &PanelName, const QString &Dir) {
    for (int i = 0; i < 8; ++i)
        if (PanelName == QLatin1String(kPanelNames[i]))
            SetPanelDir(kKinds[i], Dir);
}

QTreeWidget *TFilePanels::List(TPanelKind Panel) const { return IndexOf(Panel) < 0 ? nullptr : Entry(Panel).List; }

// Other when there is no page control or its current page belongs to no source list, so callers
// must be ready for a kind that has no panel.
TPanelKind TFilePanels::ShownSourceKind() const {
    QWidget *page = FW.PageCtrlSrc ? FW.PageCtrlSrc->currentWidget() : nullptr;
    for (const TEntry &e : FEntries)
        if (page && e.Kind != TPanelKind::FTP && e.Tab == page)
            return e.Kind;
    return TPanelKind::Other;
}

// The values are matched to TCategoryDirs by position, so a change in the order there has to be
// followed here. The song and opener folders are not passed on.
TCategoryDirs TFilePanels::CategoryDirs(const QString &FTPRoot) const {
    return {FTPRoot,
            Dir(TPanelKind::VT),
            Dir(TPanelKind::Jingle),
            Dir(TPanelKind::Drop),
            Dir(TPanelKind::Promo),
            Dir(TPanelKind::Cont)};
}

// Folder and breadcrumb change together here. Setting E.Dir directly would leave labels on screen
// that open the old folder.
void TFilePanels::StoreDir(TEntry &E, const QString &Dir) {
    E.Dir = Dir;
    BuildBreadcrumb(E);
}

// The folder as a row of labels: "/" › part › part, each opening its folder.
void TFilePanels::BuildBreadcrumb(TEntry &E) {
    TPanel *panel = E.Panel;
    if (!panel)
        return;
    // The labels show the folder from now on, so the panel's own caption is emptied.
    panel->SetCaption(QString());
    const QString flowName = panel->objectName() + QStringLiteral("Flow");
    // The bar is built once per panel and found again by name; later calls just replace its
    // labels. A widget can hold one layout, so building the bar anew would clash with the one
    // already on the panel.
    auto *flow = panel->findChild<TPanel *>(flowName, Qt::FindDirectChildrenOnly);
    if (!flow) {
        flow = new TPanel(panel);
        flow->setObjectName(flowName);
        flow->setFocusPolicy(Qt::NoFocus);
        auto *outer = new QHBoxLayout(panel);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(flow);
        auto *row = new QHBoxLayout(flow);
        // Centres the text line but stays between 0 and 4 pixels. A panel 20 high with a font 16
        // high gives (20 - 16 - 2) / 2 = 1; one 30 high gives 6, cut to 4. The height counts as it
        // is when the bar is first built.
        const int top = qMax(0, (panel->height() - qAbs(panel->fontMetrics().height()) - 2) / 2);
        row->setContentsMargins(4, qMin(top, 4), 0, 0);
        row->setSpacing(0);
        // The stretch stays behind the labels, which are inserted from index 0 on, and so pushes
        // them to the left.
        row->addStretch(1);
        // FTable is read at the time of the double-click, so a table registered after the bar was
        // built is used too. Without one nothing happens.
        connect(flow, &TPanel::DblClicked, this, [this, flow] {
            if (FTable)
                FTable->Run(QStringLiteral("FlowPanelDblClick"), THandlerCall{flow, 0});
        });
    }
    auto *row = static_cast<QHBoxLayout *>(flow->layout());
    // The old labels go before the new ones are inserted, since the count in at starts from an
    // empty row. They are deleted at once, not later, so that they do not show beside the new
    // ones.
    for (QLabel *l : flow->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly)) {
        row->removeWidget(l);
        delete l;
    }
    int at = 0;
    for (const TCrumb &c : BreadcrumbParts(E.Dir)) {
        auto *l = new TPanel(flow);
        l->setObjectName(c.Separator ? QStringLiteral("BreadcrumbSeparator") : QStringLiteral("BreadcrumbLabel"));
        l->SetCaption(c.Caption);
        l->setAlignment(Qt::AlignCenter);
        if (!c.Separator) {
            // BreadcrumbLabelClick reads this property as the folder to open. The separators get
            // no property, cursor or connection and so stay dead.
            l->setProperty("path", c.Hint);
            l->setToolTip(c.Caption == QLatin1String("/") ? Tr(QStringLiteral("FTP-Root-Desc")) : c.Hint);
            l->setCursor(Qt::PointingHandCursor);
            connect(l, &TPanel::Clicked, this, [this, l] {
                if (FTable)
                    FTable->Run(QStringLiteral("BreadcrumbLabelClick"), THandlerCall{l, 0});
            });
            l->installEventFilter(new THoverFilter(this, FTable, l));
        }
        row->insertWidget(at++, l);
    }
}

// Gets from the label to its panel by going up two parents, label to bar to panel, and EntryOf
// knows the panel. A further widget in between, added in BuildBreadcrumb, would break this. The
// root label opens "/" whatever its property holds.
void TFilePanels::BreadcrumbLabelClick(QObject *Sender) {
    auto *label = qobject_cast<TPanel *>(Sender);
    if (!label)
        return;
    const QString dir = label->Caption() == QLatin1String("/") ? QStringLiteral("/") : label->property("path").toString();
    QWidget *flow = label->parentWidget();
    TEntry *e = flow ? EntryOf(flow->parentWidget()) : nullptr;
    if (dir.isEmpty() || !e)
        return;
    FTPLoadDir(dir, e->List);
}

// Starts from the widget's present font, so that nothing but the underline changes.
void TFilePanels::BreadcrumbLabelHover(QObject *Sender, bool Over) {
    auto *w = qobject_cast<QWidget *>(Sender);
    if (!w)
        return;
    QFont f = w->font();
    f.setUnderline(Over);
    w->setFont(f);
}

// The bar covers its panel, so a double-click on it is passed on as one on the panel, which is the
// object PnlTrackDblClick can look up.
void TFilePanels::FlowPanelDblClick(QObject *Sender) {
    auto *flow = qobject_cast<QWidget *>(Sender);
    if (flow && flow->parentWidget())
        PnlTrackDblClick(flow->parentWidget());
}

// ---- listings ---------------------------------------------------------------

void TFilePanels::FTPLoadDir(const QString &Dir, QTreeWidget *List, TDone Done) {
    // With None no waiting message is due, and a connect that fails empties the panel, where an
    // awaited listing would leave the old rows standing.
    LoadDir(Dir, List, std::move(Done), TAwait::None);
}

// First half of a listing: marks the entry, then connects. Wait has a slow answer announced;
// WaitAndRows also has the outcome said. A list without an entry gets Done(false) at once. Done is
// not called when a newer listing or folder change has overtaken this one, so nothing that must
// happen may hang on it.
void TFilePanels::LoadDir(const QString &Dir, QTreeWidget *List, TDone Done, TAwait How) {
    TEntry *found = EntryOf(List);
    if (!found) {
        if (Done)
            Done(false);
        return;
    }
    TEntry &e = *found;
    // The callbacks carry this number and compare it with the entry's. If Gen is 4, a click makes
    // it 5 and a quick second click 6; the answer that carries 5 is then dropped.
    const quint64 gen = ++e.Gen;
    // A listing that was overtaken returns before it clears its marks, so they are set afresh
    // here.
    e.Loading = false;
    e.SayOutcome = How == TAwait::WaitAndRows;
    e.WaitSaid = false;
    // Set before anything is asked: a listing that ends at once clears it.
    e.Awaited = How != TAwait::None;
    if (e.Awaited)
        SayWaitLater(e);
    const TPanelKind kind = e.Kind;
    // The main session is connected aside (the status bar shows it, a new
    // host key is asked about); the listing goes on when the connect
    // answered, unless a newer listing of the panel came meanwhile.
    const bool was = MainFileServer().FTPIsConnected();
    // Local mode needs no connect, so its list does not get the hint for reading at this point.
    // The earlier state is kept in was because ListConnected chooses the start folder by it.
    if (!was && MainFileServer().Settings().Mode != fmLocal) {
        e.Loading = true;
        if (e.List)
            e.List->setToolTip(ListHintOf(e));
    }
    ++FPending; // the connect counts as part of the listing
    // The host holds this callback and may run it after the panels are gone, hence the QPointer.
    // The connect's own result is ignored, as ListConnected asks the session itself. FPending goes
    // down before Gen is compared, so an overtaken connect is counted off as well.
    FHost.FTPConnectThen([self = QPointer<TFilePanels>(this), kind, gen, Dir, was, Done](bool) {
        if (!self)
            return;
        TFilePanels &p = *self;
        --p.FPending;
        TEntry &en = p.Entry(kind);
        if (en.Gen != gen)
            return; // a newer listing or folder change came since
        en.Loading = false;
        p.ListConnected(en, Dir, was, Done);
    });
}

// A reload that tells its outcome: a failure is said, and so are the new rows if the waiting
// message came first. A success within the 600 ms stays silent.
void TFilePanels::ReloadSaid(const QString &Dir, QTreeWidget *List) {
    LoadDir(Dir, List, {}, TAwait::WaitAndRows);
}

// The timer is not stopped when the answer comes. It looks on firing whether the same listing is
// still awaited, for which Gen and Awaited must both still fit. Being tied to this object, it does
// not fire after the panels are gone.
void TFilePanels::SayWaitLater(const TEntry &E) {
    const quint64 gen = E.Gen;
    const TPanelKind kind = E.Kind;
    // As the on-air list's F5: silent when the answer comes at once.
    QTimer::singleShot(600, this, [this, kind, gen] {
        TEntry &en = Entry(kind);
        if (en.Gen != gen || !en.Awaited)
            return; // answered, or nothing was asked of the server
        // Set just for WaitAndRows. A plain Wait leaves the announcement to its caller, and saying
        // the rows as well would double it.
        en.WaitSaid = en.SayOutcome;
        StatusAdd(Tr(QStringLiteral("FTP-Wait-List-Msg")), true);
    });
}

// Second half of a listing, with the connect answered. SFTP needs a ready session, the FTP modes a
// connection and, except on the file tab, a folder; any other mode goes straight to the lister.
// Awaited is taken down first and put back once the server is really asked, so that the early
// returns leave the wait timer silent.
void TFilePanels::ListConnected(TEntry &E, const QString &Dir, bool WasConnected, const TDone &Done) {
    TEntry &e = E;
    const int mode = MainFileServer().Settings().Mode;
    // Nothing listed below the connect says its own outcome. A folder the
    // presenter opened or read again stays as it was shown.
    const bool awaited = std::exchange(e.Awaited, false);
    if (mode == fmSFTP) {
        if (!MainFileServer().SFTPIsReady()) {
            e.SayOutcome = false;
            if (!awaited)
                ShowRows(e, {});
            if (Done)
                Done(false);
            return;
        }
    } else if (IsFtpMode(mode)) {
        // Used when nothing can be listed: after a failed first connect the file tab, asked for no
        // particular folder, still shows the configured start folder, without rows. Otherwise this
        // is empty, and so is the folder put into the result below.
        const QString start = (!WasConnected && Dir.isEmpty() && e.Kind == TPanelKind::FTP)
                                  ? MainFileServer().Settings().FTPInitial
                                  : QString();
        if (!MainFileServer().FTPIsConnected() || (Dir.isEmpty() && e.Kind != TPanelKind::FTP)) {
            e.SayOutcome = false;
            // The presenter asked for this listing and there is no connection: rows and folder
            // stay as they were.
            if (awaited && !MainFileServer().FTPIsConnected()) {
                if (Done)
                    Done(false);
                return;
            }
            // Nothing to list: the panel shows the start folder or none.
            ShowRows(e, {});
            TLoadDirResult r;
            r.SetDir = true;
            r.Dir = start;
            ApplyListing(e, FinishPanelListing(r, e.Kind));
            if (Done)
                Done(false);
            return;
        }
    }
    // From here an answer from the server is due, so the wait timer may speak again.
    e.Awaited = awaited;
    const quint64 gen = e.Gen;
    // The same folder listed again (the file tab shown again, F5) keeps the
    // presenter's rows, by name, where they are still there.
    TKeptRows kept;
    if (e.List && !e.Dir.isEmpty() && Dir == e.Dir && ShowsListing(e))
        kept = KeptRowsOf(e.List);
    // The FTP panel stays in its folder when it cannot go into another.
    const TListRows shown = e.Rows;
    // Two selections are saved for two endings. The one in kept is for the same folder read again
    // with success; this one goes with the old rows if the listing fails. With "x.mp3" selected in
    // "/a", a failed step into "/b" brings back the rows of "/a" with "x.mp3" selected.
    const TKeptRows selected = e.List && ShowsListing(e) ? KeptRowsOf(e.List) : TKeptRows();
    // Must come after the copies above, because it replaces e.Rows and deletes the items that hold
    // the selection.
    ShowRows(e, {});
    e.Loading = true;
    if (e.List)
        e.List->setToolTip(ListHintOf(e));
    TDirRequest req;
    req.Settings = MainFileServer().BgSettings();
    req.Dir = Dir;
    req.Panel = e.Kind;
    // The panel's present folder goes along because Dir can be a bare row name: ListFTPDblClick
    // passes just the caption.
    req.PanelDir = e.Dir;
    ++FPending;
    const TPanelKind kind = e.Kind;
    // The entry is looked up again by kind when the answer comes, and Gen decides whether it
    // counts. FPending goes down in either case.
    FLister.List(req, this, [this, kind, gen, Done, kept, shown, selected](const TLoadDirResult &R) {
        --FPending;
        TEntry &en = Entry(kind);
        if (en.Gen != gen)
            return; // a newer listing or folder change came since: this answer is stale
        en.Loading = false;
        // The three marks are read and cleared in one step, before the branches part, so that none
        // of them leaks into the next listing of this panel.
        const bool say = std::exchange(en.SayOutcome, false);
        const bool waitSaid = std::exchange(en.WaitSaid, false);
        const bool awaited = std::exchange(en.Awaited, false);
        // Not listed (the server refused or did not answer): the panel keeps
        // the folder and rows it showed.
        if (!R.Missing && !R.Ok && (!R.Unopened.isEmpty() || !R.SetDir)) {
            // The folder was not touched while waiting, so with the rows and the selection back
            // the panel is as before, breadcrumb included.
            ShowRows(en, shown);
            RestoreRows(en, selected);
            ListingShown(en);
            if (!R.Unopened.isEmpty())
                StatusAdd(TransLang(QStringLiteral("FTP-Dir-Open-Err-Msg"), {R.Unopened}) + QStringLiteral(". ") +
                              ServerSilenceOr(R.Reason),
                          true);
            else if (awaited)
                StatusAdd(ServerSilenceOr(R.Reason), true);
            if (Done)
                Done(false);
            return;
        }
        if (!R.Unopened.isEmpty())
            StatusAdd(TransLang(QStringLiteral("FTP-Dir-Missing-Msg"), {R.Unopened}), true);
        ApplyListing(en, R);
        if (R.Ok && !R.Missing)
            RestoreRows(en, kept);
        // Comes after the rows and the selection, since the hint is made from both, and after
        // Loading was cleared, or an empty folder would still be called one being read.
        ListingShown(en);
        // The presenter's F5: what became of it. Read at once, it tells
        // nothing new; after its wait was said, the rows are.
        if (say && !R.Ok && !R.Missing)
            StatusAdd(ServerSilenceOr(R.Reason), true);
        else if (waitSaid && R.Ok && en.List)
            StatusAdd(en.List->toolTip(), true);
        if (Done)
            Done(R.Ok);
    });
}

// Gives up a listing under way, so that its answer cannot overwrite what the list shows next. That
// answer will no longer clear Loading, so it is done here.
void TFilePanels::DropListing(QTreeWidget *List) {
    if (TEntry *e = EntryOf(List)) {
        ++e->Gen;
        e->Loading = false;
    }
}

void TFilePanels::ListingShown(TEntry &E) {
    if (E.List)
        E.List->setToolTip(ListHintOf(E));
}

// Adds the list's hint when the list has the focus and no row is selected. With the focus
// elsewhere or a row selected, the folder message stands alone.
void TFilePanels::SayFolderChanged(const TEntry &E, const QString &Said) {
    if (!E.List || FHost.ActiveControl() != E.List || !Selected(E.List).isEmpty()) {
        StatusAdd(Said, true);
        return;
    }
    E.List->setToolTip(ListHintOf(E));
    StatusAdd(Said + QStringLiteral(", ") + E.List->toolTip(), true);
}

// Should there be no file list, LoadDir finds no entry and Done gets false.
void TFilePanels::ShowFtpFolder(const QString &ServerDir, TDone Done) {
    FTPLoadDir(ServerDir, Entry(TPanelKind::FTP).List, std::move(Done));
}

// Puts rows into the entry and the list together; ShowsListing relies on the two agreeing. An
// empty Rows clears both. Size and time are filled in on the file tab alone, and SourceFolderOf
// counts on source rows having a single column.
void TFilePanels::ShowRows(TEntry &E, const TListRows &Rows) {
    E.Rows = Rows;
    QTreeWidget *l = E.List;
    if (!l)
        return;
    // The former value is put back rather than false, so that a call from within another filling
    // does not end that one early.
    const bool was = FFilling;
    FFilling = true;
    l->clear();
    QList<QTreeWidgetItem *> items;
    items.reserve(Rows.size());
    for (const TListRow &r : Rows) {
        auto *it = new QTreeWidgetItem();
        it->setText(0, r.Caption);
        if (E.Kind == TPanelKind::FTP) {
            it->setText(1, r.SizeText);
            it->setText(2, r.TimeText);
            it->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        }
        SetRowImage(it, r.ImageIndex);
        items.append(it);
    }
    l->addTopLevelItems(items);
    FFilling = was;
}

// Compares the number of rows, then each caption in order. Three search results over a folder of
// three files are thus told apart at the first name that differs.
bool TFilePanels::ShowsListing(const TEntry &E) {
    // Search results stand in the song list without being its folder's rows.
    if (!E.List || E.List->topLevelItemCount() != E.Rows.size())
        return false;
    for (int i = 0; i < E.List->topLevelItemCount(); ++i)
        if (E.List->topLevelItem(i)->text(0) != E.Rows[i].Caption)
            return false;
    return true;
}

// Names are kept, not items, because a refill deletes the items. The current row counts just when
// it is selected too.
TFilePanels::TKeptRows TFilePanels::KeptRowsOf(const QTreeWidget *List) {
    TKeptRows k;
    for (const QTreeWidgetItem *it : Selected(List))
        k.Selected.insert(it->text(0));
    if (const QTreeWidgetItem *cur = List->currentItem(); cur && cur->isSelected())
        k.Current = cur->text(0);
    return k;
}

// Selects again by name what is still there: with "a" and "b" kept and a new listing of "a" and
// "c", "a" alone is selected. If nothing was kept, the list is left alone.
void TFilePanels::RestoreRows(TEntry &E, const TKeptRows &Kept) {
    QTreeWidget *l = E.List;
    if (!l || Kept.Selected.isEmpty())
        return;
    // Silent: a listing is no choice of the presenter's.
    const bool was = FFilling;
    FFilling = true;
    QItemSelectionModel *sm = l->selectionModel();
    QItemSelection sel;
    QModelIndex current;
    for (int i = 0; i < l->topLevelItemCount(); ++i) {
        const QString caption = l->topLevelItem(i)->text(0);
        if (!Kept.Selected.contains(caption))
            continue;
        const QModelIndex ix = l->model()->index(i, 0);
        sel.select(ix, ix);
        if (caption == Kept.Current && !current.isValid())
            current = ix;
    }
    sm->select(sel, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (current.isValid()) {
        // NoUpdate moves the current row without touching the selection just made; a plain change
        // of the current item could reduce several selected rows to one.
        sm->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
        l->scrollTo(current);
    }
    FFilling = was;
    // ListTrackSelectItem does nothing while FFilling is set, so the hint for the new selection
    // has to be set here.
    l->setToolTip(ListHintOf(E));
}

// The rows are replaced in any case. A missing folder outweighs SetDir, and with neither the
// panel's folder stays as it is. Ok is not asked, so an empty folder that lists as not Ok can
// still become the panel's folder.
void TFilePanels::ApplyListing(TEntry &E, const TLoadDirResult &R) {
    ShowRows(E, R.Rows);
    if (R.Missing) {
        MarkPanelDirMissing(E);
        return;
    }
    if (R.SetDir) {
        StoreDir(E, R.Dir);
        UpdatePanelHints(E);
    }
}

// Clears the folder, which also keeps ListShownSourcePage from asking for it again. For a category
// panel this departs from the loaded preset, so the preset is marked as changed, but just while
// one is named.
void TFilePanels::MarkPanelDirMissing(TEntry &E) {
    StoreDir(E, QString());
    if (IsCategoryPanel(E.Kind) && !FHost.PresetCaption().isEmpty())
        PresetModified = true;
    if (E.Panel)
        E.Panel->setToolTip(PanelMissingHint(E.Kind));
}

QString TFilePanels::ListHintOf(const TEntry &E) const {
    const QList<QTreeWidgetItem *> sel = Selected(E.List);
    const bool search = E.Kind == TPanelKind::Song && FW.SearchBar && !FW.SearchBar->isHidden();
    // Not "empty" before the folder's rows are known.
    if (E.Loading && E.Rows.isEmpty() && !search)
        return PanelLoadingHint(E.Kind);
    // E.Rows still holds the folder while results are shown, so the hint is made from the rows on
    // screen.
    if (search && E.List) {
        // The list may hold search results rather than the folder's rows.
        TListRows shown;
        for (int i = 0; i < E.List->topLevelItemCount(); ++i)
            shown.append({E.List->topLevelItem(i)->text(0), RowImage(E.List->topLevelItem(i)), {}, {}});
        return PanelListHint(E.Kind, shown, int(sel.size()), sel.size() == 1 ? sel.first()->text(0) : QString(), true);
    }
    return PanelListHint(E.Kind, E.Rows, int(sel.size()), sel.size() == 1 ? sel.first()->text(0) : QString(), search);
}

// Reads the entry's folder and rows, so it must run after ShowRows and StoreDir, as in
// ApplyListing.
void TFilePanels::UpdatePanelHints(TEntry &E) {
    if (E.Panel)
        E.Panel->setToolTip(PanelHeaderHint(E.Kind, E.Dir));
    if (E.List)
        E.List->setToolTip(ListHintOf(E));
}

// ---- handlers ---------------------------------------------------------------

void TFilePanels::ListFTPSelectItem() {
    TEntry &e = Entry(TPanelKind::FTP);
    if (!e.List)
        return;
    e.List->setToolTip(ListHintOf(e));
    // A refill changes the selection too; just a change by the presenter, in the list with the
    // focus, is passed on.
    if (!FFilling && FHost.ActiveControl() == e.List)
        FHost.FieldEnter(e.List);
}

void TFilePanels::ListTrackSelectItem(QObject *Sender) {
    TEntry *e = EntryOf(Sender);
    // The playout commands' list keeps its hint; its new row is said while
    // it has the focus, as a folder list's is.
    if (!e) {
        auto *list = qobject_cast<QTreeWidget *>(Sender);
        if (list && FHost.ActiveControl() == list)
            FHost.FieldEnter(list);
        return;
    }
    // Only the folder list that has the focus; another keeps its hint.
    if (e->Kind == TPanelKind::FTP || FHost.ActiveControl() != e->List || FFilling)
        return;
    e->List->setToolTip(ListHintOf(*e));
    FHost.FieldEnter(e->List);
}

// Acts on the one selected row, whoever calls: the list, ListKeyPress or a menu action. A folder
// is entered, a song played and an editable file opened. For a playlist the sender's name decides:
// "PLIns1" inserts, "PLApd1" appends and anything else opens it.
void TFilePanels::ListFTPDblClick(QObject *Sender) {
    TEntry &e = Entry(TPanelKind::FTP);
    FHost.FTPDoConnect();
    const QList<QTreeWidgetItem *> sel = Selected(e.List);
    if (sel.size() != 1)
        return;
    const QTreeWidgetItem *it = sel.first();
    const QString name = it->text(0);
    const int img = RowImage(it);
    if (IsFolderRow(it)) {
        // The listing connects first where the session does not stand.
        const QString before = e.Dir;
        LoadDir(name, e.List, [this, before](bool Ok) {
            // An empty folder opened by its name lists as not Ok, yet the
            // panel went into it; one not opened was said by the listing.
            if (Ok || Dir(TPanelKind::FTP) != before)
                SayFolderChanged(Entry(TPanelKind::FTP),
                                 TransLang(QStringLiteral("FTP-Dir-Chg-Msg"), {Dir(TPanelKind::FTP)}));
        }, TAwait::Wait);
        return;
    }
    const QString path = JoinServerPath(e.Dir, name);
    if (img != ImgPlaylist) {
        if (img == ImgSong) {
            if (FCalls.PlayTrk)
                FCalls.PlayTrk(path, false);
            return;
        }
        if (IsEditableFile(name)) {
            EditRemoteFile(path, name);
            return;
        }
        QApplication::beep();
        return;
    }
    const QString by = Sender ? Sender->objectName() : QString();
    QPointer<TFilePanels> self = this;
    if (by == QLatin1String("PLIns1")) {
        // With row 3 selected the playlist goes in at 3; with none selected (-1) and 12 rows it
        // goes in at 12, the end. The row's caption is read now, because after the insert another
        // row may stand at that index.
        const int row = FHost.PlayListSelectedRow();
        const int at = row >= 0 ? row : FHost.PlayListCount();
        const QString rowCaption = row >= 0 ? FHost.PlayListRowCaption(row) : QString();
        FHost.LoadPlaylistFile(path, at, [self, row, name, rowCaption](bool Added) {
            if (!self || !Added)
                return;
            if (row >= 0) {
                QCoreApplication::processEvents();
                self->FHost.ShowLeftPage(self->FW.TabPlay);
                QCoreApplication::processEvents();
            }
            StatusAdd(TransLang(QStringLiteral("PL-PL-Ins-Msg"),
                                {self->FHost.DriveFileName(self->FHost.OpenPlaylistPath()), name, rowCaption}),
                      true);
        });
    } else if (by == QLatin1String("PLApd1")) {
        FHost.LoadPlaylistFile(path, FHost.PlayListCount(), [self, name](bool Added) {
            if (self && Added)
                StatusAdd(TransLang(QStringLiteral("PL-PL-Apd-Msg"),
                                    {self->FHost.DriveFileName(self->FHost.OpenPlaylistPath()), name}),
                          true);
        });
    } else {
        // Here -1 is no row to insert at: the file is opened as the playlist, not added to the one
        // that is open.
        FHost.LoadPlaylistFile(path, -1, [self](bool Added) {
            if (!self || !Added)
                return;
            self->FHost.ShowLeftPage(self->FW.TabPlay);
            StatusAdd(TransLang(QStringLiteral("PL-PL-Open-Msg"),
                                {self->FHost.DriveFileName(self->FHost.OpenPlaylistPath())}),
                      true);
        });
    }
}

// Sets the menu's actions for what is selected now. They keep their state from one opening to the
// next, so a branch has to switch off what does not apply as well as switch on what does. The
// hints come last.
void TFilePanels::PopFTPPopup() {
    QMenu *m = FW.PopFTP;
    TEntry &e = Entry(TPanelKind::FTP);
    if (!m || !e.List)
        return;
    auto set = [m](const char *Name, bool On) {
        if (QAction *a = ActionIn(m, Name))
            a->setEnabled(On);
    };
    auto show = [m](const char *Name, bool On) {
        if (QAction *a = ActionIn(m, Name))
            a->setVisible(On);
    };
    const char *const assign[] = {"FTPzuSong1", "FTPzuVT1",    "FTPzuJingle1", "FTPzuDrop1",
                                  "FTPzuOpnr1", "FTPzuPromo1", "FTPzuCont1",   "FTPzuUserUL1"};
    const char *const sends[] = {"PLSendRepl1", "PLSendNext1", "PLSendApd1"};
    // Goes by length: the folder plus a slash must be at least as long as FTPRoot. With a root of
    // "/radio/", 7 characters, "/radio" reaches 7 and the actions are on; an empty folder reaches
    // 1 and they are off.
    const bool inRoot = (e.Dir + QLatin1Char('/')).size() >= FTPRoot.size();
    set("FTPMkDir1", inRoot);
    set("FTPUpload1", inRoot);
    set("FTPRenDir1", inRoot);
    // Hidden to begin with; the playlist branch alone shows these two again.
    show("PLIns1", false);
    show("PLApd1", false);
    const QList<QTreeWidgetItem *> sel = Selected(e.List);
    const bool playlistOpen = !FHost.OpenPlaylistPath().isEmpty();
    if (sel.size() == 1) {
        const QTreeWidgetItem *it = sel.first();
        const int img = RowImage(it);
        set("FTPDel1", !it->text(0).isEmpty() && it->text(0) != QLatin1String(".."));
        const bool up = img == ImgFolder;
        if (img == ImgFolderOpen) {
            set("FTPOpnFldr1", true);
            for (const char *a : assign)
                set(a, true);
            for (const char *a : {"PLOpen1", "PLIns1", "PLApd1", "PLRepl1", "FTPDnLoad1"})
                set(a, false);
            for (const char *a : sends)
                set(a, false);
        } else if (img == ImgPlaylist) {
            for (const char *a : {"PLOpen1", "FTPRenDir1", "FTPDnLoad1"})
                set(a, true);
            set("FTPOpnFldr1", false);
            for (const char *a : assign)
                set(a, false);
            show("PLIns1", true);
            show("PLApd1", true);
            set("PLIns1", playlistOpen && FHost.PlayListSelectedRow() >= 0);
            set("PLApd1", playlistOpen);
            set("PLRepl1", playlistOpen);
            // Sending to the playout needs the on-air page in view and no other send running.
            const bool canSend = FHost.OnAirPageVisible() && !FHost.IsSendBusy();
            for (const char *a : sends)
                set(a, canSend);
        } else if (img == ImgSong || img == ImgJingle) {
            for (const char *a : {"PLOpen1", "FTPRenDir1", "FTPDnLoad1"})
                set(a, true);
            for (const char *a : {"FTPOpnFldr1", "PLIns1", "PLApd1", "PLRepl1"})
                set(a, false);
            for (const char *a : sends)
                set(a, false);
            for (const char *a : assign)
                set(a, false);
        } else {
            set("FTPDnLoad1", true);
            for (const char *a : {"FTPOpnFldr1", "PLOpen1", "PLIns1", "PLApd1", "PLRepl1"})
                set(a, false);
            for (const char *a : sends)
                set(a, false);
            for (const char *a : assign)
                set(a, false);
            set("FTPRenDir1", !up && (img == ImgFile || img == ImgTextFile));
        }
    } else {
        // No row or several. With none the assign actions stay on, since AssignFolder then takes
        // the folder shown; with several they are off, and AssignFolder would return as well.
        // Deleting is open to any number but zero.
        for (const char *a : {"FTPOpnFldr1", "PLOpen1", "PLIns1", "PLApd1", "PLRepl1", "FTPRenDir1", "FTPDnLoad1"})
            set(a, false);
        for (const char *a : sends)
            set(a, false);
        set("FTPDel1", !sel.isEmpty());
        for (const char *a : assign)
            set(a, sel.isEmpty());
    }
    set("FTPEdit1", sel.size() == 1 && !IsFolderRow(sel.first()) && IsEditableFile(sel.first()->text(0)));

    // The hints the voice guide reads while an item is highlighted.
    TFtpHintTerms terms;
    terms.Selected = int(sel.size());
    if (sel.size() == 1)
        terms.N = sel.first()->text(0);
    // The folder that an assignment would take: the selected one by its name, otherwise the
    // panel's.
    terms.F = sel.size() == 1 && RowImage(sel.first()) == ImgFolderOpen ? terms.N : e.Dir;
    terms.PlaylistName = playlistOpen ? FHost.DriveFileName(FHost.OpenPlaylistPath()) : QString();
    const int plRow = FHost.PlayListSelectedRow();
    terms.PlayListRow = plRow >= 0 ? FHost.PlayListRowCaption(plRow) : QString();
    // The callback asks which actions are enabled, so this must follow all the changes to them
    // above.
    const auto hints = FtpMenuHints(terms, [m](const QString &Name) {
        for (QAction *a : m->actions())
            if (a->objectName() == Name)
                return a->isEnabled();
        return false;
    });
    for (const auto &h : hints)
        for (QAction *a : m->actions())
            if (a->objectName() == h.first) {
                a->setToolTip(h.second);
                a->setStatusTip(h.second);
            }
}

QMenu *TFilePanels::MenuOf(QTreeWidget *List) const {
    for (const auto &p : FW.ListMenus)
        if (p.first == List)
            return p.second;
    return nullptr;
}

// Opens at the height of the first selected row, or in the list's top left corner when AtRow is
// false or nothing is selected. The point is in viewport coordinates until mapToGlobal; popup
// returns without waiting for a choice.
void TFilePanels::OpenPopupAt(QTreeWidget *List, QMenu *Menu, bool AtRow) {
    if (!List || !Menu)
        return;
    QPoint at(0, 0);
    if (AtRow) {
        const QList<QTreeWidgetItem *> sel = List->selectedItems();
        if (!sel.isEmpty())
            at.setY(List->visualItemRect(sel.first()).top());
    }
    Menu->popup(List->viewport()->mapToGlobal(at));
}

// Key 8 goes up a folder; key 13 opens the one selected row or the list's menu. Both count as used
// up even when nothing could be done; with any other key false leaves it to the list. Lists
// without an entry still get their menu.
bool TFilePanels::ListKeyPress(QObject *Sender, int Key) {
    auto *list = qobject_cast<QTreeWidget *>(Sender);
    if (!list || (Key != 8 && Key != 13))
        return false;
    TEntry *e = EntryOf(list);
    if (Key == 8) {
        if (!e)
            return true;
        if (list->topLevelItemCount() > 0 && list->topLevelItem(0)->text(0) == QLatin1String("..")) {
            QTreeWidgetItem *up = list->topLevelItem(0);
            {
                // The row that goes up is chosen unheard: the key says the
                // folder it lands in.
                TFocusSpeechHold hold;
                // The double-click handlers called below act just when exactly one row is
                // selected, so whatever was selected before has to go first.
                list->clearSelection();
                up->setSelected(true);
                list->setCurrentItem(up);
            }
            if (e->Kind == TPanelKind::FTP)
                ListFTPDblClick(list);
            else
                TrackDblClick(list);
        } else {
            StatusAdd(Tr(QStringLiteral("FTP-Nav-Top-Msg")), true);
        }
        return true;
    }
    const QList<QTreeWidgetItem *> sel = list->selectedItems();
    if (sel.size() == 1) {
        QTreeWidgetItem *it = sel.first();
        if (e && IsFolderRow(it)) {
            if (e->Kind != TPanelKind::FTP) {
                TrackDblClick(list);
                return true;
            }
            // On the file tab a folder has a menu of its own, so key 13 enters it just for ".." or
            // when OpenFtpFolderOnEnter is set; otherwise the menu opens below.
            if (it->text(0) == QLatin1String("..") || OpenFtpFolderOnEnter) {
                ListFTPDblClick(list);
                return true;
            }
        }
        StatusAdd(TransLang(QStringLiteral("Pop-Entry-Opn-Msg"), {it->text(0)}), true);
        OpenPopupAt(list, MenuOf(list), true);
        return true;
    }
    StatusAdd(Tr(QStringLiteral("Pop-Entries-Opn-Msg")), true);
    OpenPopupAt(list, MenuOf(list), false);
    return true;
}

// Tries in turn: enter a folder, play a file, open a text file; what fits none of these gets the
// message about its type. Exactly one selected row with a caption is needed, else nothing happens.
void TFilePanels::TrackDblClick(QObject *Sender) {
    // From an action: the list the track menu was opened for.
    if (qobject_cast<QAction *>(Sender))
        Sender = FW.PopTracks ? FW.PopTracks->property("openedFor").value<QObject *>() : nullptr;
    auto *list = qobject_cast<QTreeWidget *>(Sender);
    TEntry *e = EntryOf(list);
    const QList<QTreeWidgetItem *> sel = Selected(list);
    if (!list || sel.size() != 1 || sel.first()->text(0).isEmpty())
        return;
    const QTreeWidgetItem *it = sel.first();
    const QString caption = it->text(0);
    const bool folderList = e && e->Kind != TPanelKind::FTP && e->List == list && !e->Dir.isEmpty();
    if (folderList && IsFolderRow(it)) {
        const bool upRow = caption == QLatin1String("..");
        const TPanelKind kind = e->Kind;
        // Going up leaves the preset's folder (for songs: above the server root).
        if (upRow && !FHost.PresetCaption().isEmpty() &&
            (kind != TPanelKind::Song ||
             !(e->Dir + QStringLiteral("/..")).startsWith(FTPRoot, Qt::CaseInsensitive)))
            PresetModified = true;
        const QString before = e->Dir;
        // The way up is asked for as a path, "/music/rock/..", and the panel takes the folder that
        // the answer names. That is why the callback compares and says Dir(kind) instead of the
        // path built here.
        LoadDir(e->Dir + QLatin1Char('/') + caption, list, [this, kind, before](bool Ok) {
            // Not listed: said as such, the list where it was.
            if (!Ok && Dir(kind) == before)
                return;
            const int i = IndexOf(kind);
            SayFolderChanged(Entry(kind), TransLang(QLatin1String(kTrkNavKeys[i]), {Dir(kind)}));
        }, TAwait::Wait);
        return;
    }
    const int img = RowImage(it);
    if (folderList && (img == ImgSong || img == ImgCommand || img == ImgJingle)) {
        // The open cue and tag editor follows the player to the new file,
        // only when the player really takes it: a Cancel to the question
        // about unsaved cues keeps file, cues and marks.
        const bool taken = FCalls.PlayTrk && FCalls.PlayTrk(SourceFolderOf(list) + QLatin1Char('/') + caption, false);
        if (taken && FW.TagsPanel && !FW.TagsPanel->isHidden() && FCalls.TagsLoad)
            FCalls.TagsLoad();
        return;
    }
    // For a search result this is the folder of the file found, which need not be the one the
    // panel shows.
    const QString folder = SourceFolderOf(list);
    if (IsTextFileExt(caption) && !folder.isEmpty()) {
        if (FCalls.EditRemoteFile)
            FCalls.EditRemoteFile(folder + QLatin1Char('/') + caption, caption);
        return;
    }
    StatusAdd(Tr(QStringLiteral("Trk-Nav-Err-Type")), true);
}

// Shows in the file tab the folder behind a header: a source list's own, or for "PnlPlay", which
// is no entry, the one holding the open playlist. The page is switched even if there is no folder
// to go to.
void TFilePanels::PnlTrackDblClick(QObject *Sender) {
    FHost.ShowLeftPage(FW.TabFTP);
    TEntry *e = EntryOf(Sender);
    QString folder, key;
    if (e && e->Kind != TPanelKind::FTP) {
        folder = e->Dir;
        key = QLatin1String(kFtpNavKeys[IndexOf(e->Kind)]);
    } else if (!e && Sender && Sender->objectName() == QLatin1String("PnlPlay")) {
        const QString path = FHost.OpenPlaylistPath();
        // "/lists/mon.txt" has its last slash at 6 and gives "/lists". A slash at 0, or none at
        // all, gives an empty folder, and then nothing is loaded.
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        folder = slash > 0 ? path.left(slash) : QString();
        key = QStringLiteral("FTP-Nav-Play-Msg");
    }
    if (folder.isEmpty() || folder == Dir(TPanelKind::FTP))
        return;
    ShowFtpFolder(folder, [this, key](bool) { StatusAdd(TransLang(key, {Dir(TPanelKind::FTP)}), true); });
}

void TFilePanels::PageCtrlSrcChange() {
    if (!FW.PageCtrlSrc)
        return;
    // Started before the focus is announced, so that a page seen for the first time is already
    // being read by then.
    ListShownSourcePage();
    FHost.FieldEnter(FW.PageCtrlSrc);
}

void TFilePanels::ListShownSourcePage() {
    if (!FW.PageCtrlSrc)
        return;
    QWidget *page = FW.PageCtrlSrc->currentWidget();
    // The song list keeps its search results while the search panel is shown.
    const bool searching = FW.SearchBar && !FW.SearchBar->isHidden();
    // Just the page in view is read, and just when it has a folder but no rows to show. A folder
    // that is really empty is therefore asked for again each time its page is shown.
    for (TEntry &e : FEntries)
        if (e.Kind != TPanelKind::FTP && e.Tab == page && !e.Dir.isEmpty() && ItemCountNoUp(e.Rows) == 0 &&
            !(searching && e.Kind == TPanelKind::Song)) {
            // Filled on first view. A list the focus reached meanwhile was
            // said as being read: it is said again once its rows are there.
            QTreeWidget *list = e.List;
            FTPLoadDir(e.Dir, list, [this, list](bool) {
                if (FHost.ActiveControl() == list && Selected(list).isEmpty())
                    FHost.FieldEnter(list);
            });
        }
}

// Makes the file tab's folder, or the one folder selected in it, the folder of whatever the
// sender's name stands for. In "/music" with "rock" selected that is "/music/rock". Several rows,
// or one that is not an ImgFolderOpen folder, leave everything as it is.
void TFilePanels::AssignFolder(QObject *Sender) {
    TEntry &ftp = Entry(TPanelKind::FTP);
    if (ftp.Dir.isEmpty() || !Sender)
        return;
    QString folder = ftp.Dir;
    const QList<QTreeWidgetItem *> sel = Selected(ftp.List);
    if (sel.size() > 1)
        return;
    if (sel.size() == 1) {
        const QTreeWidgetItem *it = sel.first();
        if (RowImage(it) != ImgFolderOpen || it->text(0).isEmpty())
            return;
        folder += QLatin1Char('/') + it->text(0);
    }
    const QString by = Sender->objectName();
    if (by == QLatin1String("FTPzuUserUL1")) {
        // Stored with a slash at the end, unlike the panel folders: "/music/rock" becomes
        // "/music/rock/".
        UsrUploadDir = folder + QLatin1Char('/');
        QWidget *active = FHost.ActiveControl();
        if (active == FW.Lists[0] || (active && active->objectName() == QLatin1String("PlayList")) ||
            (active && active->objectName() == QLatin1String("OnAirList")))
            FHost.PageCtrlLeftChange();
        StatusAdd(TransLang(QStringLiteral("FTP-Ass-UsUL-Msg"), {UsrUploadDir}), true);
        return;
    }
    for (int i = 1; i < 8; ++i) {
        if (by != QLatin1String(kAssignActions[i]))
            continue;
        const TPanelKind kind = kKinds[i];
        if (!FHost.PresetCaption().isEmpty())
            PresetModified = true;
        const QString key = QLatin1String(kAssignKeys[i]);
        // The listing itself sets the panel's folder when it is answered, so the message reads
        // Dir(kind) in the callback and not the folder asked for.
        FTPLoadDir(folder, FEntries[i].List,
                   [this, kind, key](bool) { StatusAdd(TransLang(key, {Dir(kind)}), true); });
        return;
    }
}
