#include "schedform.h"
#include "widgets/programend.h"

#include "schededitform.h"
#include "schedendcopies.h"
#include "schedlistview.h"
#include "schedrestoreform.h"
#include "schedweekform.h"

#include "core/log.h"
#include "core/texts/texts.h"
#include "widgets/focusannounce.h"
#include "widgets/layouthelpers.h"
#include "widgets/windowpolicy.h"

#include <QCheckBox>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QShortcut>

namespace {
void SetHint(QWidget *W, const QString &Hint) {
    W->setToolTip(Hint);
    W->setAccessibleDescription(Hint);
}
} // namespace

namespace {
// The window's context: edits no window holds go to the program's keeper
// unless the opener gave its own.
TSchedContext WithCopies(TSchedContext Ctx) {
    if (!Ctx.Copies)
        Ctx.Copies = &TSchedEndCopies::Program();
    return Ctx;
}
} // namespace

TSchedForm::TSchedForm(const TSchedContext &Ctx, QWidget *Owner)
    : QDialog(Owner), FCtx(WithCopies(Ctx)), FState(FCtx) {
    setObjectName(QStringLiteral("SchedForm"));
    setWindowTitle(Tr(QStringLiteral("Sched-Caption")));
    resize(900, 570);
    FState.EditEvent = [this](TSchedEvent &Ev, const QStringList &Groups, bool IsNew, TSchedEditDoc &Doc) {
        return EditSchedEvent(FCtx, Ev, Groups, IsNew, Doc);
    };

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    FList = new TSchedListView(this);
    FList->setObjectName(QStringLiteral("SchedList"));
    SetHint(FList, Tr(QStringLiteral("Sched-List-Hnt")));
    FList->setHeaderLabels({Tr(QStringLiteral("Sched-Col-Task")), Tr(QStringLiteral("Sched-Col-Time")),
                            Tr(QStringLiteral("Sched-Col-Days")), Tr(QStringLiteral("Sched-Col-Group")),
                            Tr(QStringLiteral("Sched-Col-State")), Tr(QStringLiteral("Sched-Col-Action"))});
    const int widths[] = {220, 130, 150, 120, 70, 260};
    for (int c = 0; c < 6; ++c)
        FList->header()->resizeSection(c, widths[c]);
    row->addWidget(FList, 1);
    FRight = new QWidget(this);
    FRight->setFixedWidth(190);
    row->addWidget(FRight);

    FBtnRefresh = MakeButton("BtnRefresh", Tr(QStringLiteral("Sched-Refresh-Cap")), Tr(QStringLiteral("Sched-Refresh-Hnt")), 8);
    FBtnState = MakeButton("BtnState", Tr(QStringLiteral("Sched-State-Cap-U")), Tr(QStringLiteral("Sched-State-Hnt-U")), 56);
    FBtnToggle = MakeButton("BtnToggle", Tr(QStringLiteral("Sched-Toggle-Cap")), Tr(QStringLiteral("Sched-Toggle-Hnt")), 104);
    FBtnRun = MakeButton("BtnRun", Tr(QStringLiteral("Sched-Run-Cap")), Tr(QStringLiteral("Sched-Run-Hnt")), 144);
    FBtnRunSkip = MakeButton("BtnRunSkip", Tr(QStringLiteral("Sched-RunSkip-Cap")), Tr(QStringLiteral("Sched-RunSkip-Hnt")), 184);
    FBtnNew = MakeButton("BtnNew", Tr(QStringLiteral("Sched-New-Cap")), Tr(QStringLiteral("Sched-New-Hnt")), 232);
    FBtnEdit = MakeButton("BtnEdit", Tr(QStringLiteral("Sched-Edit-Cap")), Tr(QStringLiteral("Sched-Edit-Hnt")), 272);
    FBtnDel = MakeButton("BtnDel", Tr(QStringLiteral("Sched-Del-Cap")), Tr(QStringLiteral("Sched-Del-Hnt")), 312);
    FBtnRestore = MakeButton("BtnRestore", Tr(QStringLiteral("Sched-Rest-Cap")), Tr(QStringLiteral("Sched-Rest-Hnt")), 360);
    FBtnWeek = MakeButton("BtnWeek", Tr(QStringLiteral("Sched-Week-Cap")), Tr(QStringLiteral("Sched-Week-Hnt")), 400);
    FBtnClose = MakeButton("BtnClose", Tr(QStringLiteral("Sched-Close-Cap")), Tr(QStringLiteral("Sched-Close-Hnt")), 464);
    const QList<QPushButton *> buttons{FBtnRefresh, FBtnState, FBtnToggle, FBtnRun,  FBtnRunSkip, FBtnNew,
                                       FBtnEdit,    FBtnDel,   FBtnRestore, FBtnWeek, FBtnClose};
    int widest = 174;
    for (QPushButton *b : buttons) {
        FitButtonWidth(b, 174, 400);
        widest = qMax(widest, b->width());
    }
    if (widest >= 175) {
        resize(width() + widest - 174, height());
        FRight->setFixedWidth(widest + 16);
    }
    for (QPushButton *b : buttons)
        b->resize(widest, b->height());

    FChkColors = new QCheckBox(Tr(QStringLiteral("Sched-Week-Colors-Cap")), FRight);
    FChkColors->setObjectName(QStringLiteral("ChkColors"));
    SetHint(FChkColors, Tr(QStringLiteral("Sched-Week-Colors-Hnt")));
    FChkColors->setGeometry(8, FBtnClose->y() + 48, FBtnClose->width(), 22);
    FChkColors->setChecked(FCtx.ReadBool(QStringLiteral("SchedWeekColors"), true));
    FList->SetColoured(FChkColors->isChecked());

    QList<QWidget *> order{FList};
    for (QPushButton *b : buttons)
        if (b != FBtnClose)
            order << b;
    order << FChkColors << FBtnClose;
    for (int i = 0; i + 1 < order.size(); ++i)
        setTabOrder(order[i], order[i + 1]);
    for (QWidget *w : order)
        w->installEventFilter(this);

    // Requests run on a worker: the window follows each start and each answer.
    FState.OnChanged = [this] { Sync(); };
    FState.CurrentId = [this] {
        const int r = SelectedRow();
        return r >= 0 && r < FState.Rows().size() ? FState.Rows().at(r).Id : QString();
    };
    connect(FBtnRefresh, &QPushButton::clicked, this, [this] { ReloadSchedEvents(); });
    connect(FBtnState, &QPushButton::clicked, this, [this] { FState.ToggleScheduler(); });
    auto action = [this](QPushButton *B, std::function<void(int)> Fn) {
        connect(B, &QPushButton::clicked, this, [this, Fn] { Fn(SelectedRow()); });
    };
    action(FBtnToggle, [this](int R) { FState.ToggleEvent(R); });
    action(FBtnRun, [this](int R) { FState.RunEvent(R, false); });
    action(FBtnRunSkip, [this](int R) { FState.RunEvent(R, true); });
    action(FBtnNew, [this](int R) { FState.NewEvent(R); });
    action(FBtnEdit, [this](int R) { FState.EditEventAt(R); });
    action(FBtnDel, [this](int R) { FState.DeleteEvent(R); });
    connect(FBtnRestore, &QPushButton::clicked, this, [this] { BtnRestoreClick(); });
    connect(FBtnWeek, &QPushButton::clicked, this, [this] { BtnWeekClick(); });
    connect(FBtnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(FChkColors, &QCheckBox::clicked, this, [this] { ColorsClick(); });
    connect(FList, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (!FFilling && SelectedRow() >= 0)
            SpeakSchedSelection();
    });
    // A key at the list's edge says the row as choosing it does.
    SetRowSpeech(FList, [this](const QModelIndex &Row) { return FState.SelectionSpeech(Row.row()); });
    // F5 without a modifier reloads (Shift+F5 does not).
    auto *f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    connect(f5, &QShortcut::activated, this, [this] { ReloadSchedEvents(); });

    ReloadSchedEvents();
}

QPushButton *TSchedForm::MakeButton(const char *Name, const QString &Cap, const QString &Hnt, int Top) {
    auto *b = new QPushButton(Cap, FRight);
    b->setObjectName(QLatin1String(Name));
    b->setGeometry(8, Top, 174, 32);
    b->setAutoDefault(false);
    SetHint(b, Hnt);
    return b;
}

QPushButton *TSchedForm::Button(const char *Name) const { return findChild<QPushButton *>(QLatin1String(Name)); }

int TSchedForm::SelectedRow() const {
    const QList<QTreeWidgetItem *> sel = FList->selectedItems();
    return sel.isEmpty() ? -1 : FList->indexOfTopLevelItem(sel.first());
}

void TSchedForm::ReloadSchedEvents(const QString &KeepId) {
    QString keep = KeepId;
    if (keep.isEmpty()) {
        const int r = SelectedRow();
        if (r >= 0 && r < FState.Rows().size())
            keep = FState.Rows().at(r).Id;
    }
    FState.Reload(keep);
}

void TSchedForm::Fill() {
    FFilling = true;
    FList->setUpdatesEnabled(false);
    FList->clear();
    QList<QTreeWidgetItem *> items;
    items.reserve(FState.Rows().size());
    for (const TSchedRow &r : FState.Rows()) {
        auto *it = new QTreeWidgetItem({r.Task, r.Time, r.Days, r.Group, r.State, r.Action});
        TSchedListView::SetRowColors(it, r.Back, r.Font);
        items << it;
    }
    FList->addTopLevelItems(items);
    FList->setUpdatesEnabled(true);
    const int sel = FState.SelectRow();
    if (sel >= 0 && sel < FList->topLevelItemCount()) {
        QTreeWidgetItem *it = FList->topLevelItem(sel);
        FList->setCurrentItem(it);
        it->setSelected(true);
        FList->scrollToItem(it);
    }
    FitColumns();
    UpdateStateDisplay();
    FShownGeneration = FState.Generation();
    FFilling = false;
    // The first listing came while the list had the focus already: its row
    // follows the loaded message, as entering the list would say it.
    if (FShownGeneration > 0 && !FListedOnce) {
        FListedOnce = true;
        if (FList->hasFocus())
            SpeakSchedSelection(FJustOpened);
    }
}

void TSchedForm::Sync() {
    if (FState.Generation() != FShownGeneration)
        Fill();
    else
        UpdateStateDisplay();
    // The answer the window waited for has come (and was said): it closes.
    if (FState.CloseDue() && isVisible())
        QDialog::reject();
}

void TSchedForm::reject() {
    // The program's end waits for a write on its way within its bound and
    // closes the window after its answer; nothing is said that asks for a
    // key (nobody may be at the keyboard).
    if (ProgramEnding() && FState.Writing()) {
        CloseWhenJobEnds(this, [this] { return FState.Writing(); });
        return;
    }
    if (FState.AskClose())
        QDialog::reject();
}

void TSchedForm::FreeAfterAnswer() {
    FState.Detach();
    FState.OnChanged = [this] {
        if (!FState.Busy())
            deleteLater();
    };
}

void TSchedForm::UpdateStateDisplay() {
    FBtnState->setText(FState.StateCaption());
    SetHint(FBtnState, FState.StateHint());
    setWindowTitle(FState.WindowCaption());
}

void TSchedForm::FitColumns() { AutoSizeColumns(FList, {160, 110, 110, 100, 70, 160}, 5); }

void TSchedForm::resizeEvent(QResizeEvent *Event) {
    QDialog::resizeEvent(Event);
    if (FList)
        FitColumns();
}

void TSchedForm::SpeakSchedSelection(bool Append) {
    const QString s = FState.SelectionSpeech(SelectedRow());
    if (s.isEmpty())
        return;
    if (Append)
        FCtx.Announce(s);
    else
        FCtx.SayNew(s);
}

bool TSchedForm::eventFilter(QObject *Watched, QEvent *Event) {
    // Until the presenter's first key, entering the list (on showing, then
    // again when the window becomes active) follows the loaded message
    // instead of cutting it off.
    if (Event->type() == QEvent::KeyPress)
        FJustOpened = false;
    // While the events are read the list is empty: an arrow says the waiting.
    if (Watched == FList && FList->StepsNowhere(Event) && FState.Busy())
        FCtx.SayNew(FState.Waiting());
    // Return on a row edits its event, as the Edit button does.
    if (Watched == FList && Event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<const QKeyEvent *>(Event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            FBtnEdit->click();
            return true;
        }
    }
    // At the program's end the focus comes back here only on the way out:
    // a row said now would be a line of a list that is going.
    if (Event->type() == QEvent::FocusIn && !ProgramEnding()) {
        if (Watched == FList)
            SpeakSchedSelection(FJustOpened);
        else if (auto *w = qobject_cast<QWidget *>(Watched))
            FormFieldEnter(w);
    }
    return QDialog::eventFilter(Watched, Event);
}

void TSchedForm::BtnRestoreClick() {
    // The restore judges the list as it is: a change on its way comes first
    // (a listing on its way is no change; the restore reads the list itself).
    if (FState.Writing()) {
        FCtx.SayNew(FState.Waiting());
        return;
    }
    const QString folder = FCtx.RestoreFolder();
    FCtx.Announce(TransLang(QStringLiteral("Sched-Rest-Dlg-Spk"), {folder}));
    QString file = folder;
    const QString filter = Tr(QStringLiteral("Sched-Rest-Dlg-Filter")) + QStringLiteral(" (SchedBackup_*.xml);;*.* (*)");
    if (!FCtx.Dlg().OpenFileDlgFilter(Tr(QStringLiteral("Sched-Rest-Dlg-Title")), filter, file)) {
        FCtx.Announce(Tr(QStringLiteral("Sched-Rest-Dlg-Abrt-Msg")));
        return;
    }
    FCtx.Announce(TransLang(QStringLiteral("Sched-Rest-Dlg-Sel-Msg"), {QFileInfo(file).fileName()}));
    QString error;
    std::unique_ptr<TSchedRestoreForm> dlg = TSchedRestoreForm::Open(FCtx, file, FCtx.LocalNow(), error, this);
    if (!dlg) {
        WriteLog(false, QStringLiteral("SchedFrm"), QStringLiteral("BtnRestoreClick"), error, file);
        FCtx.Report(Tr(QStringLiteral("Sched-Rest-File-Err-Msg")));
        return;
    }
    FCtx.Dlg().ShowModal(QStringLiteral("SchedRestore"), [&dlg] { return dlg->exec() == QDialog::Accepted; });
    // The program ends: its windows go without a word or a new reading.
    if (ProgramEnding())
        return;
    FieldFocusReset();
    // Every restore sent, answered or not, may have changed the list.
    if (dlg->Attempted())
        ReloadSchedEvents();
}

void TSchedForm::BtnWeekClick() {
    // The week reads the list itself: only a change on its way comes first.
    if (FState.Writing()) {
        FCtx.SayNew(FState.Waiting());
        return;
    }
    ShowSchedWeek(FCtx, FCtx.LocalNow());
    FieldFocusReset();
}

void TSchedForm::ColorsClick() {
    const bool on = FChkColors->isChecked();
    FCtx.WriteBool(QStringLiteral("SchedWeekColors"), on);
    FList->SetColoured(on);
    FCtx.Announce(TrBool(on, QStringLiteral("Sched-Week-Colors-Msg")));
}

void TSchedForm::Closed() {
    // Closed by a second Escape while a change is on its way: its outcome is
    // still said when the answer comes (a reading's answer is dropped).
    if (FState.Writing())
        FreeAfterAnswer();
    else
        delete this;
}

namespace {
void ShowSchedFormWith(const TSchedContext &Ctx, const std::optional<TSchedKeptEdit> &Kept,
                       std::function<void()> Written = {}, std::function<void()> KeptAgain = {}) {
    // Said before the window starts reading, so that its waiting follows.
    Ctx.Announce(Tr(QStringLiteral("Sched-Caption")));
    auto *form = new TSchedForm(Ctx);
    if (Kept)
        form->State().EditKept(*Kept, std::move(Written), std::move(KeptAgain));
    Ctx.Dlg().ShowModal(QStringLiteral("SchedForm"), [form] {
        form->exec();
        return true;
    });
    form->Closed();
    if (!ProgramEnding())
        FieldFocusReset();
}
} // namespace

void ShowSchedForm(const TSchedContext &Ctx) { ShowSchedFormWith(Ctx, std::nullopt); }

bool OpenKeptSchedEdit(const TSchedContext &Ctx, const QByteArray &Copy, QString *Why, std::function<void()> Written,
                       std::function<void()> KeptAgain) {
    const std::optional<TSchedKeptEdit> kept = ReadSchedKeptCopy(Copy, Why);
    if (!kept)
        return false;
    ShowSchedFormWith(Ctx, kept, std::move(Written), std::move(KeptAgain));
    return true;
}

bool OpenKeptSchedEditFile(const TSchedContext &Ctx, const QString &Path, QString *Why) {
    QFile f(Path);
    // A copy is one event and its form: anything much larger is no copy of ours.
    constexpr qint64 MaxCopyBytes = 4 * 1024 * 1024;
    if (!f.open(QIODevice::ReadOnly)) {
        if (Why)
            *Why = f.errorString();
        return false;
    }
    const QByteArray data = f.read(MaxCopyBytes + 1);
    if (data.size() > MaxCopyBytes) {
        if (Why)
            *Why = QStringLiteral("larger than %1 bytes").arg(MaxCopyBytes);
        return false;
    }
    return OpenKeptSchedEdit(Ctx, data, Why);
}
