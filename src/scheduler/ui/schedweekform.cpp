/*
 * Shows one week of scheduler events, either as a single list or as seven day lists side by side.
 * The week's data lives in FState: LoadWeek asks for it, FState.OnChanged leads to Sync, and Sync
 * either fills both views or empties them. Each row carries the index of its occurrence, from
 * which its speech is made. The day lists have no bars of their own and follow FScroll. Three
 * flags stop signals from feeding back: FFilling during a refill, FScrolling while positions are
 * matched, FInResize while columns are sized.
 */
#include "schedweekform.h"

#include "schedlistview.h"

#include "backend/scheduler/schedevent.h"
#include "core/texts/texts.h"
#include "scheduler/schedcolors.h"
#include "scheduler/schedtexts.h"
#include "widgets/focusannounce.h"
#include "widgets/layouthelpers.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

namespace {
// Holds a row's occurrence index in FState, on column 0. It means something only until the next
// refill, and its value must stay apart from TSchedListView's RoleBack and RoleFont, which sit on
// the same column.
constexpr int RoleOcc = Qt::UserRole + 1;

void SetHint(QWidget *W, const QString &Hint) {
    W->setToolTip(Hint);
    W->setAccessibleDescription(Hint);
}
} // namespace

TSchedWeekForm::TSchedWeekForm(const TSchedContext &Ctx, bool Local, QWidget *Owner)
    : QDialog(Owner), FCtx(Ctx), FState(Ctx, Local) {
    setObjectName(QStringLiteral("SchedWeekForm"));
    setWindowTitle(Tr(QStringLiteral("Sched-Week-Caption")));
    resize(1100, 620);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    FTop = new QWidget(this);
    FTop->setFixedHeight(42);
    outer->addWidget(FTop);

    FBtnPrev = MakeButton("BtnPrev", Tr(QStringLiteral("Sched-Week-Prev-Cap")), Tr(QStringLiteral("Sched-Week-Prev-Hnt")), 8);
    FBtnToday = MakeButton("BtnToday", Tr(QStringLiteral("Sched-Week-Today-Cap")),
                           Tr(QStringLiteral("Sched-Week-Today-Hnt")), 124);
    FBtnNext = MakeButton("BtnNext", Tr(QStringLiteral("Sched-Week-Next-Cap")), Tr(QStringLiteral("Sched-Week-Next-Hnt")), 240);
    // QRect::right() is the last pixel inside, hence the + 1 before the gap of 16. With a 110 wide
    // button at 240, right() is 349 and x is 366; the view button then starts at 866 and Close at
    // 986, ending within the 1100 wide window. A wider Next button pushes everything after it to
    // the right.
    const int x = FBtnNext->geometry().right() + 1 + 16;
    FLblRange = new QLabel(FTop);
    FLblRange->setObjectName(QStringLiteral("LblRange"));
    FLblRange->move(x, 13);
    FChkColors = new QCheckBox(Tr(QStringLiteral("Sched-Week-Colors-Cap")), FTop);
    FChkColors->setObjectName(QStringLiteral("ChkColors"));
    SetHint(FChkColors, Tr(QStringLiteral("Sched-Week-Colors-Hnt")));
    FChkColors->setGeometry(x + 320, 12, 160, 22);
    FBtnView = MakeButton("BtnView", Tr(QStringLiteral("Sched-Week-View-Cap-0")), Tr(QStringLiteral("Sched-Week-View-Hnt-0")),
                          x + 500);
    FBtnClose = MakeButton("BtnClose", Tr(QStringLiteral("Sched-Close-Cap")), Tr(QStringLiteral("Sched-Close-Hnt")), x + 620);

    auto *body = new QWidget(this);
    auto *bodyRow = new QHBoxLayout(body);
    bodyRow->setContentsMargins(0, 0, 0, 0);
    bodyRow->setSpacing(0);
    outer->addWidget(body, 1);

    FListAll = new TSchedListView(body);
    FListAll->setObjectName(QStringLiteral("WeekList"));
    SetHint(FListAll, Tr(QStringLiteral("Sched-Week-List-Hnt")));
    FListAll->setHeaderLabels({Tr(QStringLiteral("Sched-Week-Col-Day")), Tr(QStringLiteral("Sched-Col-Time")),
                               Tr(QStringLiteral("Sched-Col-Task")), Tr(QStringLiteral("Sched-Col-Group")),
                               Tr(QStringLiteral("Sched-Week-Col-Note")), Tr(QStringLiteral("Sched-Col-Action"))});
    const int widths[] = {130, 90, 260, 140, 200, 240};
    for (int c = 0; c < 6; ++c)
        FListAll->header()->resizeSection(c, widths[c]);
    bodyRow->addWidget(FListAll, 1);

    FGrid = new QWidget(body);
    auto *cols = new QHBoxLayout(FGrid);
    cols->setContentsMargins(0, 0, 0, 0);
    cols->setSpacing(0);
    for (int i = 0; i < 7; ++i) {
        auto *panel = new QWidget(FGrid);
        auto *v = new QVBoxLayout(panel);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(0);
        FDayHead[i] = new QLabel(panel);
        FDayHead[i]->setObjectName(QStringLiteral("DayHead%1").arg(i));
        FDayHead[i]->setFixedHeight(20);
        FDayHead[i]->setAlignment(Qt::AlignCenter);
        v->addWidget(FDayHead[i]);
        TSchedListView *l = new TSchedListView(panel);
        l->setObjectName(QStringLiteral("DayList%1").arg(i));
        l->setHeaderHidden(true);
        l->setColumnCount(2);
        l->header()->resizeSection(0, 74);
        l->header()->resizeSection(1, 200);
        l->SetHideBars(true);
        // A wheel turn over one day must move all seven, so it goes to the shared bar instead of
        // scrolling this list.
        l->OnWheel = [this](int Delta) { Wheel(Delta); };
        connect(l, &TSchedListView::Resized, this, [this, l] { DayListResized(l); });
        v->addWidget(l, 1);
        FDayList[i] = l;
        cols->addWidget(panel, 1);
    }
    bodyRow->addWidget(FGrid, 1);
    FScroll = new QScrollBar(Qt::Vertical, body);
    FScroll->setObjectName(QStringLiteral("WeekScroll"));
    FScroll->setFixedWidth(18);
    FScroll->setFocusPolicy(Qt::NoFocus);
    bodyRow->addWidget(FScroll);

    // Both views are in the chain; Qt skips the hidden one when tabbing, so the order need not
    // change with the view.
    QList<QWidget *> order{FBtnPrev, FBtnToday, FBtnNext, FChkColors, FBtnView, FBtnClose, FListAll};
    for (TSchedListView *l : FDayList)
        order << l;
    for (int i = 0; i + 1 < order.size(); ++i)
        setTabOrder(order[i], order[i + 1]);
    // The filter gives these widgets their speech on focus. FScroll is left out, as it takes no
    // focus.
    for (QWidget *w : order)
        w->installEventFilter(this);

    for (TSchedListView *l : FDayList)
        connect(l, &QTreeWidget::itemSelectionChanged, this, [this, l] {
            // Clearing and filling can change the selection too; that must neither speak nor
            // scroll.
            if (FFilling)
                return;
            SyncFromDayList(l);
            SpeakRow(l);
        });
    connect(FListAll, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (!FFilling)
            SpeakRow(FListAll);
    });
    // Runs for changes by the user or by Wheel. Code that sets the bar to match the lists holds
    // FScrolling, so the lists are not moved a second time.
    connect(FScroll, &QScrollBar::valueChanged, this, [this](int V) {
        if (FScrolling)
            return;
        FScrolling = true;
        ScrollDaysTo(V);
        FScrolling = false;
    });
    connect(FBtnPrev, &QPushButton::clicked, this, [this] { Step(-7); });
    connect(FBtnNext, &QPushButton::clicked, this, [this] { Step(7); });
    connect(FBtnToday, &QPushButton::clicked, this, [this] {
        FState.ThisWeek();
        LoadWeek();
    });
    connect(FBtnView, &QPushButton::clicked, this, [this] { ViewClick(); });
    connect(FBtnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(FChkColors, &QCheckBox::clicked, this, [this] { ColorsClick(); });
    auto key = [this](const QKeySequence &Seq, std::function<void()> Fn) {
        auto *s = new QShortcut(Seq, this);
        connect(s, &QShortcut::activated, this, std::move(Fn));
    };
    key(QKeySequence(Qt::Key_F5), [this] { LoadWeek(); });
    key(QKeySequence(Qt::CTRL | Qt::Key_PageUp), [this] { Step(-7); });
    key(QKeySequence(Qt::CTRL | Qt::Key_PageDown), [this] { Step(7); });

    FCalendar = FCtx.ReadBool(QStringLiteral("SchedWeekView"), false);
    FChkColors->setChecked(FCtx.ReadBool(QStringLiteral("SchedWeekColors"), true));
    FListAll->SetColoured(FChkColors->isChecked());
    for (TSchedListView *l : FDayList)
        l->SetColoured(FChkColors->isChecked());
    ApplyViewMode();
    // Set before the first LoadWeek, since a finished listing reaches the views only through this
    // callback.
    FState.OnChanged = [this] { Sync(); };
    LoadWeek();
}

// Saves the view and the colour choice however the window was closed. The check box can still be
// read here, because child widgets are deleted later, in the base class destructor.
TSchedWeekForm::~TSchedWeekForm() {
    FCtx.WriteBool(QStringLiteral("SchedWeekView"), FCalendar);
    FCtx.WriteBool(QStringLiteral("SchedWeekColors"), FChkColors->isChecked());
}

QPushButton *TSchedWeekForm::MakeButton(const char *Name, const QString &Cap, const QString &Hnt, int Left) {
    auto *b = new QPushButton(Cap, FTop);
    b->setObjectName(QLatin1String(Name));
    b->setGeometry(Left, 6, 110, 30);
    b->setAutoDefault(false);
    SetHint(b, Hnt);
    FitButtonWidth(b, 110, 300);
    return b;
}

QPushButton *TSchedWeekForm::Button(const char *Name) const { return findChild<QPushButton *>(QLatin1String(Name)); }

// Days must be a multiple of 7, or the state's Monday would land on another weekday.
void TSchedWeekForm::Step(int Days) {
    FState.SetMonday(FState.Monday().addDays(Days));
    LoadWeek();
}

void TSchedWeekForm::LoadWeek() {
    FState.LoadWeek();
    // A step while the listing is on its way shows the new week's days at once.
    if (FState.Busy())
        Sync();
}

void TSchedWeekForm::Sync() {
    // Not loaded covers both a listing on its way and a failed one: the headings name the chosen
    // week, the lists stay empty, and EnterList says which of the two it is.
    if (FState.Loaded())
        FillWeekView();
    else
        ClearViews();
}

void TSchedWeekForm::ClearViews() {
    // Nothing of another week stays under this week's name.
    FFilling = true;
    FListAll->clear();
    for (int i = 0; i < 7; ++i) {
        FDayList[i]->clear();
        FDayHead[i]->setText(FState.DayHeading(i));
        // This is more than a tooltip: EnterList speaks it as the list's name, so it has to change
        // with the week.
        SetHint(FDayList[i], FState.DayHint(i));
    }
    FLblRange->setText(FState.RangeText());
    // The label is placed by hand, outside any layout, so it must be sized to its new text here.
    FLblRange->adjustSize();
    setWindowTitle(FState.Caption());
    SyncScrollBar();
    FFilling = false;
}

// The item is made without a parent; the caller has to add it to a list, which then owns it. The
// invalid default colours let a row without its own colours fall back to the palette in drawRow.
QTreeWidgetItem *TSchedWeekForm::RowItem(int K, const QStringList &Texts) const {
    auto *it = new QTreeWidgetItem(Texts);
    it->setData(0, RoleOcc, K);
    const TSchedRowColors c = SchedRowColors(FState.EventOf(K), QColor(), QColor());
    TSchedListView::SetRowColors(it, c.Back, c.Font);
    return it;
}

void TSchedWeekForm::FillWeekView() {
    ClearViews();
    // Needed again: ClearViews resets the flag when it ends.
    FFilling = true;
    FListAll->setUpdatesEnabled(false);
    QList<QTreeWidgetItem *> all;
    std::array<QList<QTreeWidgetItem *>, 7> days;
    for (int k = 0; k < FState.Count(); ++k) {
        const TSchedEvent *ev = FState.EventOf(k);
        // An item can belong to one tree only, so each occurrence gets a separate item per view.
        // With DayOf 2, occurrence 5 becomes a row in FListAll and another in FDayList[2], both
        // carrying index 5. A day outside 0 to 6 appears in FListAll alone.
        all << RowItem(k, {FState.ListDay(k), FState.TimeOf(k), ev ? ev->TaskName() : QString(), GroupDisplayName(ev),
                           FState.OccurrenceNote(k), ActionText(ev)});
        const int d = FState.DayOf(k);
        if (d >= 0 && d <= 6)
            days[size_t(d)] << RowItem(k, {FState.TimeOf(k), FState.DayRowTask(k)});
    }
    FListAll->addTopLevelItems(all);
    FListAll->setUpdatesEnabled(true);
    for (int i = 0; i < 7; ++i)
        FDayList[i]->addTopLevelItems(days[size_t(i)]);
    FitListAll();
    SyncScrollBar();
    FFilling = false;
}

void TSchedWeekForm::FitListAll() {
    // While set, resizeEvent and DayListResized ignore size changes set off by the column sizing.
    FInResize = true;
    AutoSizeColumns(FListAll, {110, 80, 120, 90, 90, 120}, 5);
    FInResize = false;
}

// Only shows and hides: FillWeekView fills both views each time, so a switch needs no new listing.
// The caption's width is fitted again because the text differs between the views.
void TSchedWeekForm::ApplyViewMode() {
    FGrid->setVisible(FCalendar);
    FScroll->setVisible(FCalendar);
    FListAll->setVisible(!FCalendar);
    FBtnView->setText(TrBool(FCalendar, QStringLiteral("Sched-Week-View-Cap")));
    SetHint(FBtnView, TrBool(FCalendar, QStringLiteral("Sched-Week-View-Hnt")));
    FitButtonWidth(FBtnView, 110, 300);
    FocusCurrentView();
}

void TSchedWeekForm::FocusCurrentView() {
    // The constructor gets here through ApplyViewMode before the window is shown; showEvent then
    // sets the first focus.
    if (!isVisible())
        return;
    QWidget *w = FCalendar ? static_cast<QWidget *>(FDayList[0]) : static_cast<QWidget *>(FListAll);
    if (w->isVisible() && w->isEnabled())
        w->setFocus();
}

void TSchedWeekForm::showEvent(QShowEvent *Event) {
    QDialog::showEvent(Event);
    FocusCurrentView();
    // Until the window is visible SyncScrollBar counts a page as one row, so the range is worked
    // out again here.
    SyncScrollBar();
}

void TSchedWeekForm::ViewClick() {
    FCalendar = !FCalendar;
    ApplyViewMode();
    // Announced after the focus has moved: entering the list may speak through SayNew, which would
    // cut off a message given earlier.
    FCtx.Announce(TrBool(FCalendar, QStringLiteral("Sched-Week-View-Msg")));
}

void TSchedWeekForm::ColorsClick() {
    const bool on = FChkColors->isChecked();
    FListAll->SetColoured(on);
    for (TSchedListView *l : FDayList)
        l->SetColoured(on);
    // The refill builds new items, so the selection in every list is lost.
    if (FState.Loaded())
        FillWeekView();
    FCtx.Announce(TrBool(on, QStringLiteral("Sched-Week-Colors-Msg")));
}

void TSchedWeekForm::SpeakRow(TSchedListView *List, bool Append) {
    const QList<QTreeWidgetItem *> sel = List->selectedItems();
    if (sel.isEmpty())
        return;
    // The index stored by RowItem leads back to the occurrence, so the same code serves a row of
    // either view.
    const QString s = FState.SpeakOccurrence(sel.first()->data(0, RoleOcc).toInt());
    if (s.isEmpty())
        return;
    if (Append)
        FCtx.Announce(s);
    else
        FCtx.SayNew(s);
}

void TSchedWeekForm::EnterList(TSchedListView *List) {
    // Until the presenter's first key, entering a list (on showing, then
    // again when the window becomes active) follows the week's loaded
    // message (starts and conflicts) instead of cutting it off.
    const bool append = FJustOpened;
    // Without a selection the list's hint is spoken, and an empty list adds why it is empty. Busy
    // is tested before Loaded, so that a week still being read is not reported as failed.
    QString text;
    if (!List->selectedItems().isEmpty()) {
        SpeakRow(List, append);
        return;
    }
    // An empty list says "no starts" only when the week was read.
    if (List->topLevelItemCount() > 0)
        text = List->toolTip();
    else if (FState.Busy())
        // Just opened: the waiting was said as the reading began.
        text = append ? List->toolTip() : List->toolTip() + QStringLiteral(": ") + FState.Waiting();
    else if (!FState.Loaded())
        text = List->toolTip() + QStringLiteral(": ") + FState.FailText();
    else
        text = TransLang(QStringLiteral("Sched-Week-Empty-Msg"), {List->toolTip()});
    if (append)
        FCtx.Announce(text);
    else
        FCtx.SayNew(text);
}

bool TSchedWeekForm::eventFilter(QObject *Watched, QEvent *Event) {
    // Any key on a watched widget ends the opening phase; from then on EnterList interrupts
    // running speech instead of queueing behind it.
    if (Event->type() == QEvent::KeyPress)
        FJustOpened = false;
    // While the week is read its lists are empty: an arrow says the waiting.
    if (auto *l = qobject_cast<TSchedListView *>(Watched); l && l->StepsNowhere(Event) && FState.Busy())
        FCtx.SayNew(FState.Waiting());
    if (Event->type() == QEvent::FocusIn) {
        if (auto *l = qobject_cast<TSchedListView *>(Watched))
            EnterList(l);
        else if (auto *w = qobject_cast<QWidget *>(Watched))
            FormFieldEnter(w);
    }
    // Nothing is consumed here: the keys and focus changes spoken above still reach their widget.
    return QDialog::eventFilter(Watched, Event);
}

void TSchedWeekForm::resizeEvent(QResizeEvent *Event) {
    QDialog::resizeEvent(Event);
    if (!FListAll || FInResize)
        return;
    FitListAll();
    SyncScrollBar();
}

// Fits the shared bar to the longest day. Monday's list stands for the height of all seven. With a
// viewport of 540 and rows of 18 a page is 30 rows; if the longest day has 42, the range is 0 to
// 12 and the page step 29, which keeps one row in view.
void TSchedWeekForm::SyncScrollBar() {
    int rows = 0;
    for (TSchedListView *l : FDayList)
        rows = qMax(rows, l->topLevelItemCount());
    TSchedListView *mon = FDayList[0];
    int page = 1;
    if (mon->isVisible() && mon->viewport()->height() > 0)
        page = qMax(1, mon->viewport()->height() / mon->RowHeight());
    const int max = qMax(0, rows - page);
    // The old value is put back rather than false, so a caller that already holds the flag keeps
    // it. While it is set, a value clamped by the new range does not scroll the days.
    const bool was = FScrolling;
    FScrolling = true;
    FScroll->setRange(0, max);
    FScroll->setPageStep(page < 2 ? 1 : page - 1);
    FScroll->setEnabled(max > 0);
    if (FScroll->value() > max)
        FScroll->setValue(max);
    FScrolling = was;
}

// Each list moves by the distance from its own top row. For row 12, a list at 4 gets + 8, while a
// short one may stop at its last position, 3; going back to 2 then moves that one by - 1, so the
// days line up again. Callers set FScrolling first.
void TSchedWeekForm::ScrollDaysTo(int TopRow) {
    for (TSchedListView *l : FDayList)
        if (l->topLevelItemCount() > 0)
            l->ScrollRows(TopRow - l->TopRow());
}

void TSchedWeekForm::Wheel(int Delta) {
    // Only the direction of Delta counts, each event moving three rows. With a range of 0 to 12, a
    // downward turn at 11 gives 14 and is bounded to 12. The bar's valueChanged then moves the
    // days.
    FScroll->setValue(qBound(FScroll->minimum(), FScroll->value() + (Delta > 0 ? -3 : 3), FScroll->maximum()));
}

// Brings the bar and the other days to the top row of the list whose selection changed. FScrolling
// blocks the bar's handler, so ScrollDaysTo is called directly; it also lines up the days when the
// row lies outside the bar's range.
void TSchedWeekForm::SyncFromDayList(TSchedListView *List) {
    if (FScrolling)
        return;
    FScrolling = true;
    const int top = List->TopRow();
    if (top >= FScroll->minimum() && top <= FScroll->maximum())
        FScroll->setValue(top);
    ScrollDaysTo(top);
    FScrolling = false;
}

void TSchedWeekForm::DayListResized(TSchedListView *List) {
    if (FInResize || List->columnCount() < 2)
        return;
    // The second column takes what the time column leaves, but at least 60: a viewport of 150 with
    // a time column of 74 gives 72, one of 130 would give 52 and gets 60.
    const int w = qMax(60, List->viewport()->width() - List->header()->sectionSize(0) - 4);
    if (w == List->header()->sectionSize(1))
        return;
    // Keeps a resize that the new column width sets off from entering here again.
    FInResize = true;
    List->header()->resizeSection(1, w);
    SyncScrollBar();
    FInResize = false;
}

void ShowSchedWeek(const TSchedContext &Ctx, bool Local) {
    // The form lives on this stack frame and the callback holds a reference to it, so it must run
    // before ShowModal returns. Leaving the function destroys the form, which saves its settings.
    TSchedWeekForm form(Ctx, Local);
    Ctx.Dlg().ShowModal(QStringLiteral("SchedWeek"), [&form] {
        form.exec();
        return true;
    });
}
