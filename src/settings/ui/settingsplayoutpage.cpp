/*
 * Builds a form of one check box, one port spin box and a series of text fields, and copies them
 * to and from the settings state. Show has to run before Pull, because Pull copies every control
 * back: on a page not yet filled it would overwrite the state with empty texts. Neither method
 * touches an INI file; that is left to the state's Load and Save.
 */
#include "settingsplayoutpage.h"

#include "settingsfields.h"
#include "settingsstate.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QSpinBox>

TSettingsPlayoutPage::TSettingsPlayoutPage(QWidget *Parent) : QWidget(Parent) {
    auto *form = new QFormLayout(this);
    Check_Boss = NamedWidget(new QCheckBox(this), "Check_Boss");
    CaptionSettingsBox(Check_Boss);
    form->addRow(Check_Boss);
    EditBossSite = NewSettingsEdit(this, "EditBossSite");
    AddSettingsRow(form, EditBossSite);
    EditBossUser = NewSettingsEdit(this, "EditBossUser");
    AddSettingsRow(form, EditBossUser);
    EditBossPass = NewSettingsEdit(this, "EditBossPass", true);
    AddSettingsRow(form, EditBossPass);
    EditSQLHost = NewSettingsEdit(this, "EditSQLHost");
    AddSettingsRow(form, EditSQLHost);
    // These limits equal the range PortOk accepts. QSpinBox::setValue clamps, so a stored port of
    // 70000 is shown as 65535, and Pull then hands 65535 on.
    SpinSQLPort = NewSettingsSpin(this, "SpinSQLPort", 1, 65535);
    AddSettingsRow(form, SpinSQLPort);
    EditSQLDb = NewSettingsEdit(this, "EditSQLDb");
    AddSettingsRow(form, EditSQLDb);
    EditSQLUser = NewSettingsEdit(this, "EditSQLUser");
    AddSettingsRow(form, EditSQLUser);
    EditSQLPass = NewSettingsEdit(this, "EditSQLPass", true);
    AddSettingsRow(form, EditSQLPass);
    EditRelayLink = NewSettingsEdit(this, "EditRelayLink");
    AddSettingsRow(form, EditRelayLink);
    EditTriggerLink = NewSettingsEdit(this, "EditTriggerLink");
    AddSettingsRow(form, EditTriggerLink);
    EditStationLive = NewSettingsEdit(this, "EditStationLive");
    AddSettingsRow(form, EditStationLive);
    AnnounceClickedBoxes(this);
}

void TSettingsPlayoutPage::Show(const TSettingsState &State) {
    Check_Boss->setChecked(State.BossTab);
    EditBossSite->setText(State.BossSite);
    EditBossUser->setText(State.BossUser);
    EditBossPass->setText(State.BossPass);
    EditSQLHost->setText(State.SQLHost);
    SpinSQLPort->setValue(State.SQLPort);
    EditSQLDb->setText(State.SQLDB);
    EditSQLUser->setText(State.SQLUser);
    EditSQLPass->setText(State.SQLPass);
    EditRelayLink->setText(State.RelayRoot);
    EditTriggerLink->setText(State.TriggerRoot);
    EditStationLive->setText(State.StationLive);
}

// Texts go over as typed, spaces included. Save later trims BossSite, SQLHost and StationLive,
// while user names, passwords and the relay and trigger links are passed on untrimmed.
void TSettingsPlayoutPage::Pull(TSettingsState &State) {
    State.BossTab = Check_Boss->isChecked();
    State.BossSite = EditBossSite->text();
    State.BossUser = EditBossUser->text();
    State.BossPass = EditBossPass->text();
    State.SQLHost = EditSQLHost->text();
    State.SQLPort = SpinSQLPort->value();
    State.SQLDB = EditSQLDb->text();
    State.SQLUser = EditSQLUser->text();
    State.SQLPass = EditSQLPass->text();
    State.RelayRoot = EditRelayLink->text();
    State.TriggerRoot = EditTriggerLink->text();
    State.StationLive = EditStationLive->text();
}
