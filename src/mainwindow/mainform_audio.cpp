// Audio start-up and close, and the "#EXTINF" line from a file's own tags.
#include "mainform.h"

#include "mainaudio.h"
#include "mainstate.h"
#include "trackinfo.h"

void TMainForm::AudioStartUp() { FAudio->StartUp(); }

void TMainForm::AudioFree() { FAudio->Free(); }

void TMainForm::ApplyMainOutput() { FAudio->ApplyMainOutput(); }

bool TMainForm::TrkGetInfo(const QString &LocalFile, QString &ExtInf, int &ImgIdx, const QString &DrivePath) {
    return TrackInfoFromFile(LocalFile, ExtInf, ImgIdx, DrivePath, StationID);
}
