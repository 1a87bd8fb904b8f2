// Audio start-up and close.
#include "mainwindow/shell/mainform.h"
#include "mainwindow/shell/mainhandlerhost.h"

#include "formrecorderhost.h"
#include "mainaudio.h"
#include "mainrecorder.h"
#include "mainwindow/player/mainplayer.h"
#include "mainwindow/shell/mainstate.h"

#include <QPushButton>

namespace {
class TMainAudioHost : public TMainHandlerHost<IMainAudioHost> {
public:
    using TMainHandlerHost::TMainHandlerHost;
    QWidget *RecordButton() override { return Form.bRecord; }
    TStandortIni *MainIni() override { return Form.IniDatei; }
    void Terminate() override { Form.Terminate(); }
    std::unique_ptr<IRecorderHost> NewRecorderHost() override { return std::make_unique<TFormRecorderHost>(Form); }
};
} // namespace

void TMainForm::InstallAudio() {
    if (!FAudioHost)
        FAudioHost = std::make_unique<TMainAudioHost>(*this);
    FAudio = new TMainAudio(*FAudioHost, this);
}

void TMainForm::AudioStartUp() {
    FAudio->StartUp();
    // A failed layer check calls Terminate and returns before any output is opened, so the player
    // is not started then.
    if (!Terminating())
        FMainPlayer->StartUp(FAudio->Output());
}

void TMainForm::AudioFree() {
    // The player goes first: the output is a shared pointer, and Free drops only the audio's own
    // share.
    FMainPlayer->Free();
    FAudio->Free();
}

void TMainForm::ApplyMainOutput() {
    // The player lets go before the old output is reset and a new one opened; AfterOutputChange
    // gets null when opening threw.
    FMainPlayer->BeforeOutputChange();
    FAudio->ApplyMainOutput();
    FMainPlayer->AfterOutputChange(FAudio->Output());
}

// While a recording runs: its level for the meter (the recorder shows the bytes).
bool TMainForm::RecChannelLevel(quint32 &Level) {
    // Null before StartUp and after Free; while a take is still starting, Level returns false and
    // leaves its argument untouched.
    TMainRecorder *rec = FAudio ? FAudio->Recorder() : nullptr;
    return rec && rec->Level(Level);
}
