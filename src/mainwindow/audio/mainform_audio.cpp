// Audio start-up and close, and the "#EXTINF" line from a file's own tags.
#include "mainwindow/shell/mainform.h"

#include "mainaudio.h"
#include "mainrecorder.h"
#include "mainwindow/player/mainplayer.h"
#include "mainwindow/shell/mainstate.h"
#include "mainwindow/audio/rules/trackinfo.h"

void TMainForm::AudioStartUp() {
    FAudio->StartUp();
    if (!Terminating())
        FMainPlayer->StartUp(FAudio->Output());
}

void TMainForm::AudioFree() {
    FMainPlayer->Free();
    FAudio->Free();
}

void TMainForm::ApplyMainOutput() {
    const bool had = FMainPlayer->HasChannel();
    FMainPlayer->SetOutput(nullptr);
    FAudio->ApplyMainOutput(had);
    FMainPlayer->SetOutput(FAudio->Output());
}

// While a recording runs: its level for the meter (the recorder shows the bytes).
bool TMainForm::RecChannelLevel(quint32 &Level) {
    TMainRecorder *rec = FAudio ? FAudio->Recorder() : nullptr;
    return rec && rec->Level(Level);
}

bool TMainForm::TrkGetInfo(const QString &LocalFile, QString &ExtInf, int &ImgIdx, const QString &DrivePath) {
    return TrackInfoFromFile(LocalFile, ExtInf, ImgIdx, DrivePath, StationID);
}
