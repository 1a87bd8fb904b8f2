/*
 * Builds the Launchpad settings dialog and moves values between its controls and a TPadSettings
 * record by way of FState. The constructor loads the state before Build, which fills the controls
 * from it. On the way back, Collect pulls the controls into the state, and the state limits the
 * values and writes the record. EditPadSettings runs the form modally and collects only after OK,
 * so a cancelled dialog leaves the record as it was. The rest serves placement and keyboard use:
 * page steps, spoken focus and Enter in text fields.
 */
#include "pads/ui/padsettingsform.h"

#include "core/dialogs.h"
#include "pads/padtexts.h"
#include "pads/ui/paddialogfocus.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QSpinBox>

namespace {

QComboBox *Combo(QWidget *AParent, int ALeft, int ATop, const TPadChoice &AChoice)
{
    auto *C = new QComboBox(AParent);
    C->setGeometry(ALeft, ATop, 295, 24);
    C->addItems(AChoice.Items);
    // Set after the items are added, since an index has no effect on an empty list. An index of -1
    // leaves the combo without a selection instead of on its first item.
    C->setCurrentIndex(AChoice.Index);
    return C;
}

// A field that takes digits only, or nothing, so that it can be cleared while typing. The limits
// are applied later in TPadSettingsState::Collect: a tap time of "5" is accepted here and becomes
// 100 there.
QLineEdit *NumberEdit(QWidget *AParent, int ALeft, int ATop, const QString &AText)
{
    auto *E = new QLineEdit(AText, AParent);
    E->setGeometry(ALeft, ATop, 80, 24);
    E->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), E));
    return E;
}

// The buddy ties the caption to its control, so the control has to be created first. Build keeps
// the returned label only where it must be hidden together with its control.
QLabel *Label(QWidget *AParent, int ALeft, int ATop, const QString &AKey, QWidget *ABuddy)
{
    auto *L = new QLabel(LpText(AKey), AParent);
    L->setGeometry(ALeft, ATop, 170, 16);
    L->setBuddy(ABuddy);
    return L;
}

void Hint(QWidget *AControl, const QString &AKey)
{
    SetPadHint(AControl, AKey);
}

} // namespace

void PlacePadDialog(QWidget *ADialog, const QRect &ARect)
{
    if (ARect.isEmpty())
        return;
    // No screen contains the centre when the rectangle lies off the desktop, for instance after a
    // monitor was unplugged; the primary screen is used then.
    QScreen *Screen = QGuiApplication::screenAt(ARect.center());
    if (!Screen)
        Screen = QGuiApplication::primaryScreen();
    if (!Screen)
        return;
    if (const auto At = CenterOverRect(ARect, Screen->availableGeometry(), ADialog->frameGeometry().size()))
        ADialog->move(*At);
}

TSettingsForm::TSettingsForm(QWidget *AOwner, const TPadSettings &ASettings, const QStringList &ADevices,
                             const QStringList &AOutputs, const QString &AServerName, int AVariantMode,
                             const TMonitorEntries &AMonitors)
    : QDialog(AOwner)
{
    setObjectName(QStringLiteral("PadSettingsForm"));
    // Must run before Build, which reads the items, indexes and texts from FState.
    FState.Load(ASettings, ADevices, AOutputs, AMonitors, AServerName, AVariantMode);
    Build();
    InstallPadFocusAnnounce(this);
    InstallPadPageSteps(this, [this](int D) { StepPageSaid(D); });
}

void TSettingsForm::StepPageSaid(int ADelta)
{
    // The order here is the order of the page steps.
    QGroupBox *const Pages[] = {FGeneral, FServer};
    const int N = int(std::size(Pages));
    QWidget *Focus = focusWidget();
    // From the buttons below the pages, Ctrl+Tab goes to the first page and
    // Ctrl+Shift+Tab to the last.
    int At = ADelta > 0 ? N - 1 : 0;
    for (int I = 0; I < N; ++I)
        if (Focus && Pages[I]->isAncestorOf(Focus))
            At = I;
    for (int K = 0; K < N; ++K) {
        // Adding N keeps the index in range for a step back: from page 0 with ADelta -1, (-1 % 2 +
        // 2) % 2 gives 1, the last page.
        At = ((At + ADelta) % N + N) % N;
        QGroupBox *Page = Pages[At];
        // The page's first control that Tab would reach.
        QWidget *First = nullptr;
        // The focus chain is a ring through the whole window, so the walk ends when it comes back
        // to the page itself. Controls outside the page are skipped, as are those that are hidden,
        // disabled, not reachable by Tab or that pass their focus to another widget. This matters
        // for the variant combo, which is hidden in mode 0 and disabled in mode 1.
        for (QWidget *W = Page->nextInFocusChain(); W && W != Page && !First; W = W->nextInFocusChain())
            if (Page->isAncestorOf(W) && (W->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !W->focusProxy() &&
                W->isVisibleTo(this) && W->isEnabled())
                First = W;
        // A page without a usable control is passed over; after N tries the focus stays where it
        // was.
        if (!First)
            continue;
        // Set only around setFocus, so that the focus change is not announced by itself as well:
        // the text below names page and control together.
        setProperty(PadQuietFocus, true);
        First->setFocus(Qt::TabFocusReason);
        setProperty(PadQuietFocus, false);
        QString Text = Page->title();
        if (const QString Control = ControlDescription(PadControlFacts(First)); !Control.isEmpty())
            Text += QStringLiteral(", ") + Control;
        AnnounceText(First, Text);
        return;
    }
}

void TSettingsForm::Build()
{
    setWindowTitle(LpText(QStringLiteral("st.title")));
    FGeneral = new QGroupBox(LpText(QStringLiteral("st.general")), this);
    FGeneral->setGeometry(10, 8, 500, 264);
    QWidget *G = FGeneral;
    FDeviceCombo = Combo(G, 190, 22, FState.Device);
    Label(G, 12, 26, QStringLiteral("st.device"), FDeviceCombo);
    FTapEdit = NumberEdit(G, 190, 54, FState.TapText);
    Label(G, 12, 58, QStringLiteral("st.tap"), FTapEdit);
    FThresholdEdit = new QSpinBox(G);
    FThresholdEdit->setGeometry(190, 86, 80, 24);
    // The range comes before the value: a spin box starts with 0 to 99, so a threshold of 120 set
    // first would be cut to 99.
    FThresholdEdit->setRange(1, 127);
    FThresholdEdit->setValue(FState.Threshold);
    Label(G, 12, 90, QStringLiteral("st.threshold"), FThresholdEdit);
    FFadeEdit = NumberEdit(G, 190, 118, FState.FadeText);
    Label(G, 12, 122, QStringLiteral("st.fade"), FFadeEdit);
    FStartCombo = Combo(G, 190, 146, FState.Start);
    Label(G, 12, 150, QStringLiteral("st.start"), FStartCombo);
    FMonitorCombo = Combo(G, 190, 174, FState.Monitor);
    Label(G, 12, 178, QStringLiteral("st.fsmon"), FMonitorCombo);
    FGuestCombo = Combo(G, 190, 202, FState.Guest);
    Label(G, 12, 206, QStringLiteral("st.guestmon"), FGuestCombo);
    FLayoutCheck = new QCheckBox(LpText(QStringLiteral("st.layout")), G);
    FLayoutCheck->setGeometry(12, 232, 473, 20);
    FLayoutCheck->setChecked(FState.SelectLayout);

    FServer = new QGroupBox(FState.ServerCaption, this);
    QWidget *S = FServer;
    // Y is the top of the next row. It is counted up because the variant row is not present in
    // each mode; labels sit 4 pixels lower to line up with the text in their fields.
    int Y = 22;
    FVariantCombo = Combo(S, 190, Y, FState.Variant);
    FVariantLabel = Label(S, 12, Y + 4, QStringLiteral("st.variant"), FVariantCombo);
    FVariantCombo->setEnabled(FState.VariantMode == 2);
    // In mode 0 the hidden row takes no space, so the live output moves up to its place. Modes 1
    // and 2 add 28 + 22 = 50 pixels for the combo and its note.
    if (FState.VariantMode == 0) {
        FVariantCombo->hide();
        FVariantLabel->hide();
    } else {
        Y += 28;
        auto *Note = new QLabel(FState.VariantNote, S);
        Note->setGeometry(190, Y, 295, 16);
        Y += 22;
    }
    FLiveCombo = Combo(S, 190, Y, FState.Live);
    Label(S, 12, Y + 4, QStringLiteral("st.outlive"), FLiveCombo);
    Y += 32;
    FPreviewCombo = Combo(S, 190, Y, FState.Preview);
    Label(S, 12, Y + 4, QStringLiteral("st.outprev"), FPreviewCombo);
    Y += 32;
    FVolEdit = NumberEdit(S, 190, Y, FState.VolText);
    Label(S, 12, Y + 4, QStringLiteral("st.vol"), FVolEdit);
    // The height follows from the last row. In mode 0, Y ends at 22 + 32 + 32 = 86, so the box is
    // 124 high and the dialog 282 + 124 + 52 = 458. In modes 1 and 2 both are 50 more.
    FServer->setGeometry(10, 282, 500, Y + 38);

    const int ClientHeight = FServer->y() + FServer->height() + 52;
    setFixedSize(520, ClientHeight);
    FOk = new QPushButton(LpText(QStringLiteral("st.ok")), this);
    FOk->setGeometry(300, ClientHeight - 38, 100, 28);
    FCancel = new QPushButton(LpText(QStringLiteral("st.cancel")), this);
    FCancel->setGeometry(410, ClientHeight - 38, 100, 28);
    // Enter in a field neither closes nor stores (the dialog keys press the
    // focused button instead); Esc cancels.
    FOk->setAutoDefault(false);
    FOk->setDefault(true);
    FCancel->setAutoDefault(false);
    connect(FOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);

    Hint(FDeviceCombo, QStringLiteral("h.st.device"));
    Hint(FTapEdit, QStringLiteral("h.st.tap"));
    Hint(FThresholdEdit, QStringLiteral("h.st.threshold"));
    Hint(FFadeEdit, QStringLiteral("h.st.fade"));
    Hint(FStartCombo, QStringLiteral("h.st.start"));
    Hint(FMonitorCombo, QStringLiteral("h.st.fsmon"));
    Hint(FGuestCombo, QStringLiteral("h.st.guestmon"));
    Hint(FLayoutCheck, QStringLiteral("h.st.layout"));
    Hint(FVariantCombo, QStringLiteral("h.st.variant"));
    Hint(FLiveCombo, QStringLiteral("h.st.outlive"));
    Hint(FPreviewCombo, QStringLiteral("h.st.outprev"));
    Hint(FVolEdit, QStringLiteral("h.st.vol"));

    // Tab order is the order of the fields on screen.
    QWidget *Order[] = {FDeviceCombo, FTapEdit, FThresholdEdit, FFadeEdit, FStartCombo, FMonitorCombo,
                        FGuestCombo, FLayoutCheck, FVariantCombo, FLiveCombo, FPreviewCombo, FVolEdit,
                        FOk, FCancel};
    // Each call puts one control right after the one before it, so the pairs must be set from
    // first to last. The variant combo stays in the chain even when hidden or disabled; Tab skips
    // it then.
    for (size_t I = 1; I < std::size(Order); ++I)
        setTabOrder(Order[I - 1], Order[I]);
    FDeviceCombo->setFocus();
}

void TSettingsForm::showEvent(QShowEvent *AEvent)
{
    // Done here and not in the constructor because Anchor is set only after construction. It comes
    // before QDialog's own handling, which places a dialog only if it has not been moved yet.
    PlacePadDialog(this, Anchor);
    QDialog::showEvent(AEvent);
    AnnouncePadDialogShown(this, FDeviceCombo);
}

void TSettingsForm::Pull()
{
    // Texts and indexes are taken over as they are; TPadSettingsState::Collect does the checking.
    FState.Device.Index = FDeviceCombo->currentIndex();
    FState.TapText = FTapEdit->text();
    FState.Threshold = FThresholdEdit->value();
    FState.FadeText = FFadeEdit->text();
    FState.Start.Index = FStartCombo->currentIndex();
    FState.Monitor.Index = FMonitorCombo->currentIndex();
    FState.Guest.Index = FGuestCombo->currentIndex();
    FState.SelectLayout = FLayoutCheck->isChecked();
    // A variant that could not be chosen is reported as -1, so that collecting leaves the record's
    // variant alone instead of replacing it with the item shown.
    FState.Variant.Index = FVariantCombo->isEnabled() ? FVariantCombo->currentIndex() : -1;
    FState.Live.Index = FLiveCombo->currentIndex();
    FState.Preview.Index = FPreviewCombo->currentIndex();
    FState.VolText = FVolEdit->text();
}

void TSettingsForm::Collect(TPadSettings &ASettings)
{
    Pull();
    FState.Collect(ASettings);
}

bool EditPadSettings(TPadSettings &ASettings, const QStringList &ADevices, const QStringList &AOutputs,
                     const QString &AServerName, int AVariantMode, const QRect &AAnchor,
                     const TMonitorEntries &AMonitors)
{
    TSettingsForm Form(nullptr, ASettings, ADevices, AOutputs, AServerName, AVariantMode, AMonitors);
    Form.Anchor = AAnchor;
    const bool Ok = Dialogs().ShowModal(QStringLiteral("PadSettings"),
                                        [&Form] { return Form.exec() == QDialog::Accepted; });
    // The form still exists after exec returns, so its controls can be read here.
    if (Ok)
        Form.Collect(ASettings);
    return Ok;
}

bool EditPadSettings(TPadSettings &ASettings, const QStringList &ADevices, const QStringList &AOutputs,
                     const QString &AServerName, int AVariantMode, const QRect &AAnchor)
{
    return EditPadSettings(ASettings, ADevices, AOutputs, AServerName, AVariantMode, AAnchor, ListMonitors());
}

void TSettingsForm::keyPressEvent(QKeyEvent *AEvent)
{
    // Enter in a text field stays there; elsewhere it presses the default button.
    if (PadFieldKeepsEnter(focusWidget(), AEvent->key(), AEvent->modifiers())) {
        // The event ends here: passed on to QDialog, Enter would press the default button and
        // close the dialog.
        AEvent->accept();
        return;
    }
    QDialog::keyPressEvent(AEvent);
}
