// Routines of concerns whose own code is not built yet. Each is inert: it
// changes nothing and reports nothing, so the start and close order run
// through. Each concern moves its routine out of this file when it lands.
#include "mainform.h"

#include "platform/appdirs.h"
#include "platform/inifile.h"

// Locations (settings)
void TMainForm::DetectAndActivateLocation() {}
void TMainForm::StandortLog(const QString &) {}
void TMainForm::ApplyWindowPlace() {}

// Server profiles (settings)
QString TMainForm::BuildWindowTitle(const QString &Suffix) { return QStringLiteral("Kalvora") + Suffix; }
void TMainForm::MigrateLegacySettings() {}
void TMainForm::LoadServerProfile(const QString &) {}
bool TMainForm::ConnectSqlProfile(const QString &, bool) { return false; }
void TMainForm::Settings1Execute() {}

// UI texts and the voice guide
void TMainForm::FieldEnter(QWidget *) {}

// Self-update, update reminder, help and version history
bool TMainForm::SelfUpdateCheck(const QString &) { return false; }
void TMainForm::StartHelpIndexFetch() {}
void TMainForm::StartUpdateReminder() {}
void TMainForm::OpenVersionHistory() {}

// Tabs, presets, on-air screen
void TMainForm::PageCtrlLeftChange() {}
void TMainForm::PreFileNeu(const QString &FileName) { PreDatei = new TIniFile(FileName, false); }
void TMainForm::PreTreeGetEntries() {}
void TMainForm::PresetSave() {}
void TMainForm::CloseOnAirScreen() {}

// Audio
void TMainForm::AudioStartUp() {}
void TMainForm::AudioFree() {}

// Playlists, cue mark, file server, now-playing listener
void TMainForm::InstallCueMark() {}
void TMainForm::FTPSaveListInBackground() {}
void TMainForm::FTPDisconnect() {}
void TMainForm::StartNowPlaying() {}
void TMainForm::StopNowPlaying() {}
