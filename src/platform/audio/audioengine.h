#pragma once
// The program's entry to audio: lists devices, opens outputs by name (one
// shared output per device), and offers the simple playback paths the other
// parts need: a PCM buffer (speech), a file, a tone.
//
// Typical use:
//   auto Out = AudioEngine().OpenOutput("Live", TDeviceMatch::IgnoreCaseFirstWins, TMissingDevice::None);
//   int Ch = Out->Mixer().Add(TDecoderSource::Open(File));
//   Out->Mixer().Play(Ch, true);
//   TPlayback P = AudioEngine().PlayPcm("Kopfhörer", Pcm, 22050, 1, 1.0f, [] { /* done */ });
//   TAudioEngine::Stop(P);
// Other building blocks: TDecoderSource (files), TStreamSource (http
// streams, buffered on a worker), MakeToneSource/MakeTestToneWav (beep),
// DecodeToFloats (waveform, analysis), TAudioCapture with TWavFileSink or
// TEncoderPipeSink (recording), MsToFrames/FramesToMs (cue positions).

#include "platform/audio/audiobackend.h"
#include "platform/audio/audiooutput.h"
#include "platform/audio/devicechoice.h"

#include <QMap>
#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// A sound started by one of the engine's playback paths. Holding it keeps
// the output open; the channel frees itself at its end.
struct TPlayback {
    std::shared_ptr<TAudioOutput> Output;
    int Channel = 0;
    bool Valid() const { return Output && Channel != 0; }
    // True while the sound plays (or is paused).
    bool Active() const;
};

class TAudioEngine : public QObject {
    Q_OBJECT
public:
    // A null Backend: a machine without sound (only the null output exists).
    explicit TAudioEngine(std::unique_ptr<IAudioBackend> Backend, QObject *Parent = nullptr);
    ~TAudioEngine() override;

    QList<TAudioDeviceInfo> Outputs();
    QList<TAudioDeviceInfo> Inputs();
    QStringList OutputNames();
    QStringList InputNames();
    IAudioBackend *Backend() const { return FBackend.get(); }

    // The output named Name (see ChooseDevice for empty names, "Default" and
    // missing names). Names that resolve to the same device share one output.
    // Without any output device the silent null output is used. nullptr only
    // when Missing is None and the name matches nothing, or the device fails.
    std::shared_ptr<TAudioOutput> OpenOutput(const QString &Name, TDeviceMatch Match = TDeviceMatch::ExactLastWins,
                                             TMissingDevice Missing = TMissingDevice::UseDefault);

    // Plays interleaved 16-bit PCM on the named output (missing names use the
    // default). Done runs once when the sound has played to its end (not
    // after Stop), on Context's thread, else on the engine's thread.
    TPlayback PlayPcm(const QString &DeviceName, const QByteArray &Pcm16, int Rate, int Channels, float Gain = 1.0f,
                      std::function<void()> Done = {}, QObject *Context = nullptr);
    // Plays a file the same way; Error tells why it could not start.
    TPlayback PlayFile(const QString &DeviceName, const QString &FileName, float Gain = 1.0f,
                       std::function<void()> Done = {}, QObject *Context = nullptr, QString *Error = nullptr);
    // Stops at once, or fades out over FadeMs and frees the sound then.
    static void Stop(const TPlayback &P, int FadeMs = 0);

    // Length of a file in seconds without any device; -1.0 when unreadable.
    static double FileDuration(const QString &FileName);

private:
    TPlayback Start(const QString &DeviceName, std::unique_ptr<IAudioSource> Source, float Gain,
                    std::function<void()> Done, QObject *Context);
    std::shared_ptr<TAudioOutput> Share(const TAudioDeviceInfo &Device, bool Null);
    // Forgets the running sounds for which Ended holds, and keeps Add.
    void DropLive(const std::function<bool(const TPlayback &)> &Ended, const TPlayback *Add = nullptr);

    std::unique_ptr<IAudioBackend> FBackend;
    std::mutex FMutex;
    QMap<QByteArray, std::weak_ptr<TAudioOutput>> FOpen;
    std::vector<TPlayback> FLive; // sounds of the playback paths still running
};

// The program-wide engine, made with the real devices on first use (first
// use belongs on the main thread). Tests put their own in its place.
TAudioEngine &AudioEngine();
void SetAudioEngineForTests(TAudioEngine *Engine); // nullptr: back to the real one
