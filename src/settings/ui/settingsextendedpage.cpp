/*
 * Builds the form of display, Launchpad, reminder, local login and now-playing controls and copies
 * them from and to TSettingsState. The constructor creates and captions the controls, Show fills
 * them, and Pull writes their values back without checking them. Each value has one line in Show
 * and its counterpart in Pull, so a new setting needs both. Edits stay in the widgets until Pull
 * runs.
 */
#include "settingsextendedpage.h"

#include "core/texts/texts.h"
#include "settingsfields.h"
#include "settingsstate.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QSpinBox>

namespace {
// Fallback texts handed to TrOrDefault together with the Launchpad keys.
const QString kLaunchpadHint = QStringLiteral(
    "Use the Launchpad for this server profile: pads, level keys, pad window. Takes effect when the settings are "
    "closed with OK.");
const QString kLaunchpadCapt = QStringLiteral("Use Launchpad");
} // namespace

TSettingsExtendedPage::TSettingsExtendedPage(QWidget *Parent) : QWidget(Parent) {
    auto *form = new QFormLayout(this);
    // The object name must be set before CaptionSettingsBox runs, since the caption and hint are
    // looked up by it.
    Check_VU = NamedWidget(new QCheckBox(this), "Check_VU");
    Check_On_Air_Info = NamedWidget(new QCheckBox(this), "Check_On_Air_Info");
    Check_On_Air_Start = NamedWidget(new QCheckBox(this), "Check_On_Air_Start");
    Check_Open_FTP_Dir_On_Enter = NamedWidget(new QCheckBox(this), "Check_Open_FTP_Dir_On_Enter");
    Check_Vers_Upd_Rem = NamedWidget(new QCheckBox(this), "Check_Vers_Upd_Rem");
    // Rows appear in the order of the addRow calls, not of creation: Check_Vers_Upd_Rem is created
    // above but gets its row after the Launchpad box.
    for (QCheckBox *c : {Check_VU, Check_On_Air_Info, Check_On_Air_Start, Check_Open_FTP_Dir_On_Enter})
        form->addRow(CaptionSettingsBox(c));
    // This box has no entry in the stem table, so CaptionSettingsBox would leave it without text;
    // caption and hint are set directly.
    Check_Launchpad = NamedWidget(new QCheckBox(this), "Check_Launchpad");
    Check_Launchpad->setText(TrOrDefault(QStringLiteral("Set-Ext-Launchpad-Capt"), kLaunchpadCapt));
    Check_Launchpad->setToolTip(TrOrDefault(QStringLiteral("Set-Ext-Launchpad-Hint"), kLaunchpadHint));
    form->addRow(Check_Launchpad);
    form->addRow(CaptionSettingsBox(Check_Vers_Upd_Rem));
    EditRBLocHost = NewSettingsEdit(this, "EditRBLocHost");
    AddSettingsRow(form, EditRBLocHost);
    EditRBLocUser = NewSettingsEdit(this, "EditRBLocUser");
    AddSettingsRow(form, EditRBLocUser);
    EditRBLocPW = NewSettingsEdit(this, "EditRBLocPW", true);
    AddSettingsRow(form, EditRBLocPW);
    SpinNPPort = NewSettingsSpin(this, "SpinNPPort", 1, 65535);
    AddSettingsRow(form, SpinNPPort);
    // Only the caption is set here, as the hint depends on the value and follows in Show.
    CheckNowPlay = NamedWidget(new QCheckBox(Tr(QStringLiteral("Set-NP-ON-Capt")), this), "CheckNowPlay");
    form->addRow(CheckNowPlay);
    CheckNowPlayInt = NamedWidget(new QCheckBox(Tr(QStringLiteral("Set-NP-Int-Capt")), this), "CheckNowPlayInt");
    form->addRow(CheckNowPlayInt);
    AnnounceClickedBoxes(this);
}

// setChecked does not emit clicked, so filling the page triggers none of the announcements hooked
// by AnnounceClickedBoxes.
void TSettingsExtendedPage::Show(const TSettingsState &State) {
    Check_VU->setChecked(State.ShowVU);
    Check_On_Air_Info->setChecked(State.ShowOnAir);
    Check_On_Air_Start->setChecked(State.StartTabOnAir);
    Check_Open_FTP_Dir_On_Enter->setChecked(State.OpenFtpFolderOnEnter);
    Check_Launchpad->setChecked(State.LaunchpadOn);
    Check_Vers_Upd_Rem->setChecked(State.VersUpdRem);
    EditRBLocHost->setText(State.BossLSite);
    EditRBLocUser->setText(State.BossLUser);
    EditRBLocPW->setText(State.BossLPass);
    // The spin box limits the value to 1 to 65535: a stored 0 is shown as 1, and Pull then returns
    // 1.
    SpinNPPort->setValue(State.NPPort);
    // Their hints tell the state the dialog was opened with.
    CheckNowPlay->setChecked(State.NPOn);
    CheckNowPlay->setToolTip(TrBool(State.NPOn, QStringLiteral("Set-NP-ON-Hint")));
    CheckNowPlayInt->setChecked(State.NPInt);
    CheckNowPlayInt->setToolTip(TrBool(State.NPInt, QStringLiteral("Set-NP-Int-Hint")));
}

void TSettingsExtendedPage::Pull(TSettingsState &State) {
    State.ShowVU = Check_VU->isChecked();
    State.ShowOnAir = Check_On_Air_Info->isChecked();
    State.StartTabOnAir = Check_On_Air_Start->isChecked();
    State.OpenFtpFolderOnEnter = Check_Open_FTP_Dir_On_Enter->isChecked();
    State.LaunchpadOn = Check_Launchpad->isChecked();
    State.VersUpdRem = Check_Vers_Upd_Rem->isChecked();
    State.BossLSite = EditRBLocHost->text();
    State.BossLUser = EditRBLocUser->text();
    State.BossLPass = EditRBLocPW->text();
    State.NPPort = SpinNPPort->value();
    State.NPOn = CheckNowPlay->isChecked();
    State.NPInt = CheckNowPlayInt->isChecked();
}
