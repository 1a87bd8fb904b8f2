/*
 * Builds the file-server form, fills it from a TSettingsState with Show and reads it back with
 * Pull. The transfer mode is held as the id of the ticked button in FModes. A click on a mode
 * button only calls ModeClicked; the dialog answers with PullFileServer, changes the state and
 * calls ShowFileServer, which rewrites and enables or disables the fields. Show ticks buttons with
 * setChecked, which emits no idClicked, so filling the page starts no further mode switch.
 */
#include "settingscommonpage.h"

#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "rootmapframe.h"
#include "settingsfields.h"
#include "settingsstate.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>

TSettingsCommonPage::TSettingsCommonPage(std::function<void(int)> ModeClicked, QWidget *Parent) : QWidget(Parent) {
    auto *form = new QFormLayout(this);
    EditHost = NewSettingsEdit(this, "EditHost");
    // The label is kept because ShowFileServer gives it another caption in local mode.
    AddSettingsRow(form, EditHost, &LblHost);
    SpinPort = NewSettingsSpin(this, "SpinPort", 1, 65535);
    AddSettingsRow(form, SpinPort);
    GBModus = NamedWidget(new QGroupBox(this), "GBModus");
    GBModus->setToolTip(Tr(QStringLiteral("Set-FTP-Mode-Hint")));
    {
        auto *gl = new QHBoxLayout(GBModus);
        FModes = new QButtonGroup(GBModus);
        QRadioButton **rbs[] = {&RBActive, &RBPassive, &RBAuto, &RBSFTP, &RBLocal};
        const char *names[] = {"RBActive", "RBPassive", "RBAuto", "RBSFTP", "RBLocal"};
        // The index is both the button id and the FTPMode value, from 0 for RBActive to 4 for
        // RBLocal. Both arrays must keep this order, or a click reports the wrong mode.
        for (int i = 0; i < 5; ++i) {
            auto *rb = NamedWidget(new QRadioButton(GBModus), names[i]);
            CaptionSettingsBox(rb);
            gl->addWidget(rb);
            FModes->addButton(rb, i);
            *rbs[i] = rb;
        }
        connect(FModes, &QButtonGroup::idClicked, this, [ModeClicked](int Id) {
            if (ModeClicked)
                ModeClicked(Id);
        });
    }
    form->addRow(GBModus);
    EditUser = NewSettingsEdit(this, "EditUser");
    AddSettingsRow(form, EditUser);
    EditPass = NewSettingsEdit(this, "EditPass", true);
    AddSettingsRow(form, EditPass);
    Check_FTPS = NamedWidget(new QCheckBox(Tr(QStringLiteral("Set-FTP-FTPS-Capt")), this), "Check_FTPS");
    form->addRow(Check_FTPS);
    EditFtpRoot = NewSettingsEdit(this, "EditFtpRoot");
    AddSettingsRow(form, EditFtpRoot);
    EditFtpInitial = NewSettingsEdit(this, "EditFtpInitial");
    AddSettingsRow(form, EditFtpInitial);
    RootFrame = new TRootMapFrame(this);
    form->addRow(RootFrame);
    RootFrame->LBRoots->installEventFilter(this);
    // Comes last because it hooks only the check boxes that exist at the time of the call.
    AnnounceClickedBoxes(this);
}

void TSettingsCommonPage::ShowFileServer(const TSettingsState &State) {
    const bool local = State.FTPMode == smLocal;
    // A mode outside 0 to 4 still ticks a button: 7 ticks RBLocal, and Pull then writes 4 back to
    // the state.
    FModes->button(qBound(0, State.FTPMode, 4))->setChecked(true);
    EditHost->setText(State.FTPHost);
    EditHost->setEnabled(State.HostEnabled());
    ApplySettingsStem(EditHost, LblHost, local ? "Set-FTL-Host" : "Set-FTP-Host");
    SpinPort->setValue(State.FTPPort);
    SpinPort->setEnabled(State.LoginEnabled());
    EditUser->setEnabled(State.LoginEnabled());
    EditPass->setEnabled(State.LoginEnabled());
    Check_FTPS->setEnabled(State.FTPSEnabled());
    EditFtpRoot->setText(State.FTPRoot);
    EditFtpRoot->setEnabled(State.RootEnabled());
}

void TSettingsCommonPage::Show(const TSettingsState &State) {
    ShowFileServer(State);
    Check_FTPS->setChecked(State.FTPS);
    Check_FTPS->setToolTip(TrBool(Check_FTPS->isChecked(), QStringLiteral("Set-FTP-FTPS-Hint")));
    EditUser->setText(State.FTPUser);
    EditPass->setText(State.FTPPass);
    EditFtpInitial->setText(State.FTPInitial);
    RootFrame->ShowRoots(State.Roots);
}

// FTPMode is left out on purpose of order: during a mode click the new button is already ticked,
// while the state must still hold the mode being left when SetMode is called.
void TSettingsCommonPage::PullFileServer(TSettingsState &State) const {
    State.FTPHost = EditHost->text();
    State.FTPPort = SpinPort->value();
    State.FTPS = Check_FTPS->isChecked();
    State.FTPUser = EditUser->text();
    State.FTPPass = EditPass->text();
    State.FTPRoot = EditFtpRoot->text();
    State.FTPInitial = EditFtpInitial->text();
}

void TSettingsCommonPage::Pull(TSettingsState &State) {
    // Every mode change went through the state's switch, which ticked the
    // button of the mode it left there.
    if (FModes->checkedId() >= 0)
        State.FTPMode = FModes->checkedId();
    PullFileServer(State);
    State.Roots = RootFrame->State();
}

void TSettingsCommonPage::ShowFolders(const TSettingsState &State) {
    EditFtpRoot->setText(State.FTPRoot);
    EditFtpInitial->setText(State.FTPInitial);
}

// Depends on the enabled state set by ShowFileServer, so the page must be shown first.
void TSettingsCommonPage::FocusFirst() { EditHost->isEnabled() ? EditHost->setFocus() : RBLocal->setFocus(); }

bool TSettingsCommonPage::eventFilter(QObject *Watched, QEvent *Event) {
    // The root list is announced by its selected line (its hint when none is
    // selected), after the general announcement of the entered control.
    if (Watched == RootFrame->LBRoots && Event->type() == QEvent::FocusIn) {
        // Queued, so it speaks after the focus event has been handled. By then the focus may have
        // moved on, hence the second hasFocus test; the call is dropped if the page is gone.
        QMetaObject::invokeMethod(this, [this] {
            if (const QListWidgetItem *it = RootFrame->LBRoots->currentItem(); it && RootFrame->LBRoots->hasFocus())
                StatusNew(it->text());
        }, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(Watched, Event);
}
