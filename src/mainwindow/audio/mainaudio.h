#pragma once
// The main window's audio: the check that the audio layer works, the main
// output and the recording device chosen by their stored names, the
// recorder's button and the layout of the player buttons.

#include <QList>
#include <QObject>
#include <QString>
#include <memory>

class TAudioEngine;
class TAudioOutput;
class TMainForm;
class TMainRecorder;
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

// Player buttons Play, Pause, Stop, Tags, Live sized to their captions.
// GlyphWidth: one glyph's width plus the button's spacing, 0 without glyph.
struct TButtonMeasure {
    int TextWidth = 0;
    int GlyphWidth = 0;
};
// Widths: caption + glyph + 14, at least 75 for short captions; when the
// sum (+24) exceeds Room (> 0), the widest (first of equals) loses one pixel
// at a time, never below 50.
QList<int> PlayerButtonWidths(const QList<TButtonMeasure> &Buttons, int Room);
// Left edges: from 1, 6 pixels between buttons.
QList<int> PlayerButtonLefts(const QList<int> &Widths);

class TMainAudio : public QObject {
public:
    explicit TMainAudio(TMainForm *Form);
    ~TMainAudio() override;

    // At start: the layer check (a layer that does not work ends the
    // program), [Init] "RecVolume", "Encoding", the recording device
    // ("Audioquelle") and the main output ("Audioausgabe").
    void StartUp();
    // Opens the main output again from [Init] "Audioausgabe" (a location
    // change). PlayerChannel: the player held something, which goes with the
    // old output (its buttons are disabled).
    void ApplyMainOutput(bool PlayerChannel);
    // At exit: the devices are let go.
    void Free();
    // After the texts changed: the five player buttons fit their captions.
    void LayoutPlayerButtons();
    // Room for the buttons: what the player bar leaves beside the position
    // bar and the title.
    int PlayerButtonRoom() const;

    std::shared_ptr<TAudioOutput> Output() const { return FOutput; }
    bool RecordingOk() const { return FRecordingOk; }
    // The voice-track recorder (made at the start; null before).
    TMainRecorder *Recorder() const { return FRecorder.get(); }

private:
    void ReportDeviceError(const QString &Key, const QString &Detail);
    // A device layer that threw while opening: logged, said and shown.
    void InitFailed(const QString &Key, const QString &What, const QString &Detail);
    void OpenOutput(bool Append);

    TMainForm *FForm;
    std::shared_ptr<TAudioOutput> FOutput;
    bool FRecordingOk = false;
    std::unique_ptr<IRecorderHost> FRecHost;
    std::unique_ptr<TMainRecorder> FRecorder;
};
