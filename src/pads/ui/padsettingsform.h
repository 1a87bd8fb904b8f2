#pragma once
// The Launchpad settings dialog: device profile, tap time, threshold, fade of
// function key 7, start mode, the two monitors, and the pad outputs of the
// active server profile. It edits one record and touches no file; the host
// reads the record before and stores and applies it after OK.

#include "pads/ui/padsettingsstate.h"

#include <QDialog>
#include <QRect>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

class TSettingsForm : public QDialog {
    Q_OBJECT
public:
    TSettingsForm(QWidget *AOwner, const TPadSettings &ASettings, const QStringList &ADevices,
                  const QStringList &AOutputs, const QString &AServerName, int AVariantMode,
                  const TMonitorEntries &AMonitors);

    // The controls read back into the state, then into the record.
    void Collect(TPadSettings &ASettings);
    const TPadSettingsState &State() const { return FState; }

    QRect Anchor;

    QComboBox *FDeviceCombo = nullptr, *FVariantCombo = nullptr, *FLiveCombo = nullptr, *FPreviewCombo = nullptr,
              *FStartCombo = nullptr, *FMonitorCombo = nullptr, *FGuestCombo = nullptr;
    QLineEdit *FTapEdit = nullptr, *FFadeEdit = nullptr, *FVolEdit = nullptr;
    QSpinBox *FThresholdEdit = nullptr;
    QPushButton *FOk = nullptr, *FCancel = nullptr;
    QLabel *FVariantLabel = nullptr;
    QCheckBox *FLayoutCheck = nullptr;

protected:
    void showEvent(QShowEvent *AEvent) override;
    void keyPressEvent(QKeyEvent *AEvent) override;

private:
    void Build();
    void Pull();
    // Ctrl+Tab (ADelta 1) and Ctrl+Shift+Tab (-1): the focus to the first
    // control of the next or previous page (the group boxes), said with the
    // page's name in one text.
    void StepPageSaid(int ADelta);

    TPadSettingsState FState;
    QGroupBox *FGeneral = nullptr, *FServer = nullptr;
};

// Opens the dialog modally over AAnchor; on OK the record gets what was
// chosen and the result is true. AMonitors: the system's monitors.
bool EditPadSettings(TPadSettings &ASettings, const QStringList &ADevices, const QStringList &AOutputs,
                     const QString &AServerName, int AVariantMode, const QRect &AAnchor,
                     const TMonitorEntries &AMonitors);
// The same with the monitors of the running system.
bool EditPadSettings(TPadSettings &ASettings, const QStringList &ADevices, const QStringList &AOutputs,
                     const QString &AServerName, int AVariantMode, const QRect &AAnchor);

// Places ADialog over ARect on the monitor that holds it (empty: left alone).
void PlacePadDialog(QWidget *ADialog, const QRect &ARect);
