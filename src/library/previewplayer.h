#pragma once
// The pre-listening player: one file from the station's file server or one
// internet stream at a time, on the workstation's own output. It has no
// widget: the main window shows what View() says, enables its buttons by
// PlayerButtonsFor and hears of every change through the signals below,
// all on the main thread. Everything that waits (the download, the
// measuring of a file, a stream's connection and reading) runs elsewhere.
//
// Stream reports (StreamReport), in the order they come:
//   0 connecting            when the request starts
//   8 the response line      Text: the server's status line ("ICY 200 OK")
//   2 buffering              Number: percent, every 25 ms until the sound
//                            starts, every 50 ms after a stall until it goes on
//   3 stream name            Text: "icy-name" (once playing, when the server names it)
//   4 bit rate               Text: "bitrate: " + "icy-br" (likewise)
//   7 title                  Text: the title, each time it changes (and again after a stall)
//   1 ended or failed        Number 0: the stream ended by itself (not an error);
//                            otherwise a TStreamFailure number, Text the reason
// Codes 5 and 6 are not used. The window shows code 3 on the title line
// until the first title comes (a station without titles then shows its
// name) and code 4 after the response line in the status beside it.

#include "library/playerholding.h"
#include "library/playerrules.h"
#include "platform/audio/httpstream.h"
#include "settings/ui/settingslive.h"

#include "files/ftptypes.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>

class TAudioOutput;
class TStreamSource;
class TPlayTrkLoader;
struct TPlayTrkLoaded;

class TPreviewPlayer : public QObject, public IPreviewPlayer {
    Q_OBJECT
public:
    explicit TPreviewPlayer(QObject *Parent = nullptr);
    ~TPreviewPlayer() override;

    // Seams, set at start. Defaults: the main file-server session's
    // settings (read on the main thread for each file), outputs of the
    // program's audio engine chosen by exact name, the private temporary
    // folder "Orvanta/Kalvora".
    void SetServerSettings(std::function<TFileServerSettings()> Fn) { FSettings = std::move(Fn); }
    void SetOutputOpener(std::function<std::shared_ptr<TAudioOutput>(const QString &Device)> Fn)
    {
        FOpener = std::move(Fn);
    }
    void SetTempDir(const QString &Dir) { FTempDir = Dir; }
    // How a loaded file's exact length is found (default:
    // TPlayTrkLoader::Measure); runs on a worker.
    void SetLengthMeasure(std::function<std::shared_ptr<struct TPlayTrkMeasured>(const QString &LocalFile)> Fn)
    {
        FMeasure = std::move(Fn);
    }
    // Streams: audio gathered before the start (ms), and the network limits.
    void SetStreamOptions(int BufferMs, const THttpStreamLimits &Limits)
    {
        FBufferMs = BufferMs;
        FLimits = Limits;
    }
    // Server files: how long one may take from the request until it plays
    // (its download above all, however slowly the server trickles), in ms;
    // 120 s unless set.
    void SetFileLimit(int Ms) { FFileLimitMs = Ms; }

    // The output the player sounds on (the main window's output); what the
    // player holds does not survive a change of output.
    void SetOutput(std::shared_ptr<TAudioOutput> Output);
    std::shared_ptr<TAudioOutput> Output() const { return FOutput; }

    // Loads and starts Name: a server path (IsURL false) or a stream URL.
    // What it held is freed at once. True when the request started; a file
    // then plays when FileLoaded comes, or FileFailed says why not.
    bool PlayTrk(const QString &Name, bool IsURL);

    // Transport, the bodies of the player buttons. Each returns the status
    // text key to announce ("Play-Btn-Play-Msg", ...), empty when nothing
    // happened.
    QString PlayerPlay();  // a loaded file that does not play: from its beginning
    QString PlayerPause(); // playing: pause; paused or stopped: on from where it stands
    QString PlayerStop();  // a file stops and stays loaded; a stream is freed
    // Live: plays StationLive unless the tags panel is shown. LiveEnabled:
    // whether the Live button stays usable (only when starting failed).
    QString PlayerLive(const QString &StationLive, bool TagsShown, bool *LiveEnabled);
    // The position bar: seeks a playing or paused file; false otherwise.
    bool PlayPosTracking(qint64 PositionMs);

    TPlayerView View() const;
    // The player's channel on its output's mixer, 0 when it holds nothing
    // (the cue editor, the recorder and the message dialog work on it).
    int PlayStream() const { return FChannel; }
    // Reports the current stream title (code 7) when there is one.
    void PostStreamTitle();
    // A stream is requested or running ("PlayURLThread").
    bool StreamWorkerRunning() const { return FIsStream && FChannel != 0; }
    // The stream status timer's interval now (25, 50, 100 while a stream
    // plays, 0 when stopped).
    int StatusTimerInterval() const { return FStatusTimer.isActive() ? FStatusTimer.interval() : 0; }

    // The cue editor's hold on a loaded file, in frames of the file's rate
    // (0 / -1 without a file; the length is -1 until it is known).
    int FileRate() const;
    int64_t PositionFrames() const;
    int64_t LengthFrames() const;
    // Sets the position; a stopped file is paused there, so that it plays
    // on from it.
    bool SeekFrames(int64_t Pos);
    // Plays on from where it stands; pauses.
    bool PlayOn();
    bool PauseHere();
    // The beep from its start; whether it still sounds.
    bool PlayTestTone();
    bool TestTonePlaying() const;

    // The cue beep: a sine tone of Frequency Hz and LengthMs as a WAV image
    // and a channel of it on the player's output, loaded, not started. The
    // previous tone is freed first (also when the new one is refused: 0 for
    // Frequency < 20 or LengthMs < 50).
    int MakeTestTone(int Frequency, int LengthMs);
    QByteArray TestToneWav() const { return FBeep; }

    // IPreviewPlayer: what the settings dialog's output switch uses.
    bool HasStream() const override { return FChannel != 0; }
    bool Playing() const override;
    double PositionSecs() const override;
    QString LocalCopy() const override { return FHold.LocalFile; }
    // What the player holds (kind, server file, local file, generation).
    const TPlayerHolding &Holding() const { return FHold; }
    void StopUrlStream() override;
    void FreeStream() override;
    bool OpenOutput(const QString &Device) override;
    // A file of the workstation: it stands on no server path. The local
    // file the player held last (emptied for an output change) comes back
    // as what it was, with its generation.
    bool LoadLocal(const QString &File) override;
    // A recorded take, not started, announced as Title (the name it goes up
    // under); it has no server file until TakeUploaded names it.
    bool LoadTake(const QString &File, const QString &Title);
    // The take's upload succeeded: when the player still holds it, it
    // stands at ServerFile now (same generation: nothing of it is reloaded).
    // LocalFile: where the take's file stands now (it left the folder of
    // takes waiting for their upload). Written: ServerFile as the upload
    // left it, the one file a trim of the take may replace.
    void TakeUploaded(const QString &File, const QString &ServerFile, const QString &LocalFile,
                      const TServerOrigin &Written);
    // The local copy of ServerFile anew (after the cue editor rewrote both):
    // loaded, not playing.
    // Origin: the server file as the server holds it now.
    bool ReloadLocal(const QString &File, const QString &ServerFile, const TServerOrigin &Origin = {});
    void Resume(double PositionSecs) override;
    void ShowStopped() override;
    bool StartLive(const QString &Url) override { return PlayTrk(Url, true); }
    void SetLiveEnabled(bool On) override { emit LiveEnabledWanted(On); }

signals:
    // Anything of View() that the buttons or the labels depend on changed.
    void StateChanged();
    // A file is loaded and plays: its title line.
    void FileLoaded(const QString &Name, const QString &Title);
    // A file could not be fetched or opened (the player is empty then).
    void FileFailed(const QString &Name, const QString &Reason);
    // A file played to its natural end (not a stop, not a loop); it stays loaded.
    void FileEnded();
    void StreamReport(int Code, qint64 Number, const QString &Text);
    void LiveEnabledWanted(bool On);

private:
    void FreeCurrent();
    void Loaded(std::shared_ptr<TPlayTrkLoaded> R);
    void StartMeasure();
    void Measured(int Channel, quint64 Generation, const QString &File, std::shared_ptr<struct TPlayTrkMeasured> R);
    void StatusTick();
    void FinishStream(qint64 Number, const QString &Text);
    void SetTimer(int Ms);
    bool AddFileSource(std::unique_ptr<class IAudioSource> Source);
    // What the player holds from now on: a new generation, with its title.
    void Hold(TPlayerKind Kind, const QString &ServerFile, const QString &LocalFile, const QString &Title = {});
    bool OpenLocal(const QString &File);

    std::function<TFileServerSettings()> FSettings;
    std::function<std::shared_ptr<TAudioOutput>(const QString &)> FOpener;
    std::function<std::shared_ptr<TPlayTrkMeasured>(const QString &)> FMeasure;
    QString FTempDir;
    int FBufferMs = 2000;
    THttpStreamLimits FLimits;
    int FFileLimitMs = 120000;

    std::shared_ptr<TAudioOutput> FOutput;
    std::unique_ptr<TPlayTrkLoader> FLoader;
    std::shared_ptr<std::atomic<int>> FLatest; // the newest request, read by the loader's worker
    int FRequest = 0;
    int FChannel = 0;
    bool FIsStream = false;
    bool FLoading = false;
    TStreamSource *FStream = nullptr; // owned by the mixer channel FChannel
    TPlayerHolding FHold;
    TPlayerHolding FPrev; // what it held before it was emptied (an output change reopens it)

    // Stream reporting
    QTimer FStatusTimer;
    bool FStatusSent = false, FWasPlaying = false;
    quint64 FTitleSerial = 0;
    QString FLastTitle;
    bool FTitleSent = false;

    int FToneChannel = 0;
    QByteArray FBeep;
};
