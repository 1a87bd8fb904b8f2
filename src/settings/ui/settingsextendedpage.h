#pragma once
// The settings dialog's last page: display switches (VU meter, on-air info,
// start tab, folders on Enter), the Launchpad, the update reminder, the local
// playout instance and the now-playing listener.

#include "settingspage.h"

#include <QWidget>

class QCheckBox;
class QLineEdit;
class QSpinBox;

class TSettingsExtendedPage : public QWidget, public ISettingsPage {
public:
    explicit TSettingsExtendedPage(QWidget *Parent = nullptr);

    void Show(const TSettingsState &State) override;
    void Pull(TSettingsState &State) override;

    QCheckBox *Check_VU = nullptr, *Check_On_Air_Info = nullptr, *Check_On_Air_Start = nullptr,
              *Check_Open_FTP_Dir_On_Enter = nullptr, *Check_Launchpad = nullptr, *Check_Vers_Upd_Rem = nullptr;
    QLineEdit *EditRBLocHost = nullptr, *EditRBLocUser = nullptr, *EditRBLocPW = nullptr;
    QSpinBox *SpinNPPort = nullptr;
    QCheckBox *CheckNowPlay = nullptr, *CheckNowPlayInt = nullptr;
};
