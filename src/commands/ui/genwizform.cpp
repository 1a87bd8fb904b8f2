/*
 * Builds the generator wizard's window and keeps its controls in step with FState. Typed texts go
 * into FState through the change handlers; the row buttons run an operation of FState, then
 * refresh the controls and let Apply report the outcome and place the focus. FLoading is up while
 * a load or a refill writes to the controls, so that their signals do not run back into the state.
 * Speech depends on order: eventFilter announces a control as it gains the focus, so the outcome
 * of an operation is timed around focus changes. An accepted OK leaves its result and its last
 * announcements for the opener to fetch.
 */
#include "genwizform.h"

#include "core/entrykinds.h"
#include "core/texts/outcomefirst.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "files/ui/pickremote.h"
#include "macromenu.h"
#include "widgets/dialoglook.h"
#include "widgets/focusannounce.h"
#include "widgets/layouthelpers.h"
#include "widgets/warninglabel.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Name of the dynamic property that marks the number edits; eventFilter passes the events of an
// edit that has it to LookIntKeyRefused.
const char *const kIntEdit = "IntEdit";
// The width the row panel's controls are placed for; wider windows stretch
// the output edit and move its buttons along.
constexpr int kDesignWidth = 900;
// One width per column, in the order of the header labels. resizeEvent compares the size of this
// list with the column count, so a new column needs an entry here too.
const QList<int> kColWidths{180, 90, 110, 260};

// The hint is also the accessible description, which screen readers use. ControlEnter speaks the
// list's tool tip when no row is selected, so the list must get its hint here.
void SetHint(QWidget *W, const QString &Key) {
    const QString hint = Tr(Key);
    W->setToolTip(hint);
    W->setAccessibleDescription(hint);
}

// The buddy link makes a shortcut letter in the caption move the focus to Buddy.
QLabel *CapLabel(const QString &Key, QWidget *Parent, int Left, int Top, QWidget *Buddy) {
    auto *l = new QLabel(Tr(Key), Parent);
    l->move(Left, Top);
    l->setBuddy(Buddy);
    return l;
}

// A positive Height fixes the panel, so that a taller window gives its extra space to the list,
// which is the one widget added with a stretch.
QFrame *Panel(QWidget *Parent, const char *Name, int Height) {
    auto *p = new QFrame(Parent);
    p->setObjectName(QLatin1String(Name));
    p->setFrameShape(QFrame::NoFrame);
    if (Height > 0)
        p->setFixedHeight(Height);
    return p;
}
} // namespace

TGenWizForm::TGenWizForm(QWidget *AOwner, std::optional<QStringList> Presets) : QDialog(AOwner) {
    Picker = PickRemote;
    FState.Presets = Presets.value_or(QStringList());
    setObjectName(QStringLiteral("GenWizForm"));
    setWindowTitle(Tr(QStringLiteral("Gen-Caption")));
    setMinimumSize(820, 520);
    resize(kDesignWidth, 640);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    BuildTop();
    BuildList();
    BuildRowPanel(FState.Presets);
    BuildRunPanel();
    BuildBottom();
    outer->addWidget(FTop);
    outer->addWidget(FList, 1);
    outer->addWidget(FRowPnl);
    outer->addWidget(FRunPnl);
    outer->addWidget(FBottom);
    FixTabOrder();

    // This comes after all the Build calls because the load writes to the radio buttons, the list,
    // the row editors, the start options and the preview.
    LoadGeneratorLine(QString());
    // The test is for a missing list, not an empty one: an empty list passed in counts as given
    // and starts no reading.
    if (!Presets)
        FPresetAsk.Ask<TGenPresets>(
            Tr(QStringLiteral("Gen-Preset-Wait-Msg")),
            [target = TargetOf(StatusSink().OnAirLocal())](TGenPresets &P) { P = ReadGenPresets(target); },
            [this](TGenPresets &P) { TakePresets(P); });
}

void TGenWizForm::showEvent(QShowEvent *Event) {
    QDialog::showEvent(Event);
    // After the opener's own words: what the wizard still waits for.
    if (FPresetAsk.Busy() && !FWaitSaid) {
        // A dialog can be hidden and shown again while the reading still runs; the flag keeps the
        // waiting text to one announcement.
        FWaitSaid = true;
        StatusAdd(FPresetAsk.Waiting(), true);
    }
}

void TGenWizForm::TakePresets(const TGenPresets &Presets) {
    // The presenter's typing in the box stays as it is.
    const bool was = FLoading;
    // Without the guard each passing text of the box would reach editTextChanged and be stored in
    // FState.EdPreset.
    FLoading = true;
    const QString typed = FEdPreset->currentText();
    FState.Presets = Presets.Names;
    FEdPreset->addItems(Presets.Names);
    // Adding entries to an empty combo box makes Qt select the first one and put it into the edit.
    // Clearing the index undoes that choice, and the next line restores the typed text, which the
    // clearing has emptied.
    FEdPreset->setCurrentIndex(-1);
    FEdPreset->setEditText(typed);
    FLoading = was;
    StatusAdd(GenPresetsOutcome(Presets), true);
}

void TGenWizForm::BuildTop() {
    FTop = Panel(this, "GenTop", 52);
    // Both radio buttons have FTop as their parent, which makes them exclusive: checking one
    // unchecks the other.
    FRbPlay = new QRadioButton(Tr(QStringLiteral("Gen-Mode-Play-Cap")), FTop);
    FRbPlay->setObjectName(QStringLiteral("GenPlay"));
    FRbPlay->setGeometry(8, 6, 380, 20);
    SetHint(FRbPlay, QStringLiteral("Gen-Mode-Play-Hnt"));
    FRbSave = new QRadioButton(Tr(QStringLiteral("Gen-Mode-Save-Cap")), FTop);
    FRbSave->setObjectName(QStringLiteral("GenSave"));
    FRbSave->setGeometry(8, 28, 380, 20);
    SetHint(FRbSave, QStringLiteral("Gen-Mode-Save-Hnt"));
    // One change, one handler: the other button's toggle is the same change.
    connect(FRbPlay, &QRadioButton::toggled, this, [this] { ModeClick(); });
    Hook(FRbPlay);
    Hook(FRbSave);
}

void TGenWizForm::BuildList() {
    FList = new QTreeWidget(this);
    FList->setObjectName(QStringLiteral("GenList"));
    FList->setHeaderLabels({Tr(QStringLiteral("Gen-Col-Preset")), Tr(QStringLiteral("Gen-Col-Count")),
                            Tr(QStringLiteral("Gen-Col-Start")), Tr(QStringLiteral("Gen-Col-Out"))});
    for (int c = 0; c < kColWidths.size(); ++c)
        FList->setColumnWidth(c, kColWidths[c]);
    FList->setRootIsDecorated(false);
    FList->setSelectionMode(QAbstractItemView::SingleSelection);
    FList->setSelectionBehavior(QAbstractItemView::SelectRows);
    FList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FList->setAllColumnsShowFocus(true);
    SetHint(FList, QStringLiteral("Gen-List-Hnt"));
    connect(FList, &QTreeWidget::itemSelectionChanged, this, [this] { ListSelect(); });
    Hook(FList);
}

void TGenWizForm::BuildRowPanel(const QStringList &Presets) {
    FRowPnl = Panel(this, "GenRowPnl", 108);
    FEdPreset = new QComboBox(FRowPnl);
    FEdPreset->setObjectName(QStringLiteral("GenPreset"));
    // This has to come before Hook(FEdPreset), since the box has an inner line edit to watch only
    // once it is editable.
    FEdPreset->setEditable(true);
    // With the default policy, Enter in the box would add the typed text to the choices.
    FEdPreset->setInsertPolicy(QComboBox::NoInsert);
    FEdPreset->addItems(Presets);
    FEdPreset->setGeometry(8, 20, 200, 24);
    SetHint(FEdPreset, QStringLiteral("Gen-Preset-Hnt"));
    CapLabel(QStringLiteral("Gen-Preset-Cap"), FRowPnl, 8, 4, FEdPreset);

    auto edit = [this](const char *Name, const QString &Cap, const QString &Hnt, int Left, int Width, bool Int) {
        auto *e = new QLineEdit(FRowPnl);
        e->setObjectName(QLatin1String(Name));
        e->setGeometry(Left, 20, Width, 24);
        SetHint(e, Hnt);
        if (Int)
            e->setProperty(kIntEdit, true);
        CapLabel(Cap, FRowPnl, Left, 4, e);
        Hook(e);
        return e;
    };
    FEdCount = edit("GenCount", QStringLiteral("Gen-Count-Cap"), QStringLiteral("Gen-Count-Hnt"), 216, 80, true);
    FEdStart = edit("GenStart", QStringLiteral("Gen-Start-Cap"), QStringLiteral("Gen-Start-Hnt"), 304, 80, true);
    FEdOut = edit("GenOut", QStringLiteral("Gen-Out-Cap"), QStringLiteral("Gen-Out-Hnt"), 392, 320, false);

    FBtnPick = new QPushButton(QStringLiteral("..."), FRowPnl);
    FBtnPick->setObjectName(QStringLiteral("GenPick"));
    // The button stands 6 pixels after the output edit: 392 + 320 + 6 = 718. resizeEvent repeats
    // these gaps, 6 here and 4 before the macro button, so a change must be made in both places.
    FBtnPick->setGeometry(718, 19, 32, 25);
    SetHint(FBtnPick, QStringLiteral("Gen-Out-Pick-Hnt"));
    FBtnMac = new QPushButton(Tr(QStringLiteral("Mac-Btn-Cap")), FRowPnl);
    FBtnMac->setObjectName(QStringLiteral("GenMac"));
    FBtnMac->setGeometry(718 + 32 + 4, 19, 32, 25);
    SetHint(FBtnMac, QStringLiteral("Mac-Btn-Hnt"));

    auto button = [this](const char *Name, const QString &Cap, const QString &Hnt, int Left) {
        auto *b = new QPushButton(Tr(Cap), FRowPnl);
        b->setObjectName(QLatin1String(Name));
        b->setGeometry(Left, 60, 130, 28);
        SetHint(b, Hnt);
        FitCheckWidth(b, 130, 300);
        // A push button in a dialog is auto-default and would take Enter over while it has the
        // focus. With that switched off, Enter goes to the default button, which is OK.
        b->setAutoDefault(false);
        Hook(b);
        return b;
    };
    FBtnAdd = button("GenAdd", QStringLiteral("Gen-Add-Cap"), QStringLiteral("Gen-Add-Hnt"), 8);
    // Each button is placed from the real edge of the one before, as a long caption may have
    // widened it. QRect::right() is left + width - 1, hence the + 1: a button at 8 that is 130
    // wide ends at 137, and the next starts at 144.
    FBtnUpd = button("GenUpd", QStringLiteral("Gen-Upd-Cap"), QStringLiteral("Gen-Upd-Hnt"),
                     FBtnAdd->geometry().right() + 1 + 6);
    FBtnDel = button("GenDel", QStringLiteral("Gen-Del-Cap"), QStringLiteral("Gen-Del-Hnt"),
                     FBtnUpd->geometry().right() + 1 + 6);
    for (QPushButton *b : {FBtnPick, FBtnMac}) {
        b->setAutoDefault(false);
        Hook(b);
    }
    Hook(FEdPreset);

    // The typed texts are the state's row editors at once: the preview and
    // OK read them from there.
    connect(FEdPreset, &QComboBox::editTextChanged, this, [this](const QString &T) {
        if (FLoading)
            return;
        FState.EdPreset = T;
        UpdatePreview();
    });
    // Each edit is paired with the member of FState that it fills, so that one handler serves all
    // three. A further row edit needs only an entry here to reach the state and the preview.
    const std::pair<QLineEdit *, QString TGenWizState::*> rowEdits[] = {
        {FEdCount, &TGenWizState::EdCount}, {FEdStart, &TGenWizState::EdStart}, {FEdOut, &TGenWizState::EdOut}};
    for (const auto &[ed, field] : rowEdits)
        connect(ed, &QLineEdit::textChanged, this, [this, field = field](const QString &T) {
            if (FLoading)
                return;
            FState.*field = T;
            UpdatePreview();
        });
    connect(FBtnAdd, &QPushButton::clicked, this, [this] { BtnAddClick(); });
    connect(FBtnUpd, &QPushButton::clicked, this, [this] { BtnUpdClick(); });
    connect(FBtnDel, &QPushButton::clicked, this, [this] { BtnDelClick(); });
    connect(FBtnPick, &QPushButton::clicked, this, [this] { BtnPickClick(); });
    connect(FBtnMac, &QPushButton::clicked, this, [this] { BtnMacClick(); });
}

void TGenWizForm::BuildRunPanel() {
    FRunPnl = Panel(this, "GenRunPnl", 60);
    FEdTime = new QLineEdit(FRunPnl);
    FEdTime->setObjectName(QStringLiteral("GenTime"));
    FEdTime->setGeometry(8, 24, 120, 24);
    SetHint(FEdTime, QStringLiteral("Gen-Time-Hnt"));
    CapLabel(QStringLiteral("Gen-Time-Cap"), FRunPnl, 8, 6, FEdTime);
    FCbDay = new QComboBox(FRunPnl);
    FCbDay->setObjectName(QStringLiteral("GenDay"));
    FCbDay->setGeometry(140, 24, 160, 24);
    SetHint(FCbDay, QStringLiteral("Gen-Day-Hnt"));
    CapLabel(QStringLiteral("Gen-Day-Cap"), FRunPnl, 140, 6, FCbDay);
    FEdShift = new QLineEdit(FRunPnl);
    FEdShift->setObjectName(QStringLiteral("GenShift"));
    FEdShift->setGeometry(312, 24, 100, 24);
    FEdShift->setProperty(kIntEdit, true);
    SetHint(FEdShift, QStringLiteral("Gen-Shift-Hnt"));
    CapLabel(QStringLiteral("Gen-Shift-Cap"), FRunPnl, 312, 6, FEdShift);
    for (QWidget *w : {static_cast<QWidget *>(FEdTime), static_cast<QWidget *>(FCbDay),
                       static_cast<QWidget *>(FEdShift)})
        Hook(w);

    connect(FEdTime, &QLineEdit::textChanged, this, [this](const QString &T) {
        if (FLoading)
            return;
        FState.StartTime = T;
        UpdatePreview();
    });
    connect(FCbDay, &QComboBox::currentIndexChanged, this, [this](int I) {
        if (FLoading)
            return;
        FState.DayIndex = I;
        UpdatePreview();
    });
    connect(FEdShift, &QLineEdit::textChanged, this, [this](const QString &T) {
        if (FLoading)
            return;
        FState.TimeShift = T;
        UpdatePreview();
    });
}

void TGenWizForm::BuildBottom() {
    FBottom = Panel(this, "GenBottom", 140);
    auto *lbl = new QLabel(Tr(QStringLiteral("Wiz-Prev-Cap")), FBottom);
    lbl->move(8, 4);
    FEdPrev = new QLineEdit(FBottom);
    FEdPrev->setObjectName(QStringLiteral("GenPreview"));
    FEdPrev->setGeometry(8, 20, 780, 24);
    FEdPrev->setReadOnly(true);
    SetHint(FEdPrev, QStringLiteral("Wiz-Prev-Hnt"));
    lbl->setBuddy(FEdPrev);
    FLblWarn = new QLabel(FBottom);
    FLblWarn->setObjectName(QStringLiteral("GenWarn"));
    FLblWarn->setGeometry(8, 48, 780, 40);
    FLblWarn->setWordWrap(true);
    FLblWarn->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto button = [this](const char *Name, const QString &Cap, const QString &Hnt, int Left) {
        auto *b = new QPushButton(Tr(Cap), FBottom);
        b->setObjectName(QLatin1String(Name));
        b->setGeometry(Left, 96, 130, 32);
        SetHint(b, Hnt);
        LookFitButton(b, 130, 320);
        Hook(b);
        return b;
    };
    FBtnSpeak = button("GenSpeak", QStringLiteral("Wiz-Speak-Cap"), QStringLiteral("Wiz-Speak-Hnt"), 8);
    FBtnSpeak->setAutoDefault(false);
    FBtnOk = button("GenOk", QStringLiteral("Wiz-Ok-Cap"), QStringLiteral("Wiz-Ok-Hnt"),
                    FBtnSpeak->geometry().right() + 1 + 6);
    FBtnOk->setDefault(true);
    FBtnCancel = button("GenCancel", QStringLiteral("Wiz-Cancel-Cap"), QStringLiteral("Wiz-Cancel-Hnt"),
                        FBtnOk->geometry().right() + 1 + 6);
    FBtnCancel->setAutoDefault(false);
    Hook(FEdPrev);

    connect(FBtnSpeak, &QPushButton::clicked, this, [this] { BtnSpeakClick(); });
    connect(FBtnOk, &QPushButton::clicked, this, [this] { BtnOkClick(); });
    // Cancel ends the dialog without touching FResult, which only BtnOkClick fills.
    connect(FBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// setTabOrder links two widgets at a time, so the chain is walked in overlapping pairs. Without it
// the Tab key would follow the order in which the widgets were created, where for example the row
// buttons come before the preset box's neighbours are linked.
void TGenWizForm::FixTabOrder() {
    const QList<QWidget *> chain{FRbPlay,  FRbSave, FList,    FEdPreset, FEdCount, FEdStart, FEdOut,
                                 FBtnPick, FBtnMac, FBtnAdd,  FBtnUpd,   FBtnDel,  FEdTime,  FCbDay,
                                 FEdShift, FEdPrev, FBtnSpeak, FBtnOk,   FBtnCancel};
    for (int i = 0; i + 1 < chain.size(); ++i)
        setTabOrder(chain[i], chain[i + 1]);
}

// A control that is not passed through here is neither announced on focus nor has its number keys
// checked, because both happen in eventFilter.
void TGenWizForm::Hook(QWidget *Control) {
    Control->installEventFilter(this);
    // An editable combo box's line edit takes the focus for it.
    if (auto *cb = qobject_cast<QComboBox *>(Control); cb && cb->lineEdit())
        cb->lineEdit()->installEventFilter(this);
}

void TGenWizForm::LoadGeneratorLine(const QString &Line) {
    FLoading = true;
    FState.LoadLine(Line);
    FRbPlay->setChecked(FState.PlayMode);
    FRbSave->setChecked(!FState.PlayMode);
    FEdTime->setText(FState.StartTime);
    FEdShift->setText(FState.TimeShift);
    // Clearing and refilling moves the index to -1 and then to 0. FLoading keeps both out of
    // FState.DayIndex, which is read two lines below.
    FCbDay->clear();
    FCbDay->addItems(FState.DayItems());
    FCbDay->setCurrentIndex(FState.DayIndex);
    FillRowList(0);
    // The guard is still up, so the row selected by FillRowList does nothing in ListSelect. The
    // editors and the enabled states are therefore set here, and no row is spoken during a load.
    RowToEditors();
    EnableRowControls();
    FLoading = false;
    // The guard must be down first, as UpdatePreview returns at once while FLoading is set.
    UpdatePreview();
}

void TGenWizForm::FillRowList(int Index) {
    // The list follows the state's selection; the selection event below
    // fills the editors and says the row, as a user's choice would.
    const bool was = FLoading;
    FLoading = true;
    FList->clear();
    for (int i = 0; i < FState.Job.Rows.size(); ++i)
        new QTreeWidgetItem(FList, FState.RowCells(i));
    AutoSizeColumns(FList, kColWidths, 3);
    // The former value is restored rather than false, because LoadGeneratorLine calls this with
    // its own guard up and still needs it afterwards.
    FLoading = was;
    if (FList->topLevelItemCount() == 0)
        return;
    // An index outside the list is moved to the nearest row: with two rows, 5 becomes 1 and -1
    // becomes 0.
    const int at = qBound(0, Index, FList->topLevelItemCount() - 1);
    QTreeWidgetItem *it = FList->topLevelItem(at);
    FList->setCurrentItem(it);
    it->setSelected(true);
    FList->scrollToItem(it);
}

// Shows the editor texts held in FState, not the cells of the stored row, so the state must have
// taken the row before. Without a valid selection the controls keep what they show.
void TGenWizForm::RowToEditors() {
    if (FState.Selected < 0 || FState.Selected >= FState.Job.Rows.size())
        return;
    const bool was = FLoading;
    FLoading = true;
    FEdPreset->setEditText(FState.EdPreset);
    FEdCount->setText(FState.EdCount);
    FEdStart->setText(FState.EdStart);
    FEdOut->setText(FState.EdOut);
    FLoading = was;
}

void TGenWizForm::EnableRowControls() {
    // The answer depends on the state at this moment, so this has to run again after a change of
    // mode, rows or selection. Disabling the control that has the focus makes Qt move the focus
    // on, which eventFilter then announces.
    const TGenWizState::TEnables e = FState.Enables();
    FEdCount->setEnabled(e.Count);
    FEdStart->setEnabled(e.Start);
    FEdOut->setEnabled(e.Out);
    FBtnPick->setEnabled(e.Pick);
    FBtnMac->setEnabled(e.Mac);
    FBtnAdd->setEnabled(e.Add);
    FBtnDel->setEnabled(e.Del);
    FEdPreset->setEnabled(e.Preset);
    FBtnUpd->setEnabled(e.Upd);
}

void TGenWizForm::UpdatePreview() {
    if (FLoading)
        return;
    FEdPrev->setText(FState.Preview());
    ShowWarnings(FLblWarn, FState.Warnings());
}

QWidget *TGenWizForm::FieldWidget(TGenWizField Field) const {
    // There is no default label, so that a compiler can warn when TGenWizField gains a value.
    // gfNone gives a null pointer, on which Apply leaves the focus alone.
    switch (Field) {
    case gfPreset:
        return FEdPreset;
    case gfCount:
        return FEdCount;
    case gfStart:
        return FEdStart;
    case gfOut:
        return FEdOut;
    case gfTime:
        return FEdTime;
    case gfShift:
        return FEdShift;
    case gfList:
        return FList;
    case gfNone:
        break;
    }
    return nullptr;
}

// The test for the active modal widget leaves the keys with another modal box if one is still open
// over the wizard.
void TGenWizForm::TakeKeysBack() {
    // A desktop without a window manager leaves no window active when a box
    // closes, and the keyboard would reach nothing.
    if (isVisible() && !isActiveWindow() && QApplication::activeModalWidget() == this)
        activateWindow();
}

void TGenWizForm::Apply(const TGenWizOutcome &Outcome, bool Closing) {
    if (!Outcome.Report.isEmpty())
        StatusMsg(Outcome.Report, true, true);
    // A question or a report may have had a box.
    if (!Closing)
        TakeKeysBack();
    // The focus first: the control it enters is said anew, which would cut
    // off what the operation announces.
    QWidget *w = FieldWidget(Outcome.Focus);
    // A control that is disabled or hidden cannot be used, so the focus then stays where it is.
    // Callers enable the controls before Apply for this reason.
    if (w && w->isEnabled() && w->isVisible())
        w->setFocus();
    // Closing, the window below takes the focus back and is said anew: what
    // the closing OK did is said after that (EditGeneratorCommand).
    if (Closing) {
        FClosingSaid = Outcome.Announce;
        return;
    }
    for (const QString &a : Outcome.Announce)
        StatusAdd(a, true);
}

void TGenWizForm::ModeClick() {
    if (FLoading)
        return;
    // The count taken before the switch shows whether SetPlayMode changed the number of rows. The
    // list is refilled only then, since a refill selects a row anew and has it spoken.
    const int rows = int(FState.Job.Rows.size());
    const QString said = FState.SetPlayMode(FRbPlay->isChecked());
    if (FState.Job.Rows.size() != rows) {
        FillRowList(FState.Selected);
        RowToEditors();
    }
    EnableRowControls();
    // The line at once; a warning the new mode brings is said after the
    // change, which it follows from.
    FEdPrev->setText(FState.Preview());
    // An arrow key checks the other button while the focus is still on the
    // first one; entering the checked one, which follows, is said anew and
    // would cut the change off: it is announced once the focus is there.
    QRadioButton *checked = FRbPlay->isChecked() ? FRbPlay : FRbSave;
    QRadioButton *other = checked == FRbPlay ? FRbSave : FRbPlay;
    if (QApplication::focusWidget() == other) {
        FModeSaid = said;
        FModeSaidAt = checked;
        // The warnings wait too: eventFilter calls UpdatePreview after it has said FModeSaid.
        return;
    }
    StatusAdd(said, true);
    UpdatePreview();
}

void TGenWizForm::ListSelect() {
    if (FLoading)
        return;
    const QList<QTreeWidgetItem *> sel = FList->selectedItems();
    // A selection that has become empty also arrives here; FState then keeps the row it had.
    if (sel.size() != 1)
        return;
    const int i = FList->indexOfTopLevelItem(sel.first());
    if (i < 0)
        return;
    // SelectRow comes first because RowToEditors shows what it puts into the state. The other way
    // round, the editors would show the previous row's texts.
    FState.SelectRow(i);
    RowToEditors();
    EnableRowControls();
    UpdatePreview();
    // Where the list stands, as a focus line: after a button's outcome, not before it.
    StatusFocus(FState.RowSpeech(i));
}

void TGenWizForm::ControlEnter(QWidget *Control) {
    if (Control == FEdPrev) {
        StatusFocus(FState.PreviewSpeech());
        return;
    }
    if (Control == FList) {
        const QList<QTreeWidgetItem *> sel = FList->selectedItems();
        StatusFocus(sel.size() == 1 ? FState.RowSpeech(FList->indexOfTopLevelItem(sel.first())) : FList->toolTip());
        return;
    }
    FormFieldEnter(Control);
    if (Control == FEdPreset && FPresetAsk.Busy())
        StatusAdd(FPresetAsk.Waiting(), true);
}

void TGenWizForm::BtnAddClick() {
    // The operation works on FState alone; the list is rebuilt from it afterwards. Unlike the
    // update and delete handlers, this one refreshes whatever o.Done says.
    const TGenWizOutcome o = FState.AddRow();
    // What it did is said before the control the focus lands on (a button
    // it disables hands its focus on).
    TOutcomeFirst first;
    FillRowList(FState.Selected);
    EnableRowControls();
    UpdatePreview();
    Apply(o);
}

void TGenWizForm::BtnUpdClick() {
    const TGenWizOutcome o = FState.StoreRow(AskYesNo);
    // Created after StoreRow has returned, so a question put through AskYesNo is already answered.
    // It needs a name: an unnamed temporary would be gone before the refill and Apply.
    TOutcomeFirst first;
    if (o.Done) {
        FillRowList(FState.Selected);
        RowToEditors();
        UpdatePreview();
    }
    Apply(o);
}

void TGenWizForm::BtnDelClick() {
    const TGenWizOutcome o = FState.DeleteRow();
    TOutcomeFirst first;
    if (o.Done) {
        FillRowList(FState.Selected);
        // After the last row is deleted FillRowList selects nothing, so ListSelect does not run
        // and the enabled states must be renewed here.
        EnableRowControls();
        UpdatePreview();
    }
    Apply(o);
}

void TGenWizForm::BtnPickClick() {
    if (!Picker)
        return;
    const QString old = FEdOut->text().trimmed();
    QString path = old;
    if (Picker(path, pmDir, true, QString())) {
        QString dir = path.trimmed();
        // The picker gives a folder and the old file name is kept. With "D:\Out\list.txt" in the
        // edit and "E:\New" picked, the separator is added and the edit gets "E:\New\list.txt"; a
        // path that ends in a slash of either kind gets no second one.
        if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('\\')) && !dir.endsWith(QLatin1Char('/')))
            dir += QLatin1Char('\\');
        // FLoading is down here on purpose: the change must pass through the edit's handler to
        // reach FState.EdOut and the preview.
        FEdOut->setText(dir + WinExtractFileName(old));
    }
    if (FEdOut->isEnabled())
        FEdOut->setFocus();
}

void TGenWizForm::BtnMacClick() {
    // The menu is built at the first click and then reused; the form is its parent and deletes it.
    // An action that is null is passed to InsertMacro as -1.
    if (!FMacMenu) {
        FMacMenu = new QMenu(this);
        FillMacroMenu(FMacMenu, this, [this](QAction *A) { InsertMacro(FEdOut, A ? A->data().toInt() : -1); }, false);
    }
    FMacMenu->popup(FBtnMac->mapToGlobal(QPoint(0, FBtnMac->height())));
}

void TGenWizForm::BtnSpeakClick() { StatusSpeakAlways(FState.SpeakText(), false, false); }

void TGenWizForm::BtnOkClick() {
    const TGenWizOutcome o = FState.Ok(AskYesNoCancel);
    if (!o.Announce.isEmpty()) {
        // The numbering changed the rows.
        FillRowList(FState.Selected);
        RowToEditors();
        UpdatePreview();
    }
    // When closing, this only stores the announcements, which must be in place before exec()
    // returns to the opener. When OK was not carried out, it moves the focus to the field the
    // outcome names and the dialog stays open.
    Apply(o, o.Done);
    if (!o.Done)
        return;
    // Set before accept(), which ends exec(); the opener reads Result() right after that.
    FResult = o.Result;
    accept();
}

void TGenWizForm::resizeEvent(QResizeEvent *Event) {
    QDialog::resizeEvent(Event);
    // FBottom is the last panel built, so once it exists the other controls used below exist as
    // well.
    if (!FBottom)
        return;
    // The 16 is a margin of 8 on either side: a panel 900 wide gives 884 for the preview and the
    // warning.
    const int bw = FBottom->contentsRect().width() - 16;
    FEdPrev->resize(bw, FEdPrev->height());
    FLblWarn->resize(bw, FLblWarn->height());
    // The output edit takes up the whole difference. A panel 1000 wide gives a delta of 100 and an
    // edit of 420, which moves the pick button to 392 + 420 + 6 = 818; at the minimum width of 820
    // the edit shrinks to 240.
    const int delta = FRowPnl->width() - kDesignWidth;
    FEdOut->resize(qMax(80, 320 + delta), FEdOut->height());
    FBtnPick->move(FEdOut->geometry().right() + 1 + 6, 19);
    FBtnMac->move(FBtnPick->geometry().right() + 1 + 4, 19);
    if (FList->columnCount() == kColWidths.size())
        AutoSizeColumns(FList, kColWidths, 3);
}

bool TGenWizForm::eventFilter(QObject *Watched, QEvent *Event) {
    auto *w = qobject_cast<QWidget *>(Watched);
    if (w && Event->type() == QEvent::FocusIn) {
        // The preset box's line edit speaks for the box.
        QWidget *c = w == FEdPreset->lineEdit() ? FEdPreset : w;
        // The window getting the keys back (a box closed) is no new control:
        // what the box led to is said, not the control again.
        const bool back = static_cast<QFocusEvent *>(Event)->reason() == Qt::ActiveWindowFocusReason && c == FEntered;
        FEntered = c;
        if (!back)
            ControlEnter(c);
        // This follows ControlEnter, so the mode change is said after the name of the button.
        // Clearing FModeSaidAt makes sure it is said once.
        if (c == FModeSaidAt) {
            StatusAdd(FModeSaid, true);
            FModeSaidAt = nullptr;
            UpdatePreview();
        }
    }
    // Returning true swallows the event, so a refused key never reaches the edit. A control
    // without the property yields an invalid variant, which counts as false.
    if (w && w->property(kIntEdit).toBool() && LookIntKeyRefused(qobject_cast<QLineEdit *>(w), Event))
        return true;
    return QDialog::eventFilter(Watched, Event);
}
