#pragma once
// The settings dialog's second page: the playout system (its tab, address,
// login), the track database and the relay, trigger and live-stream links.

#include "settingspage.h"

#include <QWidget>

class QCheckBox;
class QLineEdit;
class QSpinBox;

class TSettingsPlayoutPage : public QWidget, public ISettingsPage {
public:
    explicit TSettingsPlayoutPage(QWidget *Parent = nullptr);

    void Show(const TSettingsState &State) override;
    void Pull(TSettingsState &State) override;

    QCheckBox *Check_Boss = nullptr;
    QLineEdit *EditBossSite = nullptr, *EditBossUser = nullptr, *EditBossPass = nullptr;
    QLineEdit *EditSQLHost = nullptr;
    QSpinBox *SpinSQLPort = nullptr;
    QLineEdit *EditSQLDb = nullptr, *EditSQLUser = nullptr, *EditSQLPass = nullptr;
    QLineEdit *EditRelayLink = nullptr, *EditTriggerLink = nullptr, *EditStationLive = nullptr;
};
