#pragma once
// The settings dialog: one server profile (file server, playout instances,
// track database, display and listener options) and the workstation's own
// settings (voice guide, language, audio devices, display switches) on five
// pages. Nothing is stored before the save button; Escape discards all but
// the live changes of speech and audio devices.

#include "settingslive.h"
#include "settingsstate.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QTabWidget;
class TRootMapFrame;

class TFormSettings : public QDialog {
public:
    // Section: "Server:" + the edited profile. Voice and Audio may be null
    // (then the live changes are left out).
    TFormSettings(TIniFile &Servers, TIniFile &MainIni, const QString &Section, const TSettingsState::TInUse &InUse,
                  IVoiceSettingsHost *Voice, IAudioSettingsHost *Audio, QWidget *Parent = nullptr);

    const TSettingsState &State() const { return FState; }
    // Every text key the dialog looks up (the language files must hold them).
    static QStringList TextKeys();

    // Handlers by the names the dialog's controls use.
    void ButtonSaveClick();
    void ModeClick(int Mode);
    void Combo_LanguageSelect();
    void CheckSpkInitClick();
    void ComboSpkChanSelect();
    void ComboSpkVoiceSelect();
    void TrackSpkSpdTracking();
    void TrackSpkVolTracking();
    void FormatClick(int Format);
    void TrackRecVolChange();
    void cbInputClick();
    void cbOutputClick();

    // Page TabPrefCommon
    QLineEdit *EditHost = nullptr;
    QLabel *LblHost = nullptr;
    QSpinBox *SpinPort = nullptr;
    QGroupBox *GBModus = nullptr;
    QRadioButton *RBActive = nullptr, *RBPassive = nullptr, *RBAuto = nullptr, *RBSFTP = nullptr, *RBLocal = nullptr;
    QLineEdit *EditUser = nullptr, *EditPass = nullptr;
    QCheckBox *Check_FTPS = nullptr;
    QLineEdit *EditFtpRoot = nullptr, *EditFtpInitial = nullptr;
    TRootMapFrame *RootFrame = nullptr;
    // Page TabPrefRB
    QCheckBox *Check_Boss = nullptr;
    QLineEdit *EditBossSite = nullptr, *EditBossUser = nullptr, *EditBossPass = nullptr;
    QLineEdit *EditSQLHost = nullptr;
    QSpinBox *SpinSQLPort = nullptr;
    QLineEdit *EditSQLDb = nullptr, *EditSQLUser = nullptr, *EditSQLPass = nullptr;
    QLineEdit *EditRelayLink = nullptr, *EditTriggerLink = nullptr, *EditStationLive = nullptr;
    // Page TabPrefSpeak
    QCheckBox *CheckSpkInit = nullptr, *CheckSpkActive = nullptr, *Check_Mouse_Move = nullptr;
    QComboBox *Combo_Language = nullptr, *ComboSpkChan = nullptr, *ComboSpkVoice = nullptr;
    QSlider *TrackSpkSpd = nullptr, *TrackSpkVol = nullptr;
    QComboBox *Combo_SpellLevel = nullptr;
    // Page TabPrefAudio
    QGroupBox *gbFormat = nullptr;
    QRadioButton *rbOGG = nullptr, *rbMP3 = nullptr, *rbACM = nullptr;
    QSlider *TrackRecVol = nullptr;
    QComboBox *cbInput = nullptr, *cbOutput = nullptr;
    // Page TabPrefExtended
    QCheckBox *Check_VU = nullptr, *Check_On_Air_Info = nullptr, *Check_On_Air_Start = nullptr,
              *Check_Open_FTP_Dir_On_Enter = nullptr, *Check_Launchpad = nullptr, *Check_Vers_Upd_Rem = nullptr;
    QLineEdit *EditRBLocHost = nullptr, *EditRBLocUser = nullptr, *EditRBLocPW = nullptr;
    QSpinBox *SpinNPPort = nullptr;
    QCheckBox *CheckNowPlay = nullptr, *CheckNowPlayInt = nullptr;

    QTabWidget *PageCtrlSet = nullptr;
    QWidget *TabPrefCommon = nullptr, *TabPrefRB = nullptr, *TabPrefSpeak = nullptr, *TabPrefAudio = nullptr,
            *TabPrefExtended = nullptr;
    QPushButton *ButtonSave = nullptr;

protected:
    void keyPressEvent(QKeyEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void BuildPages();
    void ShowValues();
    void ShowFileServer();
    void PullFileServer();
    void Pull();
    void LoadVoicePage();
    void LoadAudioPage();
    void EnableSpeechControls();
    void OpenOutputOn(const QString &Device, bool AtCreation);

    TIniFile &FServers;
    TIniFile &FMainIni;
    QString FSection;
    TSettingsState::TInUse FInUse;
    IVoiceSettingsHost *FVoice;
    IAudioSettingsHost *FAudio;
    TSettingsState FState;
    bool FLoading = true;
    // What was last handed to the speech thread, so that saving waits until
    // the thread has taken it over.
    QString FQueuedOut, FQueuedVoice;
    int FQueuedRate = kNothingQueued, FQueuedVol = kNothingQueued;
    static constexpr int kNothingQueued = -1000;
    void WaitForSpeechThread(TSpeakThread *T) const;
};
