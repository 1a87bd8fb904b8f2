// The main window's routines of the presets: they forward to the preset tree's object.
#include "mainwindow/shell/mainform.h"
#include "presettree.h"

void TMainForm::OpenPresetsFile(const QString &Section) { FPresets->OpenFile(Section); }
void TMainForm::PreFileNeu(const QString &FileName) { FPresets->PreFileNeu(FileName); }
void TMainForm::PreTreeGetEntries() { FPresets->PreTreeGetEntries(); }
void TMainForm::PresetSave() { FPresets->PresetSave(); }
