#pragma once
// The main window's audio: the check that the audio layer works, the main
// output and the recording device chosen by their stored names, and the
// recorder's button. The player's buttons are the player's (TMainPlayer).

#include "mainwindow/shell/rules/handlerhost.h"

#include <QObject>
#include <QString>
#include <memory>

class QWidget;
class TAudioEngine;
class TAudioOutput;
class TMainRecorder;
class TStandortIni;
class IRecorderHost;

// The main output on the device named Name (exact name, the last listed
// match wins; empty or "Default" without such a device: the system default).
// A named device that cannot be opened sets NamedFailed and the system
// default plays instead. A machine without any output gets the silent output.
std::shared_ptr<TAudioOutput> OpenMainOutput(TAudioEngine &Engine, const QString &Name, bool &NamedFailed);

// The recording device: every input named Name is tried in list order and
// the last that opens is used; when none opens (or none is named so) the
// system default is tried. InUse is the device's name, empty when none works.
struct TMainInput {
    QString InUse;
    int NamedFailures = 0;     // inputs of that name that could not be opened
    bool DefaultFailed = false; // the system default could not be opened either
    bool NoDevices = false;     // the machine has no recording device at all
    // Recording stays off for the whole run after any failure.
    bool RecordingOk() const { return !InUse.isEmpty() && NamedFailures == 0 && !DefaultFailed; }
};
TMainInput ChooseMainInput(TAudioEngine &Engine, const QString &Name);

// What the main audio needs of the main window.
class IMainAudioHost : public IHandlerHost {
public:
    virtual ~IMainAudioHost() = default;
    // The recorder's button (nullptr: none).
    virtual QWidget *RecordButton() = 0;
    // The main INI file (nullptr: none), read for the devices and the
    // recording options.
    virtual TStandortIni *MainIni() = 0;
    // The program ends (an audio layer that does not fit).
    virtual void Terminate() = 0;
    // What the voice-track recorder needs of the window, made at the start.
    virtual std::unique_ptr<IRecorderHost> NewRecorderHost() = 0;
};

class TMainAudio : public QObject {
public:
    explicit TMainAudio(IMainAudioHost &Host, QObject *Parent = nullptr);
    ~TMainAudio() override;

    // At start: the layer check (a layer that does not work ends the
    // program), [Init] "RecVolume", "Encoding", the recording device
    // ("Audioquelle") and the main output ("Audioausgabe").
    void StartUp();
    // Opens the main output again from [Init] "Audioausgabe" (a location
    // change); the player has let go of the old one.
    void ApplyMainOutput();
    // At exit: the devices are let go.
    void Free();

    std::shared_ptr<TAudioOutput> Output() const { return FOutput; }
    bool RecordingOk() const { return FRecordingOk; }
    // The voice-track recorder (made at the start; null before).
    TMainRecorder *Recorder() const { return FRecorder.get(); }

private:
    void ReportDeviceError(const QString &Key, const QString &Detail);
    // A device layer that threw while opening: logged, said and shown.
    void InitFailed(const QString &Key, const QString &What, const QString &Detail);
    void OpenOutput(bool Append);

    IMainAudioHost &FHost;
    std::shared_ptr<TAudioOutput> FOutput;
    bool FRecordingOk = false;
    std::unique_ptr<IRecorderHost> FRecHost;
    std::unique_ptr<TMainRecorder> FRecorder;
};
