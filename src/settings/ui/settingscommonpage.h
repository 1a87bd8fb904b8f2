#pragma once
// The settings dialog's first page: the file server (host, port, transfer
// mode, login, FTPS, server root and start folder) and the root mapping.
// The transfer-mode switch is a rule of the state: a click hands the mode to
// the dialog, which pulls the file-server fields, switches and shows them again.

#include "settingspage.h"

#include <QWidget>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class TRootMapFrame;

class TSettingsCommonPage : public QWidget, public ISettingsPage {
public:
    TSettingsCommonPage(std::function<void(int)> ModeClicked, QWidget *Parent = nullptr);

    void Show(const TSettingsState &State) override;
    void Pull(TSettingsState &State) override;

    // The fields the transfer-mode switch changes (the mode's button too).
    void ShowFileServer(const TSettingsState &State);
    void PullFileServer(TSettingsState &State) const;
    // The two folders as they were stored (with their "/").
    void ShowFolders(const TSettingsState &State);
    // The host field, or the local mode's button when the host is disabled.
    void FocusFirst();

    QLineEdit *EditHost = nullptr;
    QLabel *LblHost = nullptr;
    QSpinBox *SpinPort = nullptr;
    QGroupBox *GBModus = nullptr;
    QRadioButton *RBActive = nullptr, *RBPassive = nullptr, *RBAuto = nullptr, *RBSFTP = nullptr, *RBLocal = nullptr;
    QLineEdit *EditUser = nullptr, *EditPass = nullptr;
    QCheckBox *Check_FTPS = nullptr;
    QLineEdit *EditFtpRoot = nullptr, *EditFtpInitial = nullptr;
    TRootMapFrame *RootFrame = nullptr;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    QButtonGroup *FModes = nullptr;
};
