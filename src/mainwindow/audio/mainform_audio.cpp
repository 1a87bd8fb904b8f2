// Audio start-up and close, and the "#EXTINF" line from a file's own tags.
#include "mainwindow/shell/mainform.h"

#include "mainaudio.h"
#include "mainwindow/shell/mainstate.h"
#include "mainwindow/audio/rules/trackinfo.h"

namespace {
class TMainAudioHost : public IMainAudioHost {
public:
    explicit TMainAudioHost(TMainForm &F) : Form(F) {}
    TStandortIni *MainIni() override { return Form.IniDatei; }
    void Terminate() override { Form.Terminate(); }
    void SetHandler(const QString &Name, THandlerTable::THandler Fn) override {
        Form.SetHandler(Name, std::move(Fn));
    }
    void BindHandler(QObject *Control, const QString &Event, const QString &Name) override {
        Form.BindHandler(Control, Event, Name);
    }

private:
    TMainForm &Form;
};
} // namespace

void TMainForm::InstallMainAudio() {
    FAudioHost = std::make_unique<TMainAudioHost>(*this);
    TMainAudioWidgets w;
    w.BitBtnPlay = BitBtnPlay;
    w.BitBtnPause = BitBtnPause;
    w.BitBtnStop = BitBtnStop;
    w.BitBtnTags = BitBtnTags;
    w.BitBtnLive = BitBtnLive;
    w.bRecord = bRecord;
    w.TrackPlayPos = TrackPlayPos;
    FAudio = new TMainAudio(*FAudioHost, w, this);
}

void TMainForm::AudioStartUp() { FAudio->StartUp(); }

void TMainForm::AudioFree() { FAudio->Free(); }

void TMainForm::ApplyMainOutput() { FAudio->ApplyMainOutput(); }

bool TMainForm::TrkGetInfo(const QString &LocalFile, QString &ExtInf, int &ImgIdx, const QString &DrivePath) {
    return TrackInfoFromFile(LocalFile, ExtInf, ImgIdx, DrivePath, StationID);
}
