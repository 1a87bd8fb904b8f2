#pragma once
// The settings dialog's audio page: the voice-track recording format, level
// and input device, and the output of the program's player. Every choice
// takes effect at once through the audio host (Escape keeps it for the run);
// saving stores what the page shows.

#include "settingslive.h"
#include "settingspage.h"

#include <QWidget>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QRadioButton;
class QSlider;

class TSettingsAudioPage : public QWidget, public ISettingsPage {
public:
    // Audio may be null (the devices are then only listed, nothing is opened).
    explicit TSettingsAudioPage(IAudioSettingsHost *Audio, QWidget *Parent = nullptr);

    // The format ticked is State's (the dialog puts the one in use there);
    // a stored device that is not listed shows the first one.
    void Show(const TSettingsState &State) override;
    void Pull(TSettingsState &State) override;
    // At creation: recording starts on the input shown, the output re-opens
    // on the output shown with what plays carried on.
    void OpenDevices();

    // Handlers by the names the page's controls use.
    void FormatClick(int Format);
    void TrackRecVolChange();
    void cbInputClick();
    void cbOutputClick();

    QGroupBox *gbFormat = nullptr;
    QRadioButton *rbOGG = nullptr, *rbMP3 = nullptr, *rbACM = nullptr;
    QSlider *TrackRecVol = nullptr;
    QComboBox *cbInput = nullptr, *cbOutput = nullptr;

private:
    void OpenOutputOn(const QString &Device, bool AtCreation);

    IAudioSettingsHost *FAudio;
    QButtonGroup *FFormats = nullptr;
    // Showing values moves the level bar; only the presenter's moves are live changes.
    bool FShowing = false;
};
