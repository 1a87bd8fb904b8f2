#pragma once
// The settings that take effect while the dialog is open: the voice guide's
// output, voice, rate and volume, the recording format, level and input, and
// the audio output of the player, which is re-opened on the chosen device
// with a preview carried on. The dialog reaches the program through these
// narrow interfaces; the main window lends its own, tests their fakes.

#include <QString>
#include <QStringList>

class TSpeakThread;

class IVoiceSettingsHost {
public:
    virtual ~IVoiceSettingsHost() = default;
    // The running speech thread, or nullptr.
    virtual TSpeakThread *SpeechThread() = 0;
    // Starts the speech thread when none runs.
    virtual void InitVoice() = 0;
    virtual QStringList VoiceOutputs() = 0;
    // Voices for the language in use ("de": German voices only, else all).
    virtual QStringList Voices(const QString &LangId) = 0;
};

// The player of previews as the output switch sees it.
class IPreviewPlayer {
public:
    virtual ~IPreviewPlayer() = default;
    virtual bool HasStream() const = 0;
    virtual bool Playing() const = 0;
    virtual double PositionSecs() const = 0;
    // The player's local copy of the previewed file (empty for a URL stream).
    virtual QString LocalCopy() const = 0;
    // Stops a URL stream's worker (before its stream is freed).
    virtual void StopUrlStream() = 0;
    // Frees the stream; Play, Pause, Stop and the position bar are disabled.
    virtual void FreeStream() = 0;
    // Frees the output and opens it on Device (empty: the system default).
    virtual bool OpenOutput(const QString &Device) = 0;
    // Makes a stream of File on the output now open.
    virtual bool LoadLocal(const QString &File) = 0;
    // Seeks and plays (Pause, Stop and the bar enabled, Play disabled).
    virtual void Resume(double PositionSecs) = 0;
    // Loaded but not playing: Play enabled, Pause, Stop and the bar disabled.
    virtual void ShowStopped() = 0;
    // Starts Url as a stream; false when it did not start.
    virtual bool StartLive(const QString &Url) = 0;
    virtual void SetLiveEnabled(bool On) = 0;
};

class IAudioSettingsHost {
public:
    virtual ~IAudioSettingsHost() = default;
    virtual QStringList OutputDevices() = 0;
    virtual QStringList InputDevices() = 0;
    // Releases the recording side and starts it on Device (empty: the default).
    virtual bool StartRecording(const QString &Device) = 0;
    virtual void SetRecordEnabled(bool On) = 0;
    // The values in use change at once (the dialog's Cancel keeps them).
    virtual void SetRecFormat(int Format) = 0;
    virtual void SetRecVolume(int Volume) = 0;
    virtual void SetRecDevice(const QString &Device) = 0;
    virtual void SetOutDevice(const QString &Device) = 0;
    virtual IPreviewPlayer &Player() = 0;
    // The active profile's live-stream URL.
    virtual QString StationLive() = 0;
};

// The program's pre-listening player, registered by the player when it
// exists (nullptr: none; the output device is then only checked and chosen).
void SetPreviewPlayer(IPreviewPlayer *Player);
IPreviewPlayer *PreviewPlayer();

// What re-opening the output did.
struct TOutputSwitchResult {
    bool Ok = false;       // an output is open
    bool FellBack = false; // on the system default, because Device failed
    QString Device;        // the device in use (empty: the system default)
};

// Re-opens the player's output on Device and carries on what played there:
// a local preview continues at its position, a URL stream is replaced by the
// profile's live stream. A device that fails falls back to the system default.
// AtCreation: the first opening when the dialog starts.
TOutputSwitchResult ReopenOutput(IPreviewPlayer &Player, const QString &Device, const QString &LiveUrl,
                                 bool AtCreation);
