#include "mainaudio.h"

#include "core/dialogs.h"
#include "core/log.h"
#include "core/settings/standortini.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "formrecorderhost.h"
#include "mainrecorder.h"
#include "mainwindow/shell/mainform.h"
#include "mainwindow/shell/mainstate.h"
#include "platform/audio/audioengine.h"
#include "platform/audio/audiolayercheck.h"

#include <QFontMetrics>
#include <QFrame>
#include <QPushButton>
#include <QSlider>

namespace {
const QString Module = QStringLiteral("MainFrm");

// Opening a device for recording proves it works; it is let go at once.
bool InputOpens(TAudioEngine &Engine, const TAudioDeviceInfo &Device) {
    IAudioBackend *b = Engine.Backend();
    if (!b)
        return false;
    auto in = b->OpenInput(Device, KvMixRate, KvMixChannels, [](const float *, int) {});
    return in != nullptr;
}

// Runs a step that opens devices; a driver that throws gives its message in What.
template <class TStep> bool Survives(TStep &&Step, QString &What) {
    try {
        Step();
        return true;
    } catch (const std::exception &e) {
        What = QString::fromUtf8(e.what());
    } catch (...) {
        What = QStringLiteral("unknown exception");
    }
    return false;
}
} // namespace

std::shared_ptr<TAudioOutput> OpenMainOutput(TAudioEngine &Engine, const QString &Name, bool &NamedFailed) {
    NamedFailed = false;
    const QList<TAudioDeviceInfo> devices = Engine.Outputs();
    const int index = ChooseDevice(devices, Name, TDeviceMatch::ExactLastWins, TMissingDevice::UseDefault);
    if (index >= 0) {
        if (auto out = Engine.OpenOutput(Name, TDeviceMatch::ExactLastWins, TMissingDevice::None))
            return out;
        NamedFailed = true;
    }
    return Engine.OpenOutput(QString(), TDeviceMatch::ExactLastWins, TMissingDevice::UseDefault);
}

TMainInput ChooseMainInput(TAudioEngine &Engine, const QString &Name) {
    TMainInput r;
    const QList<TAudioDeviceInfo> devices = Engine.Inputs();
    for (const TAudioDeviceInfo &d : devices) {
        if (d.Name != Name)
            continue;
        if (InputOpens(Engine, d))
            r.InUse = d.Name;
        else
            ++r.NamedFailures;
    }
    if (devices.isEmpty()) {
        r.NoDevices = true;
        return r;
    }
    if (r.InUse.isEmpty()) {
        const int def = DefaultDeviceOf(devices);
        if (def >= 0 && InputOpens(Engine, devices[def]))
            r.InUse = devices[def].Name;
        else
            r.DefaultFailed = true;
    }
    return r;
}

QList<int> PlayerButtonWidths(const QList<TButtonMeasure> &Buttons, int Room) {
    QList<int> w;
    int sum = 24;
    for (const TButtonMeasure &b : Buttons) {
        const int tg = b.TextWidth + b.GlyphWidth;
        w << (tg <= 60 ? 75 : tg + 14);
        sum += w.last();
    }
    if (Room > 0 && Room < sum) {
        for (int excess = sum - Room; excess > 0; --excess) {
            int widest = 0;
            for (int i = 1; i < w.size(); ++i)
                if (w[i] > w[widest])
                    widest = i;
            if (w.isEmpty() || w[widest] <= 50)
                break;
            --w[widest];
        }
    }
    return w;
}

QList<int> PlayerButtonLefts(const QList<int> &Widths) {
    QList<int> l;
    int left = 1;
    for (int w : Widths) {
        l << left;
        left += w + 6;
    }
    return l;
}

TMainAudio::TMainAudio(TMainForm *Form) : QObject(Form), FForm(Form) {
    // The recorder's button; the player's buttons belong to the player (TMainPlayer).
    Form->SetHandler(QStringLiteral("bRecordClick"), [this](const THandlerCall &) {
        if (FRecorder)
            FRecorder->Toggle();
    });
    Form->BindHandler(Form->bRecord, QStringLiteral("OnClick"), QStringLiteral("bRecordClick"));
}

TMainAudio::~TMainAudio() = default;

void TMainAudio::ReportDeviceError(const QString &Key, const QString &Detail) {
    const QString text = Tr(Key);
    StatusAdd(text, true);
    WriteLog(false, Module, QStringLiteral("AudioStartUp"), text, Detail);
    Dialogs().MessageDlg(QStringLiteral("Error"), Detail.isEmpty() ? text : text + QStringLiteral("\n(") + Detail + QLatin1Char(')'),
                         mtError, mbOK, mbOK);
}

void TMainAudio::StartUp() {
    TStandortIni *ini = FForm->IniDatei;
    // 1. The layer: libraries that do not fit the program end it here.
    QString detail;
    if (!AudioLayerCheck(&detail)) {
        WriteLog(false, Module, QStringLiteral("AudioStartUp"), QStringLiteral("audio layer does not fit"), detail);
        StatusMsg(TransLang(QStringLiteral("App-Bass-Ver-Err"), {detail}), false, true);
        FForm->Terminate();
        return;
    }
    // 2. Options of the recorder.
    RecVolume = ini ? ini->ReadInteger(QStringLiteral("Init"), QStringLiteral("RecVolume"), 10) : 10;
    RecFormat = ini ? ini->ReadInteger(QStringLiteral("Init"), QStringLiteral("Encoding"), 1) : 1;

    // 3. The recording device.
    const QString inName =
        ini ? ini->ReadString(QStringLiteral("Init"), QStringLiteral("Audioquelle"), QStringLiteral("Default"))
            : QStringLiteral("Default");
    // A device layer that throws costs that device, not the start.
    TMainInput in;
    QString what;
    if (!Survives([&] { in = ChooseMainInput(AudioEngine(), inName); }, what))
        InitFailed(QStringLiteral("Set-Err-Init-Inp"), what, QStringLiteral("BASS recording init failed"));
    for (int i = 0; i < in.NamedFailures; ++i)
        ReportDeviceError(QStringLiteral("Set-Err-Aud-Inp"), inName);
    if (in.DefaultFailed)
        ReportDeviceError(QStringLiteral("Set-Err-Std-Inp"), QString());
    // A machine without any recording device records nothing; nothing to confirm at each start.
    if (in.NoDevices)
        WriteLog(true, Module, QStringLiteral("AudioStartUp"), QStringLiteral("no recording device"), inName);
    RecDevice = in.InUse;
    FRecordingOk = in.RecordingOk();
    if (!FRecordingOk && FForm->bRecord)
        FForm->bRecord->setEnabled(false);
    FRecHost = std::make_unique<TFormRecorderHost>(*FForm);
    FRecorder = std::make_unique<TMainRecorder>(*FRecHost, AudioEngine().Backend());

    // 4. The main output.
    if (!Survives([this] { OpenOutput(true); }, what)) {
        FOutput.reset();
        OutDevice.clear();
        InitFailed(QStringLiteral("Set-Err-Init-Out"), what, QStringLiteral("BASS output init failed"));
    }
}

void TMainAudio::InitFailed(const QString &Key, const QString &What, const QString &Detail) {
    WriteLog(false, Module, QStringLiteral("FormCreate"), What, Detail);
    const QString text = Tr(Key);
    StatusAdd(text, true);
    Dialogs().MessageDlg(QStringLiteral("Error"), text, mtError, mbOK, mbOK);
}

void TMainAudio::OpenOutput(bool Append) {
    TStandortIni *ini = FForm->IniDatei;
    const QString outName =
        ini ? ini->ReadString(QStringLiteral("Init"), QStringLiteral("Audioausgabe"), QStringLiteral("Default"))
            : QStringLiteral("Default");
    bool failed = false;
    FOutput = OpenMainOutput(AudioEngine(), outName, failed);
    if (failed) {
        if (Append) {
            ReportDeviceError(QStringLiteral("Set-Err-Aud-Out"), outName);
        } else {
            WriteLog(false, Module, QStringLiteral("ApplyMainOutput"), Tr(QStringLiteral("Set-Err-Aud-Out")), outName);
            StatusMsg(Tr(QStringLiteral("Set-Err-Aud-Out")), true, true);
        }
    }
    OutDevice = FOutput ? FOutput->Device().Name : QString();
}

void TMainAudio::ApplyMainOutput(bool PlayerChannel) {
    // The player's channel does not survive a change of output.
    if (PlayerChannel)
        for (QWidget *w : {static_cast<QWidget *>(FForm->BitBtnPlay), static_cast<QWidget *>(FForm->BitBtnPause),
                           static_cast<QWidget *>(FForm->BitBtnStop), static_cast<QWidget *>(FForm->BitBtnLive),
                           static_cast<QWidget *>(FForm->TrackPlayPos)})
            if (w)
                w->setEnabled(false);
    FOutput.reset();
    if (QString what; !Survives([this] { OpenOutput(false); }, what)) {
        FOutput.reset();
        OutDevice.clear();
        WriteLog(false, Module, QStringLiteral("ApplyMainOutput"), what, QStringLiteral("output init failed"));
        StatusMsg(Tr(QStringLiteral("Set-Err-Init-Out")), true, true);
    }
    // Nothing plays any more: the live stream can be started again, by the
    // button and by Ctrl+L, as after a profile switch.
    if (FForm->BitBtnLive) {
        FForm->BitBtnLive->setVisible(!StationLive.isEmpty());
        FForm->BitBtnLive->setEnabled(!StationLive.isEmpty() && !(FForm->PnlTags && !FForm->PnlTags->isHidden()));
    }
}

void TMainAudio::Free() {
    // A recording still running ends before its device goes.
    FRecorder.reset();
    FRecHost.reset();
    FOutput.reset();
    RecDevice.clear();
}

int TMainAudio::PlayerButtonRoom() const {
    // The buttons may take what the bar leaves once the position bar and the
    // title have 150 pixels each.
    const QWidget *bar = FForm->BitBtnPlay ? FForm->BitBtnPlay->parentWidget() : nullptr;
    return bar ? bar->width() - 300 - 7 : 0;
}

void TMainAudio::LayoutPlayerButtons() {
    QPushButton *btns[] = {FForm->BitBtnPlay, FForm->BitBtnPause, FForm->BitBtnStop, FForm->BitBtnTags,
                           FForm->BitBtnLive};
    QList<TButtonMeasure> m;
    for (QPushButton *b : btns) {
        if (!b)
            return;
        TButtonMeasure x;
        x.TextWidth = QFontMetrics(b->font()).horizontalAdvance(b->text());
        x.GlyphWidth = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
        m << x;
    }
    const QList<int> w = PlayerButtonWidths(m, PlayerButtonRoom());
    for (int i = 0; i < w.size(); ++i)
        btns[i]->setFixedWidth(w[i]);
}
