// Routines of concerns whose own code is not built yet. Each is inert: it
// changes nothing and reports nothing, so the start and close order run
// through. Each concern moves its routine out of this file when it lands.
#include "mainform.h"

#include "platform/inifile.h"

// Settings dialog
void TMainForm::Settings1Execute() {}

// Self-update, update reminder, help and version history
bool TMainForm::SelfUpdateCheck(const QString &) { return false; }
void TMainForm::StartHelpIndexFetch() {}
void TMainForm::StartUpdateReminder() {}
void TMainForm::OpenVersionHistory() {}

// Tabs, presets
void TMainForm::PageCtrlLeftChange() {}
void TMainForm::PreFileNeu(const QString &FileName) { PreDatei = new TIniFile(FileName, false); }
void TMainForm::PreTreeGetEntries() {}
void TMainForm::PresetSave() {}

// Audio
void TMainForm::AudioStartUp() {}
void TMainForm::AudioFree() {}

// Player, recorder and listener messages: what the main timer calls of them
void TMainForm::PlayerDisplayTick() {}
bool TMainForm::RecChannelLevel(quint32 &) { return false; }
void TMainForm::ShowMsgForm() {}

// Playlist times, tag reading, command entries and the file tab: what the
// playlist routines call of them
void TMainForm::CalcPlaylistTimes() {}
bool TMainForm::TrkGetInfo(const QString &, QString &, int &, const QString &) { return false; }
bool TMainForm::List_EditCommand(QTreeWidgetItem *) { return false; }
QTreeWidgetItem *TMainForm::List_InsCommand(int) { return nullptr; }
void TMainForm::BOSS_EditCommand(QTreeWidgetItem *, bool) {}
bool TMainForm::BOSS_InsWizardCommand(int, bool) { return false; }
bool TMainForm::ShowFtpFolder(const QString &) { return false; }
