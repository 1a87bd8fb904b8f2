// Audio start-up and close, and the "#EXTINF" line from a file's own tags.
#include "mainwindow/shell/mainform.h"

#include "mainaudio.h"
#include "mainwindow/shell/mainstate.h"
#include "mainwindow/audio/rules/trackinfo.h"

void TMainForm::AudioStartUp() { FAudio->StartUp(); }

void TMainForm::AudioFree() { FAudio->Free(); }

void TMainForm::ApplyMainOutput() { FAudio->ApplyMainOutput(); }

bool TMainForm::TrkGetInfo(const QString &LocalFile, QString &ExtInf, int &ImgIdx, const QString &DrivePath) {
    return TrackInfoFromFile(LocalFile, ExtInf, ImgIdx, DrivePath, StationID);
}
