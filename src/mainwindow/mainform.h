#pragma once
// The program's one main window. Its routines are spread over files by
// concern (mainform_*.cpp); the shared state lives here and in mainstate.h.

#include "core/kvxshared.h"
#include "core/settings/serverprofiles.h"

#include <QLabel>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QStatusBar>
#include <QStringList>
#include <QTabWidget>
#include <QTimer>
#include <QWidget>
#include <memory>

class TIniFile;
class TStandortIni;
class TSpeakThread;
class TDBConnection;
class IProfileLinks;

struct TWaveForm {
    int Top = 0, Bot = 0;
};

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(QWidget *Parent = nullptr);
    ~TMainForm() override;

    // Life cycle
    void FormCreate();
    void FormShow();
    bool FormCloseQuery();
    void FormDestroy();
    void FormAdjColors();
    void zzz(int Duration);
    void LoadTrans();
    bool Terminating() const { return FTerminating; }
    // Ends the program before the window is shown (the self-update hand-off).
    void Terminate();

    // Style: "Windows10 Dark" (default) or "Windows10".
    QString StyleName() const { return FStyleName; }
    void SetStyleName(const QString &Name);

    // Shared state
    TStandortIni *IniDatei = nullptr;
    TIniFile *ServersIni = nullptr;
    TIniFile *PreDatei = nullptr;
    QStringList *PresInUse = nullptr;
    TSpeakThread *VoiceThread = nullptr;
    TSpeakThread *SpeakProc() const { return VoiceThread; }

    QString BOSS_Site, BOSS_User, BOSS_Pass, BOSS_L_Site, BOSS_L_User, BOSS_L_Pass;
    QList<TWaveForm> WaveForm;
    int OldWavePos = -1;
    QList<TpCuePoint> CuePoints;
    bool FClosing = false;
    QPoint FLastMousePos;
    bool FMsgPhase = false;
    float FVUPeakL = 0, FVUPeakR = 0;
    int FVUPeakTickL = 0, FVUPeakTickR = 0;
    int FVLEOrigRow = -1;
    QString FVLEOrigValue;

    QColor FieldColor, FocusColor;

    // Controls that the start and close order touch; the full window is laid
    // out in mainform_layout.cpp.
    QTabWidget *PageCtrlLeft = nullptr;
    QWidget *TabPlay = nullptr;
    QWidget *TabOnAirPL = nullptr;
    QTabWidget *PageCtrlSrc = nullptr;
    QWidget *TabBoss = nullptr;
    QWidget *PnlTop = nullptr;
    QWidget *PnlTopTitles = nullptr;
    QLabel *PnlPlay = nullptr;
    QLabel *PnlPreset = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QTimer *Timer1 = nullptr;

    // Visibility as the start order sets it (Qt's isVisible() also needs a shown parent).
    bool TabBossVisible() const { return FTabBossVisible; }
    bool TabOnAirPLVisible() const { return FTabOnAirPLVisible; }
    bool PnlTopVisible() const { return FPnlTopVisible; }
    void SetTabBossVisible(bool V);
    void SetTabOnAirPLVisible(bool V);
    void SetPnlTopVisible(bool V);

    // Profile section of the active server profile in "Servers.ini".
    QString ProfileSection() const;

    // Routines of other concerns that the start and close order call.
    QString BuildWindowTitle(const QString &Suffix);
    void ApplyWindowPlace();
    void StandortLog(const QString &Reason);
    void DetectAndActivateLocation();
    void MigrateLegacySettings();
    void LoadServerProfile(const QString &Section);
    bool ConnectSqlProfile(const QString &Section, bool ShowError);
    bool SelfUpdateCheck(const QString &UpdateFolder);
    void StartHelpIndexFetch();
    void InitVoice();
    void StartUpdateReminder();
    void OpenVersionHistory();
    void Settings1Execute();
    void PageCtrlLeftChange();
    void FieldEnter(QWidget *Control);
    void PreFileNeu(const QString &FileName);
    void PreTreeGetEntries();
    void PresetSave();
    void AudioStartUp();
    void AudioFree();
    void InstallCueMark();
    void FTPSaveListInBackground();
    void FTPDisconnect();
    void StopSpeech();
    bool SpeechToggleOn() const;
    void StartNowPlaying();
    void StopNowPlaying();
    void CloseOnAirScreen();

    // Server profiles and locations
    TServerProfile Profile;                // the active profile as last loaded
    TDBConnection *FDConnection1 = nullptr; // the main track-database connection
    QString WindowTitlePart(const QString &Suffix) const;
    void MigrateProfileRoots(const QString &Section);
    bool TagsAvailable();
    void ApplyProfileTabs(const QString &Section);
    void ConnectProfileAsync(const QString &Section, bool ShowError, bool ConnectFtp);
    void SwitchServerProfile(const QString &NewProfile);
    void ResetNowPlaying();
    // The one place where the loaded playout instances and backend kind are
    // handed to the playout backend.
    void HandProfileToBackend();
    void SetProfileLinks(std::shared_ptr<IProfileLinks> Links);
    IProfileLinks &ProfileLinks();
    // Steps of other concerns that the profile routines call.
    bool FTPIsConnected();
    bool FTPDoConnect();
    void LoadRoots(const QString &Section);
    void BuildMsgPanel();
    void ResetCueMark();
    void OnAir_RefreshList();
    void SetPanelDir(const QString &PanelName, const QString &Dir);

protected:
    void showEvent(QShowEvent *Event) override;
    void closeEvent(QCloseEvent *Event) override;

private:
    void CreateControls();
    void EnsureSettingsMenuItem();

    bool FTerminating = false;
    bool FShown = false;
    bool FDestroyed = false;
    bool FTabBossVisible = true, FTabOnAirPLVisible = false, FPnlTopVisible = false;
    QString FStyleName = QStringLiteral("Windows10 Dark");
    // Server profiles and locations
    std::shared_ptr<IProfileLinks> FProfileLinks;
    std::shared_ptr<TDBConnection> FDBConnection;
    QString FTransKind = QStringLiteral("radioboss");
    bool FTransLaunchpad = false;
};

// The one main window (nullptr before it exists and after it is gone).
extern TMainForm *MainForm;

// Log the exception and show the standard error box.
void AppException(const char *ClassName, const QString &Message);
