#include "mainaudio.h"

#include "core/dialogs.h"
#include "core/log.h"
#include "core/settings/standortini.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "mainrecorder.h"
// The recording options and the devices in use are this concern's, kept with
// the window's state where the recorder and the settings read them.
#include "mainwindow/shell/mainstate.h"
#include "platform/audio/audioengine.h"
#include "platform/audio/audioinput.h"
#include "platform/audio/audiolayercheck.h"

#include <QWidget>

namespace {
const QString Module = QStringLiteral("MainFrm");

// Opening a device for recording proves it works; it is let go at once.
bool InputOpens(TAudioEngine &Engine, const TAudioDeviceInfo &Device) {
    IAudioBackend *b = Engine.Backend();
    if (!b)
        return false;
    // On a thread of its own: a sound server that does not answer holds the
    // start a moment only (an open still under way counts as working).
    TAudioInput in(*b, Device, KvMixRate, KvMixChannels, [](const float *, int) {});
    return in.Ok();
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

TMainAudio::TMainAudio(IMainAudioHost &Host, QObject *Parent) : QObject(Parent), FHost(Host) {
    // The recorder's button; the player's buttons belong to the player (TMainPlayer).
    FHost.SetHandler(QStringLiteral("bRecordClick"), [this](const THandlerCall &) {
        if (FRecorder)
            FRecorder->Toggle();
    });
    FHost.BindHandler(FHost.RecordButton(), QStringLiteral("OnClick"), QStringLiteral("bRecordClick"));
}

TMainAudio::~TMainAudio() = default;

void TMainAudio::ReportDeviceError(const QString &Key, const QString &Detail) {
    const QString text = Tr(Key);
    StatusAdd(text, true);
    WriteLog(false, Module, QStringLiteral("AudioStartUp"), text, Detail);
    Dialogs().MessageDlg(QString(), Detail.isEmpty() ? text : text + QStringLiteral("\n(") + Detail + QLatin1Char(')'),
                         mtError, mbOK, mbOK);
}

void TMainAudio::StartUp() {
    TStandortIni *ini = FHost.MainIni();
    // 1. The layer: libraries that do not fit the program end it here.
    QString detail;
    if (!AudioLayerCheck(&detail)) {
        WriteLog(false, Module, QStringLiteral("AudioStartUp"), QStringLiteral("audio layer does not fit"), detail);
        StatusMsg(TransLang(QStringLiteral("App-Bass-Ver-Err"), {detail}), false, true);
        FHost.Terminate();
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
    if (QWidget *rec = FHost.RecordButton(); !FRecordingOk && rec)
        rec->setEnabled(false);
    FRecHost = FHost.NewRecorderHost();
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
    Dialogs().MessageDlg(QString(), text, mtError, mbOK, mbOK);
}

void TMainAudio::OpenOutput(bool Append) {
    TStandortIni *ini = FHost.MainIni();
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

void TMainAudio::ApplyMainOutput() {
    FOutput.reset();
    if (QString what; !Survives([this] { OpenOutput(false); }, what)) {
        FOutput.reset();
        OutDevice.clear();
        WriteLog(false, Module, QStringLiteral("ApplyMainOutput"), what, QStringLiteral("output init failed"));
        StatusMsg(Tr(QStringLiteral("Set-Err-Init-Out")), true, true);
    }
}

void TMainAudio::Free() {
    // A recording still running ends before its device goes.
    FRecorder.reset();
    FRecHost.reset();
    FOutput.reset();
    RecDevice.clear();
}
