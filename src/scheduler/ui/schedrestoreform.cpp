#include "schedrestoreform.h"

#include "backend/scheduler/schedevent.h"
#include "core/texts/texts.h"
#include "scheduler/schedtexts.h"
#include "widgets/focusannounce.h"
#include "widgets/layouthelpers.h"
#include "widgets/programend.h"

#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>

namespace {
void SetHint(QWidget *W, const QString &Hint) {
    W->setToolTip(Hint);
    W->setAccessibleDescription(Hint);
}
} // namespace

std::unique_ptr<TSchedRestoreForm> TSchedRestoreForm::Open(const TSchedContext &Ctx, const QString &File, bool Local,
                                                           QString &Error, QWidget *Owner) {
    std::unique_ptr<TSchedRestoreForm> f(new TSchedRestoreForm(Ctx, Local, Owner));
    if (!f->FState.LoadFile(File, Error))
        return nullptr;
    f->Build(File);
    // The live list comes from a worker; until then the rows say that it is read.
    f->FState.LoadLive();
    f->Sync();
    return f;
}

TSchedRestoreForm::TSchedRestoreForm(const TSchedContext &Ctx, bool Local, QWidget *Owner)
    : QDialog(Owner), FCtx(Ctx), FState(Ctx, Local) {}

void TSchedRestoreForm::Build(const QString &File) {
    setObjectName(QStringLiteral("SchedRestoreForm"));
    setWindowTitle(Tr(QStringLiteral("Sched-Rest-Caption")) + QStringLiteral(" - ") + QFileInfo(File).fileName());
    resize(820, 500);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    FList = new QTreeWidget(this);
    FList->setObjectName(QStringLiteral("RestoreList"));
    FList->setRootIsDecorated(false);
    FList->setUniformRowHeights(true);
    FList->setSelectionMode(QAbstractItemView::SingleSelection);
    FList->setSelectionBehavior(QAbstractItemView::SelectRows);
    FList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FList->setAllColumnsShowFocus(true);
    SetHint(FList, Tr(QStringLiteral("Sched-Rest-List-Hnt")));
    FList->setHeaderLabels({Tr(QStringLiteral("Sched-Col-Task")), Tr(QStringLiteral("Sched-Col-Time")),
                            Tr(QStringLiteral("Sched-Col-Days")), Tr(QStringLiteral("Sched-Rest-Col-Status"))});
    const int widths[] = {220, 130, 150, 180};
    for (int c = 0; c < 4; ++c)
        FList->header()->resizeSection(c, widths[c]);
    row->addWidget(FList, 1);
    FRight = new QWidget(this);
    FRight->setFixedWidth(190);
    row->addWidget(FRight);

    auto make = [this](const char *Name, const QString &Cap, const QString &Hnt, int Top) {
        auto *b = new QPushButton(Cap, FRight);
        b->setObjectName(QLatin1String(Name));
        b->setGeometry(8, Top, 174, 32);
        b->setAutoDefault(false);
        SetHint(b, Hnt);
        FitButtonWidth(b, 174, 400);
        return b;
    };
    FBtnOne = make("BtnRestOne", Tr(QStringLiteral("Sched-Rest-One-Cap")), Tr(QStringLiteral("Sched-Rest-One-Hnt")), 8);
    FBtnAll = make("BtnRestAll", Tr(QStringLiteral("Sched-Rest-All-Cap")), Tr(QStringLiteral("Sched-Rest-All-Hnt")), 48);
    FBtnClose = make("BtnClose", Tr(QStringLiteral("Sched-Close-Cap")), Tr(QStringLiteral("Sched-Close-Hnt")), 104);
    int widest = 174;
    for (QPushButton *b : {FBtnOne, FBtnAll, FBtnClose})
        widest = qMax(widest, b->width());
    if (widest > 174) {
        resize(width() + widest - 174, height());
        FRight->setFixedWidth(widest + 16);
        for (QPushButton *b : {FBtnOne, FBtnAll, FBtnClose})
            b->resize(widest, b->height());
    }
    setTabOrder(FList, FBtnOne);
    setTabOrder(FBtnOne, FBtnAll);
    setTabOrder(FBtnAll, FBtnClose);
    for (QWidget *w : {static_cast<QWidget *>(FList), static_cast<QWidget *>(FBtnOne), static_cast<QWidget *>(FBtnAll),
                       static_cast<QWidget *>(FBtnClose)})
        w->installEventFilter(this);

    connect(FBtnOne, &QPushButton::clicked, this, [this] {
        FState.RestoreRow(SelectedRow());
        Sync();
    });
    // Restoring all runs on a worker: the window stays live, its steps come back here.
    FState.OnProgress = [this] { Sync(); };
    connect(FBtnAll, &QPushButton::clicked, this, [this] {
        FState.RestoreAll();
        Sync();
    });
    // Close is Escape: a running restore ends after its event in hand and
    // says its report; the window closes when nothing runs.
    connect(FBtnClose, &QPushButton::clicked, this, &TSchedRestoreForm::reject);
    connect(FList, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (!FFilling && SelectedRow() >= 0)
            SpeakRestoreSelection();
    });
}

int TSchedRestoreForm::SelectedRow() const {
    const QList<QTreeWidgetItem *> sel = FList->selectedItems();
    return sel.isEmpty() ? -1 : FList->indexOfTopLevelItem(sel.first());
}

void TSchedRestoreForm::Sync() {
    if (FState.Generation() != FShownGeneration)
        FillRestoreList();
}

void TSchedRestoreForm::FillRestoreList() {
    FFilling = true;
    const int keep = SelectedRow();
    FList->clear();
    QList<QTreeWidgetItem *> items;
    for (int i = 0; i < FState.Count(); ++i) {
        const TSchedEvent *ev = FState.BackupAt(i);
        items << new QTreeWidgetItem({ev->TaskName(), TimeText(ev), DaysText(ev->Get(QStringLiteral("Days"))),
                                      FState.StateTextOf(i)});
    }
    FList->addTopLevelItems(items);
    const int sel = keep >= 0 && keep < FList->topLevelItemCount() ? keep : (FList->topLevelItemCount() > 0 ? 0 : -1);
    if (sel >= 0) {
        FList->setCurrentItem(FList->topLevelItem(sel));
        FList->topLevelItem(sel)->setSelected(true);
    }
    FShownGeneration = FState.Generation();
    FFilling = false;
    // The window goes with the program's end: its list is not said again.
    if (ProgramEnding())
        return;
    FCtx.Announce(FState.LoadedMessage());
    // A row said while its state was still being read is said again with it.
    if (FSaidUnread && FState.LiveAnswered() && FList->hasFocus()) {
        FSaidUnread = false;
        if (const QString s = FState.SelectionSpeech(SelectedRow()); !s.isEmpty())
            FCtx.Announce(s);
    }
}

void TSchedRestoreForm::reject() {
    // Escape while restoring all cancels the restore; the window stays open
    // for its report. When the program ends, it closes once the restore has
    // ended after its event in hand.
    if (FState.Running()) {
        FState.Cancel();
        if (ProgramEnding())
            CloseWhenJobEnds(this, [this] { return FState.Running(); });
        return;
    }
    // A single restore's write is on its way: its answer (or that none
    // came) is told here, so the window waits for it.
    if (FState.Writing()) {
        // The program's end waits for it within its bound, as for Restore all.
        if (ProgramEnding()) {
            CloseWhenJobEnds(this, [this] { return FState.Writing(); });
            return;
        }
        FCtx.SayNew(Tr(QStringLiteral("Sched-Rest-WaitEsc-Msg")));
        return;
    }
    QDialog::reject();
}

void TSchedRestoreForm::SpeakRestoreSelection() {
    const QString s = FState.SelectionSpeech(SelectedRow());
    if (s.isEmpty())
        return;
    FSaidUnread = FSaidUnread || !FState.LiveAnswered();
    FCtx.SayNew(s);
}

bool TSchedRestoreForm::eventFilter(QObject *Watched, QEvent *Event) {
    if (Event->type() == QEvent::FocusIn) {
        if (Watched == FList)
            SpeakRestoreSelection();
        else if (auto *w = qobject_cast<QWidget *>(Watched))
            FormFieldEnter(w);
    }
    return QDialog::eventFilter(Watched, Event);
}
