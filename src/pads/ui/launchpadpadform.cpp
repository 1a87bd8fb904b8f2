/*
 * Builds the pad window and turns clicks, keys and list choices into callbacks for its host; pad
 * data comes from the store and pad states from the player. The chosen set and the level tab
 * decide the current page, and the grid and the list are two views of it that share the selected
 * cell in FState. RebuildView refills both after a change of set or level, while a 100 ms timer
 * repaints only when a signature of the pad states has changed. Rows and columns count from 1
 * here, but from 0 inside the grid widget.
 */
#include "pads/ui/launchpadpadform.h"

#include "core/settings/monitors.h"
#include "widgets/fullscreen.h"
#include "pads/paddescriptions.h"
#include "pads/padplayer.h"
#include "pads/padstore.h"
#include "pads/padtexts.h"
#include "pads/ui/paddialogfocus.h"
#include "pads/ui/padformrules.h"
#include "pads/ui/padgrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

QString T(const char *AKey)
{
    return LpText(QString::fromLatin1(AKey));
}

// The buddy link is also how AnnounceFocus finds a control's caption, so a field without it is
// announced without this text.
QLabel *BoundLabel(QWidget *AParent, const char *AKey, int ALeft, int ATop, QWidget *ABuddy)
{
    auto *L = new QLabel(T(AKey), AParent);
    L->move(ALeft, ATop);
    L->adjustSize();
    L->setBuddy(ABuddy);
    return L;
}

} // namespace

TLaunchpadPadForm::TLaunchpadPadForm(QWidget *AOwner, TLaunchpadStore *AStore, TPadPlayer *APlayer)
    : QWidget(AOwner, Qt::Window), FStore(AStore), FPlayer(APlayer)
{
    FFull = std::make_unique<TFormFullScreen>(this);
    setWindowTitle(T("title"));
    resize(760, 640);
    if (QScreen *Screen = QGuiApplication::primaryScreen()) {
        const QRect Area = Screen->availableGeometry();
        // Half of the 760 x 640 size is taken off the centre: on an area of 1920 x 1040 at the
        // origin the centre is 959, 519 and the window goes to 579, 199.
        move(Area.center() - QPoint(380, 320));
    }
    setAcceptDrops(true);
    // The controls must exist before LoadSets, which fills the combo boxes straight away.
    BuildControls();
    LoadSets();
    FTimer = new QTimer(this);
    FTimer->setInterval(100);
    connect(FTimer, &QTimer::timeout, this, &TLaunchpadPadForm::RefreshStates);
    FTimer->start();
    // Only prepared here; unlike FTimer it is not started.
    FHoverTimer = new QTimer(this);
    FHoverTimer->setInterval(100);
    connect(FHoverTimer, &QTimer::timeout, this, &TLaunchpadPadForm::HoverTick);
    // The signal reports focus changes of the whole application, so controls of other windows are
    // filtered out.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *ANow) {
        if (ANow && ANow->window() == this && isVisible())
            AnnounceFocus(ANow);
    });
}

TLaunchpadPadForm::~TLaunchpadPadForm()
{
    *FAlive = false;
    FTimer->stop();
    FHoverTimer->stop();
}

// Creates the widgets and connects their signals. The host's callbacks are tested when a signal
// arrives, not here, so the host can set them after construction.
void TLaunchpadPadForm::BuildControls()
{
    auto *Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->setSpacing(0);

    FTop = new QWidget(this);
    FTop->setFixedHeight(96);
    Layout->addWidget(FTop);

    FSetCombo = new QComboBox(FTop);
    FSetCombo->setGeometry(60, 8, 200, 24);
    FSetLabel = BoundLabel(FTop, "set", 8, 12, FSetCombo);
    FEditBtn = new QPushButton(T("edit"), FTop);
    FEditBtn->setGeometry(272, 7, 100, 26);
    FListBtn = new QPushButton(T("list"), FTop);
    FListBtn->setGeometry(380, 7, 80, 26);
    FOutBtn = new QPushButton(T("live"), FTop);
    FOutBtn->setGeometry(468, 7, 150, 26);
    FModeLabel = new QLabel(T("send"), FTop);
    FModeLabel->setGeometry(630, 12, 120, 16);
    QFont Bold = FModeLabel->font();
    Bold.setBold(true);
    FModeLabel->setFont(Bold);
    FFollowCheck = new QCheckBox(T("follow"), FTop);
    FFollowCheck->setGeometry(8, 38, 250, 20);
    FFollowCheck->setChecked(true);
    FExclusiveCheck = new QCheckBox(T("exclusive"), FTop);
    FExclusiveCheck->setGeometry(272, 38, 200, 20);
    FOccupiedCheck = new QCheckBox(T("occfirst"), FTop);
    FOccupiedCheck->setGeometry(480, 38, 150, 20);
    FOccupiedCheck->setChecked(true);
    FOccupiedCheck->hide();
    FManageBtn = new QPushButton(T("manage"), FTop);
    FManageBtn->setGeometry(8, 64, 200, 26);
    FSettingsBtn = new QPushButton(T("settings"), FTop);
    FSettingsBtn->setGeometry(220, 64, 130, 26);
    FShowCombo = new QComboBox(FTop);
    FShowCombo->setGeometry(440, 64, 200, 24);
    FShowLabel = BoundLabel(FTop, "show", 366, 68, FShowCombo);
    FFullBtn = new QPushButton(T("fs"), FTop);
    FFullBtn->setGeometry(652, 63, 100, 26);

    const QList<QWidget *> Order = {FSetCombo,       FEditBtn,       FListBtn,   FOutBtn,      FFollowCheck, FExclusiveCheck,
                                    FOccupiedCheck, FManageBtn,     FSettingsBtn, FShowCombo, FFullBtn};
    const char *Hints[] = {"h.set",       "h.edit",   "h.list",     "h.out",  "h.follow", "h.exclusive",
                           "h.occupied", "h.manage", "h.settings", "h.show", "h.full"};
    for (int I = 0; I < Order.size(); ++I) {
        SetPadHint(Order[I], QString::fromLatin1(Hints[I]));
        if (I > 0)
            setTabOrder(Order[I - 1], Order[I]);
    }
    // The filter lets KeyPressed see a key before the focused control does.
    for (QWidget *W : Order)
        W->installEventFilter(this);

    // The activated signal comes only from a choice by the user, so setCurrentIndex in LoadSets,
    // SyncShowCombo and ChooseSet does not call the host back.
    connect(FSetCombo, &QComboBox::activated, this, &TLaunchpadPadForm::SetChanged);
    connect(FShowCombo, &QComboBox::activated, this, &TLaunchpadPadForm::ShowChanged);
    connect(FEditBtn, &QPushButton::clicked, this, [this] { SetEditMode(!FState.EditMode); });
    connect(FListBtn, &QPushButton::clicked, this, &TLaunchpadPadForm::ListButtonClick);
    connect(FOutBtn, &QPushButton::clicked, this, [this] {
        // The state changes before the host is told, so the callback already finds the new output.
        SetPreviewOutput(!FState.PreviewOutput);
        if (OnOutputToggle)
            OnOutputToggle();
    });
    // The clicked signal is not emitted by setChecked, so the setters of these boxes do not
    // trigger the callback.
    connect(FFollowCheck, &QCheckBox::clicked, this, [this] {
        if (OnFollowChanged)
            OnFollowChanged();
    });
    // One callback serves this box, the follow box and the occupied-first box. It carries no
    // value, so the host has to read the new state from the form.
    connect(FExclusiveCheck, &QCheckBox::clicked, this, [this] {
        if (OnFollowChanged)
            OnFollowChanged();
    });
    connect(FOccupiedCheck, &QCheckBox::clicked, this, [this] {
        // The order of the list depends on this box, so the rows are rebuilt before the host hears
        // of it.
        RebuildView();
        if (OnFollowChanged)
            OnFollowChanged();
    });
    connect(FManageBtn, &QPushButton::clicked, this, [this] {
        if (OnManage)
            OnManage();
    });
    connect(FSettingsBtn, &QPushButton::clicked, this, [this] {
        if (OnSettings)
            OnSettings();
    });
    connect(FFullBtn, &QPushButton::clicked, this, &TLaunchpadPadForm::ToggleFullScreen);

    FTabs = new QTabBar(this);
    FTabs->setExpanding(false);
    for (int L = 1; L <= 5; ++L)
        FTabs->addTab(T("level") + QLatin1Char(' ') + QString::number(L));
    FTabs->installEventFilter(this);
    // Connected only after the tabs are added: the first added tab emits currentChanged, and
    // TabChanged would then rebuild a grid and a list that do not exist yet.
    connect(FTabs, &QTabBar::currentChanged, this, &TLaunchpadPadForm::TabChanged);
    Layout->addWidget(FTabs);

    FBody = new QWidget(this);
    auto *BodyLayout = new QVBoxLayout(FBody);
    BodyLayout->setContentsMargins(0, 0, 0, 0);
    FGrid = new TPadGrid(FBody);
    FGrid->setToolTip(QString());
    RefreshGridHint();
    FGrid->installEventFilter(this);
    BodyLayout->addWidget(FGrid);
    FList = new QTreeWidget(FBody);
    FList->setRootIsDecorated(false);
    FList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FList->setSelectionBehavior(QAbstractItemView::SelectRows);
    FList->setSelectionMode(QAbstractItemView::SingleSelection);
    FList->setHeaderLabels({T("col.pad"), T("name"), T("col.state"), T("group")});
    FList->setColumnWidth(0, 90);
    FList->setColumnWidth(1, 220);
    FList->setColumnWidth(2, 160);
    FList->setColumnWidth(3, 120);
    FList->installEventFilter(this);
    FList->hide();
    BodyLayout->addWidget(FList);
    Layout->addWidget(FBody, 1);
    connect(FList, &QTreeWidget::itemSelectionChanged, this, &TLaunchpadPadForm::ListSelectionChanged);
    connect(FList, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *AItem) {
        if (!AItem || !AItem->isSelected())
            return;
        // The cell is stored as row * 10 + column, so 37 is row 3, column 7. One decimal digit is
        // enough because columns run from 1 to 8.
        const int Data = AItem->data(0, Qt::UserRole).toInt();
        TPadPage *Page = CurrentPage();
        // PressPad only selects in edit mode, so a double click there calls OnPress itself with
        // the preview flag set, and only for an occupied cell.
        if (FState.EditMode) {
            TPadDef Def;
            if (Page && OnPress && Page->Find(Data / 10, Data % 10, Def))
                OnPress(Page, Data / 10, Data % 10, true);
        } else {
            PressPad(Data / 10, Data % 10, QApplication::keyboardModifiers() & Qt::ControlModifier);
        }
    });

    FGrid->OnDrawCell = [this](QPainter &P, int R, int C, const QRect &Cell, bool Sel) {
        DrawCell(P, R, C, Cell, Sel);
    };
    FGrid->OnCurrentChanged = [this](int R, int C) {
        // SelectPad moves the grid's cursor itself and then loads the edit panel, so its own
        // change must not be handled a second time here.
        if (FSyncingGrid)
            return;
        FState.SelRow = R + 1;
        FState.SelCol = C + 1;
        // The edit panel shows the pad under the cursor: Apply and Delete
        // act on it, so it must never show another.
        LoadEditPanel();
        DescribeCell(R + 1, C + 1);
    };
    FGrid->OnKey = [this](QKeyEvent *E) {
        // OnClick acts only while this flag is set, so a key clears it to keep a click without a
        // mouse press from playing a pad.
        FState.GridMouse = false;
        if (E->key() == Qt::Key_Return || E->key() == Qt::Key_Enter || E->key() == Qt::Key_Space) {
            // Enter with Alt is left alone, because KeyPressed uses it to toggle full screen.
            if (E->modifiers() & Qt::AltModifier)
                return false;
            PressPad(FState.SelRow, FState.SelCol, E->modifiers() & Qt::ControlModifier);
            return true;
        }
        return false;
    };
    FGrid->OnClick = [this](QMouseEvent *E) {
        // The flag is read and cleared at once, so one mouse press leads to one pad press at most.
        // A click that ends a drag does not count as a press.
        const bool Mouse = FState.GridMouse;
        FState.GridMouse = false;
        if (!FGrid->isVisible() || FSyncingGrid || !Mouse || FState.Dragging)
            return;
        const auto Cell = FGrid->CellAt(E->position().toPoint());
        if (!Cell)
            return;
        // CellAt returns the column in x and the row in y, both from 0: the point (2, 0) is row 1,
        // column 3.
        PressPad(Cell->y() + 1, Cell->x() + 1, E->modifiers() & Qt::ControlModifier);
    };
    FGrid->OnDoubleClick = [this](QMouseEvent *E) {
        // Outside edit mode the single clicks have already pressed the pad, so the double click
        // adds nothing.
        if (!FState.EditMode)
            return;
        const auto Cell = FGrid->CellAt(E->position().toPoint());
        TPadPage *Page = CurrentPage();
        TPadDef Def;
        if (Cell && Page && OnPress && Page->Find(Cell->y() + 1, Cell->x() + 1, Def))
            OnPress(Page, Cell->y() + 1, Cell->x() + 1, true);
    };

    BuildEditPanel();

    FStatus = new QStatusBar(this);
    FStatus->setSizeGripEnabled(false);
    FStatusLabel = new QLabel(FStatus);
    FStatus->addWidget(FStatusLabel, 1);
    Layout->addWidget(FStatus);
}

// ---- sets, shows, levels ----

void TLaunchpadPadForm::LoadSets()
{
    // Combo box and SetIds are filled in step, so one index serves the box, the ids and the
    // store's sets. The first set becomes current, or -1 when there is none. The views are not
    // rebuilt here; showEvent does that.
    FSetCombo->clear();
    FState.SetIds.clear();
    for (const TLevelSet &Set : FStore->Sets()) {
        FSetCombo->addItem(Set.Name);
        FState.SetIds.append(Set.Id);
    }
    FState.SetIndex = FState.SetIds.isEmpty() ? -1 : 0;
    FSetCombo->setCurrentIndex(FState.SetIndex);
    LoadShows();
}

void TLaunchpadPadForm::LoadShows()
{
    FShowCombo->clear();
    FShowCombo->addItems(FStore->ShowNames());
    FShowCombo->setEnabled(FShowCombo->count() > 0);
    SyncShowCombo();
}

void TLaunchpadPadForm::SyncShowCombo()
{
    // The choice is cleared first, so a set whose show is not in the list leaves the box blank.
    // The comparison ignores case and the spaces around the set's show name; if several entries
    // match, the last one wins.
    FShowCombo->setCurrentIndex(-1);
    if (FState.SetIndex < 0 || FState.SetIndex >= FStore->Sets().size())
        return;
    const QString Show = FStore->Sets()[FState.SetIndex].Show.trimmed();
    for (int I = 0; I < FShowCombo->count(); ++I)
        if (FShowCombo->itemText(I).compare(Show, Qt::CaseInsensitive) == 0)
            FShowCombo->setCurrentIndex(I);
}

void TLaunchpadPadForm::SetChanged(int AIndex)
{
    // The form shows the new set before the host is told its id, so a callback that asks for the
    // current page gets the new one.
    FState.SetIndex = AIndex;
    SyncShowCombo();
    RebuildView();
    if (FState.SetIndex >= 0 && FState.SetIndex < FState.SetIds.size() && OnSetChosen)
        OnSetChosen(FState.SetIds[FState.SetIndex]);
}

void TLaunchpadPadForm::ShowChanged(int AIndex)
{
    // The choice is only passed on; the set's own show name is not changed here.
    if (AIndex >= 0 && OnShowChosen)
        OnShowChosen(FShowCombo->itemText(AIndex));
}

void TLaunchpadPadForm::ChooseSet(const QString &AId)
{
    // Selects a set by its id, ignoring case. As setCurrentIndex emits no activated signal, state
    // and views are brought up to date by hand, and OnSetChosen is not called. An unknown id
    // changes nothing.
    for (int I = 0; I < FState.SetIds.size(); ++I)
        if (FState.SetIds[I].compare(AId, Qt::CaseInsensitive) == 0) {
            FSetCombo->setCurrentIndex(I);
            FState.SetIndex = I;
            SyncShowCombo();
            RebuildView();
            return;
        }
}

TPadPage *TLaunchpadPadForm::LevelPage(int ALevel) const
{
    // Null when no set is chosen or the set lists no page for the level. Levels count from 1, so
    // level 3 reads PageIds[2].
    if (FState.SetIndex < 0 || FState.SetIndex >= FStore->Sets().size())
        return nullptr;
    const TLevelSet &Set = FStore->Sets()[FState.SetIndex];
    if (ALevel < 1 || ALevel > Set.PageIds.size())
        return nullptr;
    return FStore->FindPage(Set.PageIds[ALevel - 1]);
}

int TLaunchpadPadForm::CurrentLevel() const
{
    // Without a current tab the index is -1 and the level 0, which LevelPage answers with null.
    return FTabs->currentIndex() + 1;
}

TPadPage *TLaunchpadPadForm::CurrentPage() const
{
    return LevelPage(CurrentLevel());
}

void TLaunchpadPadForm::UpdateTabCaptions()
{
    // A level with a page reads like "2 Name"; one without a page shows its number and the
    // "nopage" text in brackets.
    for (int L = 1; L <= FTabs->count(); ++L) {
        const TPadPage *Page = LevelPage(L);
        FTabs->setTabText(L - 1, Page ? QString::number(L) + QLatin1Char(' ') + Page->Name
                                      : QString::number(L) + QStringLiteral(" (") + T("nopage") +
                                            QLatin1Char(')'));
    }
}

void TLaunchpadPadForm::TabChanged(int)
{
    if (FRefreshing)
        return;
    RebuildView();
    // Switching tabs with the keyboard moves no focus, so the new tab has to be announced here.
    // This follows the rebuild, which renews the captions.
    if (FTabs->hasFocus())
        AnnounceFocus(FTabs);
}

void TLaunchpadPadForm::LevelChosen(int ALevel)
{
    // Takes over a level change from outside, but only while the follow box is checked. Levels
    // without a tab and the level already shown are ignored.
    if (!FollowLevel() || ALevel < 1 || ALevel > FTabs->count() || ALevel == CurrentLevel())
        return;
    // With its signals blocked the tab bar does not call TabChanged, so the view is rebuilt once
    // and the tab is not announced.
    const QSignalBlocker Block(FTabs);
    FTabs->setCurrentIndex(ALevel - 1);
    RebuildView();
}

// ---- pad states ----

TLpPadState TLaunchpadPadForm::PadState(const TPadPage *APage, const TPadDef &ADef) const
{
    // The player's word comes first, and only a ready pad is checked for its file. A playing or
    // paused pad is therefore not shown as defect when its file disappears. Without a player a pad
    // counts as ready until this check. It touches the disk, and the timer runs it for each ready
    // pad of the page on every tick.
    const TPadSpec Spec = FStore->PadSpec(APage, ADef);
    TLpPadState State = FPlayer ? FPlayer->LedState(Spec) : psReady;
    if (State == psReady) {
        const QString Path = ADef.FileName.isEmpty() ? QString() : FStore->FilePath(ADef.FileName);
        if (Path.isEmpty() || !QFileInfo::exists(Path))
            State = psDefect;
    }
    return State;
}

QString TLaunchpadPadForm::PadTime(const TPadPage *APage, const TPadDef &ADef, TLpPadState AState) const
{
    // The time stays empty for a defect pad. Otherwise PadTimeText decides what to show, also when
    // the player has no time to give.
    if (AState == psDefect || !FPlayer)
        return QString();
    double Seconds = 0;
    bool Infinite = false;
    const bool Has = FPlayer->PadTime(FStore->PadSpec(APage, ADef), Seconds, Infinite);
    return PadTimeText(AState, Has, Seconds, Infinite);
}

// ---- view ----

void TLaunchpadPadForm::RebuildView()
{
    UpdateTabCaptions();
    TPadPage *Page = CurrentPage();
    // Clearing and refilling the list can change its selection. The flag makes
    // ListSelectionChanged ignore this, so nothing is announced and the selected cell in FState
    // survives the rebuild.
    FRefreshing = true;
    FList->setUpdatesEnabled(false);
    FList->clear();
    QTreeWidgetItem *Selected = nullptr;
    for (const int Cell : ListCells(Page, FState.EditMode, OccupiedFirst())) {
        const int Row = Cell / 10, Col = Cell % 10;
        TPadDef Def;
        auto *Item = new QTreeWidgetItem(FList);
        Item->setText(0, QString::asprintf("%d/%d", Row, Col));
        // The cell's code travels with the row, because the position in the list says nothing
        // about the pad once the rows are reordered.
        Item->setData(0, Qt::UserRole, Cell);
        if (Page->Find(Row, Col, Def)) {
            Item->setText(1, Def.Name);
            Item->setText(2, PadStateText(PadState(Page, Def)));
            Item->setText(3, Def.Group);
        } else {
            Item->setText(2, T("free"));
        }
        // The selection is noted by cell and restored after the loop, so it follows the pad even
        // if its row has moved. If the cell is not listed, no row is selected.
        if (Row == FState.SelRow && Col == FState.SelCol)
            Selected = Item;
    }
    if (Selected) {
        Selected->setSelected(true);
        FList->setCurrentItem(Selected);
        FList->scrollToItem(Selected);
    }
    FList->setUpdatesEnabled(true);
    FRefreshing = false;
    // A freshly built signature always ends in two mode letters and so is never empty; clearing
    // the stored one makes the next tick refresh the view.
    FState.Signature.clear();
    FGrid->update();
    LoadEditPanel();
}

void TLaunchpadPadForm::RefreshStates()
{
    try {
        // The signature joins state number, block mark and time of each occupied pad with the two
        // mode letters. One playing pad (state 2) on the live output outside edit mode gives "2|",
        // its time and "LS"; with a blocked resume it starts "2b|".
        QString Sig;
        TPadPage *Page = CurrentPage();
        if (Page)
            for (int Row = 1; Row <= 8; ++Row)
                for (int Col = 1; Col <= 8; ++Col) {
                    TPadDef Def;
                    if (!Page->Find(Row, Col, Def))
                        continue;
                    const TLpPadState State = PadState(Page, Def);
                    Sig += QString::number(int(State));
                    if (FPlayer && FPlayer->ResumeBlocked(FStore->PadSpec(Page, Def)))
                        Sig += QLatin1Char('b');
                    // Idle pads too: a length counted in the background
                    // shows up once it is known.
                    Sig += QLatin1Char('|') + PadTime(Page, Def, State);
                }
        Sig += FState.PreviewOutput ? QLatin1Char('P') : QLatin1Char('L');
        Sig += FState.EditMode ? QLatin1Char('E') : QLatin1Char('S');
        // A tick that gets this far resets the count, so the limits below apply to failures in a
        // row.
        FState.TickFails = 0;
        if (Sig == FState.Signature)
            return;
        FState.Signature = Sig;
        FGrid->update();
        // Only the state column is renewed. The rows stay, and with them selection and scroll
        // position, which a rebuild at this rate would disturb.
        for (int I = 0; I < FList->topLevelItemCount(); ++I) {
            QTreeWidgetItem *Item = FList->topLevelItem(I);
            const int Data = Item->data(0, Qt::UserRole).toInt();
            TPadDef Def;
            if (Page && Page->Find(Data / 10, Data % 10, Def))
                Item->setText(2, PadStateText(PadState(Page, Def)));
        }
    } catch (const std::exception &E) {
        // The first five failures in a row are logged, and at the twentieth, after about two
        // seconds, the timer stops. A lasting error thus cannot flood the log.
        ++FState.TickFails;
        if (FState.TickFails <= 5)
            LpLog(QStringLiteral("TimerTick"), QStringLiteral("std::exception: ") + QString::fromUtf8(E.what()));
        if (FState.TickFails >= 20)
            FTimer->stop();
    }
}

// Paints one cell for the grid, whose row and column count from 0. State and time are asked for at
// each painting, so a repaint is enough to show a change.
void TLaunchpadPadForm::DrawCell(QPainter &AP, int ARow, int ACol, const QRect &ACell, bool ASelected)
{
    const QRect R = ACell.adjusted(2, 2, -2, -2);
    const int Row = ARow + 1, Col = ACol + 1;
    const int FontSize = FGrid->CellFontSize();
    TPadPage *Page = CurrentPage();
    TPadDef Def;
    QFont F = FGrid->font();
    if (Page && Page->Find(Row, Col, Def)) {
        const TLpPadState State = PadState(Page, Def);
        const QColor Fill = LpColorToColor(FStore->PadColor(Def), State == psLocked);
        AP.fillRect(R, Fill);
        const QColor Ink = CellTextColor(Fill);
        // Trimming removes the two separating spaces when either the note name or the symbol is
        // empty.
        const QString Corner = (NoteNameAt(FState, Row, Col) + QStringLiteral("  ") + PadStateSymbol(State)).trimmed();
        // The frame sets running and defect pads apart by more than their fill colour, which
        // belongs to the pad itself.
        if (IsRunningState(State)) {
            AP.setPen(QPen(Qt::white, 4));
            AP.setBrush(Qt::NoBrush);
            AP.drawRect(R.adjusted(2, 2, -2, -2));
        } else if (State == psDefect) {
            AP.setPen(QPen(Qt::red, 3));
            AP.setBrush(Qt::NoBrush);
            AP.drawRect(R.adjusted(1, 1, -1, -1));
        }
        QRect TextArea = R.adjusted(4, 4, -4, -4);
        F.setBold(true);
        AP.setPen(Ink);
        // With a cell font of 12 points the time gets 11, the corner text 9 and the name 12. The
        // lower limits of 9 and 8 keep small cells readable.
        F.setPointSize(std::max(FontSize - 1, 9));
        AP.setFont(F);
        // Measured with the time's font, the larger of the two on the top line, so that the name
        // below starts clear of both texts.
        const int LineHeight = AP.fontMetrics().height();
        AP.drawText(TextArea, Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine, PadTime(Page, Def, State));
        F.setPointSize(std::max(FontSize - 3, 8));
        AP.setFont(F);
        AP.drawText(TextArea, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, Corner);
        TextArea.setTop(TextArea.top() + LineHeight);
        F.setPointSize(FontSize);
        AP.setFont(F);
        QString Name = WrapName(Def.Name, FState.NameMax);
        Name.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        AP.drawText(TextArea, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, Name);
    } else {
        AP.fillRect(R, QColor(40, 40, 40));
        const QString Note = NoteNameAt(FState, Row, Col);
        if (!Note.isEmpty()) {
            F.setPointSize(std::max(FontSize - 3, 8));
            AP.setFont(F);
            AP.setPen(QColor(150, 150, 150));
            AP.drawText(R.adjusted(4, 4, -4, -4), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, Note);
        }
    }
    // Drawn last, so that the selection frame lies on top of the fill and is seen on free cells
    // too.
    if (ASelected) {
        AP.setPen(QPen(Qt::yellow, 2));
        AP.setBrush(Qt::NoBrush);
        AP.drawRect(R);
    }
}

void TLaunchpadPadForm::LayoutGrid()
{
    FGrid->LayoutCells();
}

// ---- gestures ----

void TLaunchpadPadForm::SelectPad(int ARow, int ACol)
{
    // Makes a cell current from code. The shared selection is set first, then the grid follows
    // under FSyncingGrid. As the flag silences OnCurrentChanged, the edit panel has to be loaded
    // here.
    FState.SelRow = ARow;
    FState.SelCol = ACol;
    FSyncingGrid = true;
    FGrid->SetCurrent(ARow - 1, ACol - 1, true);
    FSyncingGrid = false;
    LoadEditPanel();
}

void TLaunchpadPadForm::PressPad(int ARow, int ACol, bool APreview)
{
    // The common end of mouse, Enter and list gestures. In edit mode it selects the cell and says
    // what is there, even if it is free; otherwise it hands an occupied cell to the host. The form
    // plays nothing itself.
    TPadPage *Page = CurrentPage();
    if (!Page)
        return;
    TPadDef Def;
    const bool Used = Page->Find(ARow, ACol, Def);
    if (FState.EditMode) {
        SelectPad(ARow, ACol);
        RaiseAnnounce(Used ? QStringLiteral("%1, %2").arg(Def.Name, PadStateText(PadState(Page, Def))) : T("free"));
        return;
    }
    if (Used && OnPress)
        OnPress(Page, ARow, ACol, APreview);
}

QString TLaunchpadPadForm::CellText(int ARow, int ACol)
{
    TPadPage *Page = CurrentPage();
    TPadDef Def;
    // The text begins with the place, such as "3/7", followed by name and state or by the text for
    // a free cell.
    const QString Place = QString::asprintf("%d/%d", ARow, ACol);
    if (Page && Page->Find(ARow, ACol, Def))
        return Place + QStringLiteral(", ") + Def.Name + QStringLiteral(", ") + PadStateText(PadState(Page, Def));
    return Place + QStringLiteral(", ") + T("free");
}

void TLaunchpadPadForm::DescribeCell(int ARow, int ACol)
{
    // Spoken only while the grid has the focus, so that cursor changes made during work in another
    // control do not interrupt it.
    if (!FGrid->hasFocus() || !FGrid->isVisible())
        return;
    AnnounceText(FGrid, CellText(ARow, ACol));
}

void TLaunchpadPadForm::RefreshGridHint()
{
    // What Enter does now: edit mode chooses, otherwise it plays on the
    // output the pads start on. The name is set here too, so that it never
    // keeps the hint of the mode the window was shown in.
    const QString Hint = T(FState.EditMode       ? "gridhint.edit"
                           : FState.PreviewOutput ? "gridhint.preview"
                                                  : "gridhint");
    FGrid->setAccessibleName(Hint);
    FGrid->setAccessibleDescription(Hint);
}

void TLaunchpadPadForm::ListSelectionChanged()
{
    if (FRefreshing)
        return;
    const QList<QTreeWidgetItem *> Sel = FList->selectedItems();
    if (Sel.isEmpty())
        return;
    const int Data = Sel.first()->data(0, Qt::UserRole).toInt();
    // A cell that is already selected is not selected again, which would reload the edit panel and
    // overwrite what it shows.
    if (Data / 10 != FState.SelRow || Data % 10 != FState.SelCol)
        SelectPad(Data / 10, Data % 10);
    AnnounceListItem(FList, FList->hasFocus(), ListRowText(Sel.first()));
}

QString TLaunchpadPadForm::ListRowText(const QTreeWidgetItem *AItem) const
{
    // The headers cover all columns, but the values are split: column 0 is the item's caption and
    // the others are its sub-items, hence the second loop starts at 1.
    QStringList Columns, Subs;
    for (int I = 0; I < FList->columnCount(); ++I)
        Columns << FList->headerItem()->text(I);
    for (int I = 1; I < FList->columnCount(); ++I)
        Subs << AItem->text(I);
    return ListItemText(Columns, AItem->text(0), Subs);
}

void TLaunchpadPadForm::ListButtonClick()
{
    ShowList(!ListShown());
}

bool TLaunchpadPadForm::ListShown() const
{
    // isHidden tells whether the list itself was hidden. isVisible would also be false while the
    // whole window is not shown, and ShowList would then misjudge the current view.
    return !FList->isHidden();
}

void TLaunchpadPadForm::ShowList(bool AValue)
{
    if (AValue == ListShown())
        return;
    FList->setVisible(AValue);
    FGrid->setVisible(!AValue);
    // Must follow the two setVisible calls, because it asks ListShown for the new view.
    UpdateOccupiedVisible();
    if (AValue) {
        RebuildView();
        // The button names the view it switches to, not the one on screen.
        FListBtn->setText(T("grid"));
        FList->setFocus();
    } else {
        FListBtn->setText(T("list"));
        FGrid->setFocus();
    }
    RefreshPadHint(FListBtn);
}

void TLaunchpadPadForm::UpdateOccupiedVisible()
{
    // Depends on both edit mode and view, so it has to be called after either of them changes.
    FOccupiedCheck->setVisible(FState.EditMode && ListShown());
}

void TLaunchpadPadForm::ReportResult(TPadPage *APage, int ARow, int ACol, TPadResult AResult)
{
    if (!FPlayer)
        return;
    const QString Text = ResultText(*FStore, *FPlayer, APage, ARow, ACol, AResult);
    // An empty text means there is nothing to tell, so the last status stays in place.
    if (!Text.isEmpty())
        SetStatus(Text);
}

void TLaunchpadPadForm::SetStatus(const QString &AText)
{
    // Every status is both shown and spoken; RaiseAnnounce alone speaks without changing the
    // status bar.
    FStatusLabel->setText(AText);
    RaiseAnnounce(AText);
}

QString TLaunchpadPadForm::StatusText() const
{
    return FStatusLabel->text();
}

void TLaunchpadPadForm::RaiseAnnounce(const QString &AText)
{
    if (OnAnnounce)
        OnAnnounce(AText);
}

void TLaunchpadPadForm::SetPreviewOutput(bool AValue)
{
    // Sets the output without calling OnOutputToggle, which only the button does, so the host can
    // use this without being called back. The cleared signature makes the next tick repaint the
    // grid.
    FState.PreviewOutput = AValue;
    FOutBtn->setText(AValue ? T("preview") : T("live"));
    RefreshPadHint(FOutBtn);
    RefreshGridHint();
    FState.Signature.clear();
}

void TLaunchpadPadForm::SetNoteNames(const QStringList &ANames)
{
    FState.NoteNames = ANames;
    // Note names are painted in the cells but are not part of the timer's signature, so the
    // repaint must be requested here.
    FGrid->update();
}

bool TLaunchpadPadForm::FollowLevel() const { return FFollowCheck->isChecked(); }
void TLaunchpadPadForm::SetFollowLevel(bool AValue) { FFollowCheck->setChecked(AValue); }
bool TLaunchpadPadForm::ExclusivePreview() const { return FExclusiveCheck->isChecked(); }
void TLaunchpadPadForm::SetExclusivePreview(bool AValue) { FExclusiveCheck->setChecked(AValue); }
bool TLaunchpadPadForm::OccupiedFirst() const { return FOccupiedCheck->isChecked(); }
// Only the box changes, as setChecked emits no clicked signal; the list keeps its order until the
// next RebuildView.
void TLaunchpadPadForm::SetOccupiedFirst(bool AValue) { FOccupiedCheck->setChecked(AValue); }

void TLaunchpadPadForm::ToggleFullScreen()
{
    FFull->Toggle(FState.FullScreenDevice);
    // The outcome is asked for after the toggle. The button then offers the way back, so "fs.off"
    // is its caption during full screen and also the text spoken on leaving it.
    if (FFull->Active()) {
        FFullBtn->setText(T("fs.off"));
        RaiseAnnounce(T("fs.on"));
    } else {
        FFullBtn->setText(T("fs"));
        RaiseAnnounce(T("fs.off"));
    }
    RefreshPadHint(FFullBtn);
}

bool TLaunchpadPadForm::InFullScreen() const
{
    return FFull->Active();
}

// ---- keys and focus ----

void TLaunchpadPadForm::keyPressEvent(QKeyEvent *AEvent)
{
    // Gets keys that the focused control has left over. The watched object is then the window, so
    // the branches for grid and list do not apply.
    if (!KeyPressed(this, AEvent))
        QWidget::keyPressEvent(AEvent);
}

// Handles the window's keys and returns true when a key is used up. The order of the tests matters
// where one key has several meanings, as Escape does.
bool TLaunchpadPadForm::KeyPressed(QObject *AWatched, QKeyEvent *AEvent)
{
    if (IsAltEnter(AEvent->key(), AEvent->modifiers())) {
        ToggleFullScreen();
        return true;
    }
    // Other modifier bits, such as the one for the numeric keypad, are dropped so that the exact
    // comparisons below hold.
    const Qt::KeyboardModifiers Mods =
        AEvent->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    const bool OnCells = AWatched == FGrid || AWatched == FList || AWatched == FList->viewport();
    if (OnCells && Mods == Qt::ControlModifier && AEvent->key() == Qt::Key_X) {
        TakePad();
        return true;
    }
    if (OnCells && Mods == Qt::ControlModifier && AEvent->key() == Qt::Key_V) {
        PutPad();
        return true;
    }
    // A TakenRow above 0 means a pad has been taken for moving. Escape first gives up that move;
    // only a further Escape can leave full screen.
    if (AEvent->key() == Qt::Key_Escape && Mods == Qt::NoModifier && FState.TakenRow > 0) {
        FState.TakenRow = 0;
        RaiseAnnounce(T("movecancel"));
        return true;
    }
    if (IsEscLeave(this, AEvent->key(), AEvent->modifiers(), FFull->Active())) {
        ToggleFullScreen();
        return true;
    }
    // The pad key that opened the window closes it again: without a window
    // manager's close key a presenter who works by keys has no other way.
    if (AEvent->key() == Qt::Key_L &&
        (AEvent->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier)) ==
            (Qt::ControlModifier | Qt::AltModifier)) {
        // Said first: the window that says it is gone afterwards.
        RaiseAnnounce(T("closed"));
        close();
        return true;
    }
    // Enter in the list works like Enter in the grid, with Ctrl for preview. Without a selected
    // row the key is left to the list.
    if (AWatched == FList && (AEvent->key() == Qt::Key_Return || AEvent->key() == Qt::Key_Enter)) {
        const QList<QTreeWidgetItem *> Sel = FList->selectedItems();
        if (Sel.isEmpty())
            return false;
        const int Data = Sel.first()->data(0, Qt::UserRole).toInt();
        PressPad(Data / 10, Data % 10, AEvent->modifiers() & Qt::ControlModifier);
        return true;
    }
    return false;
}

bool TLaunchpadPadForm::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    // The window sees every key of its controls first, as a form with key
    // preview does.
    if (AEvent->type() == QEvent::KeyPress && AWatched->isWidgetType() &&
        static_cast<QWidget *>(AWatched)->window() == this) {
        // A key used here is swallowed, so the control does not act on it as well.
        if (KeyPressed(AWatched, static_cast<QKeyEvent *>(AEvent)))
            return true;
    }
    return QWidget::eventFilter(AWatched, AEvent);
}

// Gathers kind, text, hint and label of the focused control and leaves the wording to
// AnnounceControl. Combo boxes and edit fields stay of the kind Other and are known by their
// label.
void TLaunchpadPadForm::AnnounceFocus(QWidget *AControl)
{
    TLpControlFacts Facts;
    if (auto *Radio = qobject_cast<QRadioButton *>(AControl)) {
        Facts.Kind = TLpControlKind::RadioButton;
        Facts.Text = Radio->text();
    } else if (auto *Check = qobject_cast<QCheckBox *>(AControl)) {
        Facts.Kind = TLpControlKind::CheckBox;
        Facts.Text = Check->text();
    } else if (auto *Button = qobject_cast<QPushButton *>(AControl)) {
        Facts.Kind = TLpControlKind::Button;
        Facts.Text = Button->text();
    } else if (auto *Tabs = qobject_cast<QTabBar *>(AControl)) {
        Facts.Kind = TLpControlKind::TabStrip;
        Facts.CurrentTab = Tabs->tabText(Tabs->currentIndex());
    } else if (AControl == FList || AControl == FList->viewport()) {
        Facts.Kind = TLpControlKind::ListView;
        const QList<QTreeWidgetItem *> Sel = FList->selectedItems();
        if (!Sel.isEmpty())
            Facts.CurrentRow = ListRowText(Sel.first());
    } else if (AControl == FGrid) {
        Facts.Kind = TLpControlKind::DrawGrid;
        Facts.CurrentRow = CellText(FState.SelRow, FState.SelCol);
    }
    // The grid's hint is left out because RefreshGridHint keeps it in the accessible name and
    // description.
    Facts.Hint = AControl == FGrid ? QString() : AControl->toolTip();
    for (QLabel *Label : findChildren<QLabel *>())
        if (Label->buddy() == AControl) {
            Facts.Label = Label->text();
            break;
        }
    // The accessible name is the last resort for a control of no listed kind that has neither a
    // label nor a hint.
    if (Facts.Kind == TLpControlKind::Other && Facts.Label.isEmpty() && Facts.Hint.isEmpty())
        Facts.Label = AControl->accessibleName();
    AnnounceControl(AControl, Facts);
}

// ---- window ----

void TLaunchpadPadForm::showEvent(QShowEvent *AEvent)
{
    QWidget::showEvent(AEvent);
    // The normal geometry is set before maximizing, so that restoring the window later returns to
    // that place. Clearing the flag limits this to one show.
    if (FState.MaximizeAfterShow) {
        FState.MaximizeAfterShow = false;
        setGeometry(FState.NormalPlace);
        setWindowState(windowState() | Qt::WindowMaximized);
    }
    LayoutGrid();
    // Runs at every show, so changes made to the pages while the window was hidden appear at once.
    RebuildView();
    // The pads are what the window is opened for.
    if (!FShownOnce) {
        // Focus and greeting belong to the first show only; later ones leave the focus where it
        // was.
        FShownOnce = true;
        (FGrid->isVisible() ? static_cast<QWidget *>(FGrid) : FList)->setFocus();
        // Where the presenter is and whether a key plays on air.
        RaiseAnnounce(CellText(FState.SelRow, FState.SelCol) + QStringLiteral(", ") +
                      T(FState.EditMode ? "edit" : "send") + QStringLiteral(", ") +
                      T(FState.PreviewOutput ? "out.preview" : "out.live"));
    }
}

void TLaunchpadPadForm::resizeEvent(QResizeEvent *AEvent)
{
    QWidget::resizeEvent(AEvent);
    // The label takes the rest of the panel less 16 pixels, but at least 270: at x = 100 in a
    // panel 760 wide it gets 644.
    if (FFileLabel)
        FFileLabel->setFixedWidth(std::max(FEditPanel->width() - FFileLabel->x() - 16, 270));
    LayoutGrid();
    PlacementText();
}

void TLaunchpadPadForm::moveEvent(QMoveEvent *AEvent)
{
    QWidget::moveEvent(AEvent);
    PlacementText();
}

void TLaunchpadPadForm::closeEvent(QCloseEvent *AEvent)
{
    QWidget::closeEvent(AEvent);
    // The host is told last, and nothing of the form is used after the call.
    if (OnClosed)
        OnClosed();
}
