/*
 * Shows the entries held by FState as a checkable list beside a column of buttons, and turns the
 * ticked rows into one write job at a time. List rows and FState.Items share the same index, and
 * SyncTicks copies the check marks back into the state before a plan or message is built from
 * them. RunAction marks the state busy and hands the job to FWriter; WriteDone clears the mark,
 * applies the result and rebuilds the list. Closing is decided in MayClose and reported to the
 * writer by Finish.
 */
#include "orphanform.h"

#include "core/dialogs.h"
#include "widgets/focusannounce.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "widgets/dialoglook.h"
#include "widgets/programend.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTreeWidget>

namespace {
constexpr int ButtonWidth = 190;
// The button width plus 8 pixels on either side: 190 + 16 = 206. The constructor uses the same sum
// when a caption needs wider buttons.
constexpr int PanelWidth = 206;
constexpr int FitRows = 1000; // column widths are measured on the first rows only
} // namespace

TOrphanForm::TOrphanForm(const TOrphanReviewSetup &Setup, std::unique_ptr<IOrphanWriter> Writer, QWidget *Parent)
    : QDialog(Parent), FWriter(std::move(Writer)) {
    FState.Setup = Setup;
    setObjectName(QStringLiteral("OrphanForm"));
    setWindowTitle(FState.Caption());
    resize(900, 520);

    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    FList = new QTreeWidget(this);
    FList->setObjectName(QStringLiteral("OrphanList"));
    FList->setColumnCount(3);
    FList->setHeaderLabels({Tr(QStringLiteral("Orph-Col-File")), Tr(QStringLiteral("Orph-Col-Dir")),
                            Tr(QStringLiteral("Orph-Col-State"))});
    FList->setRootIsDecorated(false);
    FList->setUniformRowHeights(true);
    FList->setSelectionMode(QAbstractItemView::SingleSelection);
    FList->setSelectionBehavior(QAbstractItemView::SelectRows);
    FList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FList->header()->setStretchLastSection(false);
    FList->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    FList->setColumnWidth(1, 320);
    FList->setColumnWidth(2, 160);
    const QString listHint = Tr(QStringLiteral("Orph-List-Hnt"));
    FList->setToolTip(listHint);
    FList->setAccessibleDescription(listHint);
    FList->installEventFilter(this);
    outer->addWidget(FList, 1);

    FRight = new QFrame(this);
    FRight->setObjectName(QStringLiteral("OrphanButtons"));
    FRight->setFrameShape(QFrame::NoFrame);
    FRight->setFixedWidth(PanelWidth);
    outer->addWidget(FRight);

    // Ptr is the member that receives the button, so the loop below can create it and the later
    // one can resize it. Top is fixed by hand: 40 pixels apart within a group, 56 between groups
    // (48 to 104, 144 to 200).
    struct TBtn {
        QPushButton **Ptr;
        const char *Name, *Cap, *Hnt;
        int Top;
    };
    const TBtn btns[] = {
        {&FBtnAll, "BtnAll", "Orph-All-Cap", "Orph-All-Hnt", 8},
        {&FBtnNone, "BtnNone", "Orph-None-Cap", "Orph-None-Hnt", 48},
        {&FBtnKeep, "BtnKeep", "Orph-Keep-Cap", "Orph-Keep-Hnt", 104},
        {&FBtnDel, "BtnDel", "Orph-Del-Cap", "Orph-Del-Hnt", 144},
        {&FBtnClose, "BtnClose", "Orph-Close-Cap", "Orph-Close-Hnt", 200},
    };
    int widest = ButtonWidth;
    for (const TBtn &b : btns) {
        auto *btn = new QPushButton(Tr(QLatin1String(b.Cap)), FRight);
        btn->setObjectName(QLatin1String(b.Name));
        btn->setToolTip(Tr(QLatin1String(b.Hnt)));
        btn->setAccessibleDescription(Tr(QLatin1String(b.Hnt)));
        btn->setGeometry(8, b.Top, ButtonWidth, 32);
        LookFitButton(btn, ButtonWidth, 420);
        widest = qMax(widest, btn->width());
        btn->installEventFilter(this);
        *b.Ptr = btn;
    }
    // The buttons share the widest width to stay aligned. With a caption that needs 230, the
    // dialog grows by 40 and the panel becomes 246, also 40 more, so the list keeps its width.
    if (widest > ButtonWidth) {
        resize(width() + widest - ButtonWidth, height());
        FRight->setFixedWidth(widest + 16);
        for (const TBtn &b : btns)
            (*b.Ptr)->resize(widest, 32);
    }
    setTabOrder(FList, FBtnAll);
    setTabOrder(FBtnAll, FBtnNone);
    setTabOrder(FBtnNone, FBtnKeep);
    setTabOrder(FBtnKeep, FBtnDel);
    setTabOrder(FBtnDel, FBtnClose);

    // Selection changes made by Rebuild are not spoken, because FQuiet is set then; a cleared
    // selection has no row to speak about.
    connect(FList, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (!FQuiet && SelectedRow() >= 0)
            AnnounceSelected();
    });
    connect(FBtnAll, &QPushButton::clicked, this, [this] { SetAllChecked(true); });
    connect(FBtnNone, &QPushButton::clicked, this, [this] { SetAllChecked(false); });
    connect(FBtnKeep, &QPushButton::clicked, this, [this] { RunAction(false); });
    connect(FBtnDel, &QPushButton::clicked, this, [this] { RunAction(true); });
    connect(FBtnClose, &QPushButton::clicked, this, [this] { reject(); });

    // The state must be filled first: FillList builds its rows and the loaded message from it.
    FState.Fill();
    FillList();
}

// Covers a window that is destroyed without having been closed. After a normal close FFinished is
// already set and this does nothing; FWriter still exists here, since members are destroyed after
// this body.
TOrphanForm::~TOrphanForm() { Finish(); }

void TOrphanForm::FillList() {
    Rebuild(-1);
    UpdateActionButtons();
    StatusAdd(FState.LoadedMessage(), true);
}

// Recreates the rows from FState.Items and selects the one whose Entry equals SelectEntry. Without
// a match the first row is selected, and an empty list selects nothing. Check marks not yet copied
// by SyncTicks are lost here.
void TOrphanForm::Rebuild(int SelectEntry) {
    // Clearing the list and selecting a row both emit selection changes; unless silenced, they
    // would announce a row in the middle of the rebuild.
    FQuiet = true;
    FList->setUpdatesEnabled(false);
    FList->clear();
    QList<QTreeWidgetItem *> items;
    items.reserve(FState.Items.size());
    int select = FState.Items.isEmpty() ? -1 : 0;
    for (int r = 0; r < FState.Items.size(); ++r) {
        auto *it = new QTreeWidgetItem(FState.RowTexts(r));
        it->setData(0, Qt::UserRole, FState.Items[r].Entry + 1);
        it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
        it->setCheckState(0, FState.Items[r].Ticked ? Qt::Checked : Qt::Unchecked);
        items << it;
        if (FState.Items[r].Entry == SelectEntry)
            select = r;
    }
    FList->addTopLevelItems(items);
    if (select >= 0) {
        FList->setCurrentItem(items[select]);
        items[select]->setSelected(true);
    }
    FList->setUpdatesEnabled(true);
    FitColumns();
    FQuiet = false;
}

// Pairs rows and items by index, so it has to run while both still have the same order, that is
// before FState.Items changes. The smaller count bounds the loop.
void TOrphanForm::SyncTicks() {
    const int n = qMin(int(FState.Items.size()), FList->topLevelItemCount());
    for (int r = 0; r < n; ++r)
        FState.Items[r].Ticked = FList->topLevelItem(r)->checkState(0) == Qt::Checked;
}

// The index also addresses FState.Items; -1 means that nothing is selected.
int TOrphanForm::SelectedRow() const {
    const QList<QTreeWidgetItem *> sel = FList->selectedItems();
    return sel.isEmpty() ? -1 : FList->indexOfTopLevelItem(sel.first());
}

void TOrphanForm::FitColumns() {
    // The file column takes the slack; folder and state get what their texts
    // need (measured on the first rows), at least 200 and 150.
    const QFontMetrics fm(FList->font());
    int w1 = fm.horizontalAdvance(FList->headerItem()->text(1)) + 18;
    int w2 = fm.horizontalAdvance(FList->headerItem()->text(2)) + 18;
    for (int r = 0; r < qMin(FitRows, FList->topLevelItemCount()); ++r) {
        w1 = qMax(w1, fm.horizontalAdvance(FList->topLevelItem(r)->text(1)) + 18);
        w2 = qMax(w2, fm.horizontalAdvance(FList->topLevelItem(r)->text(2)) + 18);
    }
    const int room = qMax(0, FList->viewport()->width() - 200 - 4);
    // With a viewport of 690 the room is 486: the state column gets at most 162 and the folder
    // column at most 324, which leaves 204 for the file column. In a narrow window the minimums of
    // 150 and 200 win, even if they exceed the room.
    w2 = qMax(150, qMin(w2, room / 3));
    w1 = qMax(200, qMin(w1, room - w2));
    FList->setColumnWidth(1, w1);
    FList->setColumnWidth(2, w2);
}

void TOrphanForm::UpdateActionButtons() {
    // Qt hands the focus of a disabled button on to the next one: the list
    // (or Close) is where it belongs.
    QWidget *focus = focusWidget();
    // The focus widget was read before this point because disabling a button moves its focus at
    // once. Testing the old widget afterwards shows whether the focus was lost that way.
    FBtnDel->setEnabled(FState.DeleteEnabled());
    FBtnKeep->setEnabled(FState.KeepEnabled());
    FBtnAll->setEnabled(FState.AllEnabled());
    FBtnNone->setEnabled(FState.AllEnabled());
    if (focus && !focus->isEnabled()) {
        if (FList->isEnabled())
            FList->setFocus();
        else if (FBtnClose->isEnabled())
            FBtnClose->setFocus();
    }
}

void TOrphanForm::AnnounceSelected(bool Append) {
    const QString text = FState.SelectedMessage(SelectedRow());
    if (text.isEmpty())
        return;
    if (Append)
        StatusAdd(text, true);
    else
        StatusNew(text);
}

// Changes the check boxes first and then copies them into the state, so that CheckMessage is built
// from the new ticks.
void TOrphanForm::SetAllChecked(bool Value) {
    if (FState.Busy) {
        StatusNew(Tr(QStringLiteral("Orph-Busy-Msg")));
        return;
    }
    FList->setUpdatesEnabled(false);
    for (int r = 0; r < FList->topLevelItemCount(); ++r)
        FList->topLevelItem(r)->setCheckState(0, Value ? Qt::Checked : Qt::Unchecked);
    FList->setUpdatesEnabled(true);
    SyncTicks();
    StatusNew(FState.CheckMessage(Value));
}

// Runs through its refusals in order: a write in progress, a plan with nothing to do for the
// reason it names, and for Delete an unknown library or a question not answered with yes. Only
// after these is the state marked busy, so each early return leaves the window ready for another
// try.
void TOrphanForm::RunAction(bool Delete) {
    if (FState.Busy) {
        StatusNew(Tr(QStringLiteral("Orph-Busy-Msg")));
        return;
    }
    // Clicking a check box changes only the list row; the plan works on the state, so the ticks
    // have to be copied first.
    SyncTicks();
    const TOrphanState::TPlan plan = FState.PlanAction(Delete);
    if (!plan.Refusal.isEmpty()) {
        StatusNew(plan.Refusal);
        return;
    }
    if (Delete) {
        if (!FState.Setup.LibKnown) {
            StatusAdd(Tr(QStringLiteral("Orph-Del-NoLib-Msg")), true);
            return;
        }
        StatusAdd(FState.DeleteQuestionSpoken(), true);
        const TModalResult a =
            Dialogs().MessageDlg(Tr(QStringLiteral("Orph-Del-Qry-Tit")), FState.DeleteQuestion(int(plan.Selection.size())),
                                 mtWarning, mbYes | mbNo, mbNo);
        if (a != mrYes) {
            StatusNew(Tr(QStringLiteral("Orph-Abort-Msg")));
            return;
        }
    }
    // Busy and the pending values are set before Write, because WriteDone ignores an answer while
    // the state is not busy and words its message from these values.
    FState.Busy = true;
    FPendingDelete = Delete;
    FPendingSkipped = plan.Skipped;
    TOrphanWriteJob job;
    job.Delete = Delete;
    job.Entries = plan.Selection;
    FWriter->Write(job);
}

// Progress that arrives after the final answer is dropped, so it can't replace the outcome in the
// status.
void TOrphanForm::WriteProgress(int Done, int Total) {
    if (FState.Busy)
        StatusNew(TransLang(QStringLiteral("Orph-Progress-Msg"), {Done, Total}));
}

// Ends the run that RunAction started; an answer without a running action is ignored. Buttons are
// updated after the rebuild, so that they follow the state with the result applied.
void TOrphanForm::WriteDone(const TOrphanWriteResult &Result) {
    if (!FState.Busy)
        return;
    FState.Busy = false;
    // Rows can be ticked while the writer works. Those ticks are saved now, while rows and items
    // still match, since Rebuild creates the rows anew from the state.
    SyncTicks();
    const int row = SelectedRow();
    // The selection is remembered by Entry, not by row, because Apply can shift the rows: an entry
    // at row 4 is found again at row 2 if two rows above it have gone.
    const int keep = row >= 0 ? FState.Items[row].Entry : -1;
    FState.Apply(Result);
    Rebuild(keep);
    UpdateActionButtons();
    // Entries skipped in planning and entries the writer found vanished are reported as one
    // number: 2 and 1 give 3.
    StatusAdd(FState.DoneMessage(FPendingDelete, Result.Done, FPendingSkipped + Result.Vanished, Result.Failed), true);
    if (FState.Items.isEmpty())
        StatusAdd(Tr(QStringLiteral("Orph-Empty-Msg")), true);
}

// Asked by reject and closeEvent; false keeps the window open. FForce overrides a running write.
// While the program ends, a refusal also stops the writer and arranges a later close; otherwise
// the user is only told that the window is busy.
bool TOrphanForm::MayClose() {
    if (FForce || !FState.Busy)
        return true;
    if (ProgramEnding()) {
        // The writes stop after the block in hand; the run then ends and
        // closes this window.
        if (FWriter)
            FWriter->Stop();
        CloseWhenJobEnds(this, [this] { return FState.Busy; });
        return false;
    }
    StatusNew(Tr(QStringLiteral("Orph-Busy-Msg")));
    return false;
}

// Several closing paths lead here, some of them twice for one close. The flag makes sure that the
// writer hears Closed once, with the number of changes reached by then.
void TOrphanForm::Finish() {
    if (FFinished)
        return;
    FFinished = true;
    if (FWriter)
        FWriter->Closed(FState.Changed);
}

// FForce has to be set before close(), because closeEvent asks MayClose, which would refuse during
// a write.
void TOrphanForm::ForceClose() {
    FForce = true;
    Finish();
    close();
}

void TOrphanForm::reject() {
    if (!MayClose())
        return;
    Finish();
    QDialog::reject();
}

// QDialog::closeEvent calls reject() on a visible dialog, so MayClose and Finish run a second
// time; FFinished makes the repeated Finish harmless.
void TOrphanForm::closeEvent(QCloseEvent *Event) {
    if (!MayClose()) {
        Event->ignore();
        return;
    }
    Finish();
    QDialog::closeEvent(Event);
}

void TOrphanForm::keyPressEvent(QKeyEvent *Event) {
    if (Event->key() == Qt::Key_Escape) {
        Event->accept();
        reject();
        return;
    }
    // Enter in the list must not press a button that held the focus before.
    if ((Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) && focusWidget() == FList) {
        Event->accept();
        return;
    }
    QDialog::keyPressEvent(Event);
}

// FList is null until the constructor has created it, and FitColumns needs columns 1 and 2 to
// exist.
void TOrphanForm::resizeEvent(QResizeEvent *Event) {
    QDialog::resizeEvent(Event);
    if (FList && FList->columnCount() == 3)
        FitColumns();
}

// Only listens: focus changes of the list and the buttons are announced, and the event then goes
// on to the base class as usual.
bool TOrphanForm::eventFilter(QObject *Watched, QEvent *Event) {
    if (Event->type() == QEvent::FocusIn) {
        if (Watched == FList) {
            // The first time, the loaded message is still being said: append to it.
            const bool append = FFirstFocus;
            FFirstFocus = false;
            if (append) {
                StatusAdd(FList->toolTip(), true);
                AnnounceSelected(true);
            } else {
                // One focus line, so that a focus handed on by a button its
                // outcome disabled is said after that outcome, whole.
                const QString row = FState.SelectedMessage(SelectedRow());
                StatusFocus(row.isEmpty() ? FList->toolTip() : FList->toolTip() + QStringLiteral(", ") + row);
            }
        } else if (auto *w = qobject_cast<QWidget *>(Watched)) {
            // A button that gets the focus first uses up the first time as well, so the list later
            // speaks its single focus line.
            FFirstFocus = false;
            FormFieldEnter(w);
        }
    }
    return QDialog::eventFilter(Watched, Event);
}
