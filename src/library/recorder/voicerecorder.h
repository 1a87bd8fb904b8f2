#pragma once
// The voice-track recorder without any window. It records the chosen input
// with its gain into a take of its own in the private temporary folder: Ogg
// Vorbis through oggenc, MP3 through lame (each found beside the program,
// else on the PATH, and fed WAV on its standard input), or WAV written
// directly. The encoder is started on a worker: the input records from the
// start on and what it records is kept (bounded) until the encoder stands,
// that is, has begun to read its input; only then is the recording
// running. An encoder that ends during a recording stops it at once. A
// finished take is checked (it must decode to the length that was recorded)
// and uploaded on a worker with a session of its own, under a temporary name
// that is renamed into place, as "VT - yyyy-mm-dd_hh-nn-ss" + extension. A
// take is kept until its upload succeeded.

#include "core/endjoblist.h"
#include "files/ftptypes.h"
#include "files/serverwrite.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>

class IAudioBackend;
class IAudioSink;
class TAudioCapture;

struct TRecordSetup {
    int Format = 1;     // [Init] "Encoding": 0 Ogg Vorbis, 1 MP3, 2 WAV (other values: MP3)
    int Volume = 10;    // [Init] "RecVolume": the gain is Volume / 10
    QString Input;      // the recording device by name
    QString StationID;  // artist and title tag of an MP3
    QString TempDir;    // where takes are written (the private temporary folder)
    QString ProgramDir; // encoders beside the program come first; empty: the running program's
};

enum class TRecStart { Ok, NoTempDir, InputFailed, WavFailed, EncoderFailed };

struct TRecTake {
    QString File;         // the local take
    QString Ext;          // ".ogg", ".mp3", ".wav"
    int64_t Frames = 0;   // frames the encoder was given
    int Rate = 44100;
    bool Complete = false; // the encoder took everything and ended well
    QString Error;
    bool IsValid() const { return !File.isEmpty(); }
};

class TVoiceRecorder : public QObject {
    Q_OBJECT
public:
    explicit TVoiceRecorder(IAudioBackend *Backend, QObject *Parent = nullptr);
    ~TVoiceRecorder() override;

    // Takes that were uploaded are removed first (the caller has let go of
    // them). Ok: the input records and the encoder starts (Starting());
    // Started or StartFailed follows. On failure nothing runs and Error()
    // says why.
    TRecStart Start(const TRecordSetup &Setup);
    // The encoder of a started recording does not stand yet.
    bool Starting() const { return FStart != nullptr; }
    // The encoder stands and takes the recording.
    bool Recording() const;
    // Stops the input, ends the encoder's input and waits for it; the take.
    // A recording still starting waits for its encoder first, StartWaitMs at
    // most: one still starting then is stopped as StopAsync stops it.
    TRecTake Stop();
    // Stops the input at once; the encoder is ended and waited for on a
    // worker, and Finished brings the take. The take as far as known now
    // (not complete yet; no file when nothing was recording). During the
    // start: with nothing recorded yet, the encoder is ended and nothing is
    // kept (no file); else what was recorded goes to the encoder once it
    // stands and Finished follows (or StartFailed, when it never stands).
    TRecTake StopAsync();
    // A stopped take's encoder is still being finished.
    bool Finishing() const { return FFinishing > 0; }
    QString Error() const { return FError; }
    // The encoder program and its arguments for a format (empty program:
    // WAV, written without one).
    static QString EncoderName(int Format);
    static QStringList EncoderArgs(int Format, const QString &StationID, const QString &File);
    static QString Extension(int Format);

    // Frames the encoder was given.
    int64_t FramesRecorded() const;
    // Frames recorded since the start, also those still kept for an encoder
    // that is starting.
    int64_t FramesCaptured() const;
    // Peaks since the last call, left | right << 16, each 0..32768.
    quint32 TakeLevel();

    // "VT - " + the time as yyyy-mm-dd_hh-nn-ss + Ext.
    static QString UploadName(const QDateTime &Time, const QString &Ext);
    // The name for a take stopped at Time: distinct from every name this
    // recorder gave out before ("-2", "-3", ... after the seconds).
    QString NextUploadName(const QDateTime &Time, const QString &Ext);

    // Checks and uploads the take on a worker into VTDir as Name (a name
    // already taken on the server gets the next free number); Uploaded
    // follows on this object's thread. The job's number.
    quint64 Upload(const TRecTake &Take, const QString &Name, const QString &VTDir,
                   const TFileServerSettings &Settings);
    bool UploadRunning() const { return FUploads > 0; }
    // A take whose upload succeeded may go at the next start (the player may
    // still hold it now).
    void TakeDone(const QString &File);

    // How long an encoder may take to stand; what is recorded meanwhile is
    // kept up to KeptSeconds.
    static constexpr int StartTimeoutMs = 10000;
    // How long the caller's thread waits for a start it stops or drops.
    static constexpr int StartWaitMs = 100;
    static constexpr int KeptSeconds = 15;
    // Less recorded before an encoder failed holds no speech: not kept.
    static constexpr int KeptMinMs = 500;
    // Tests: runs on each start's worker before its encoder opens (holds it).
    static void HoldStartsForTests(std::function<void()> Hold);

signals:
    // The encoder of a started recording stands: it records now.
    void Started();
    // The encoder never stood (Why: WavFailed or EncoderFailed; Take.Error
    // says why). No encoder and no file of it are left; a take stopped
    // during the start (Take.File) is gone too. What was recorded until
    // then (KeptMinMs or more) is kept as a WAV take (Kept, valid then),
    // whose Finished follows.
    void StartFailed(const TRecTake &Take, TRecStart Why, const TRecTake &Kept);
    // The encoder ended during a recording: the recording was stopped, the
    // take is incomplete.
    void EncoderEnded(const TRecTake &Take);
    // Ok: the take stands in VTDir as Name, as the server holds it after
    // the upload (Written: what the take's trim may replace). Otherwise
    // Error says why and the take is where it was.
    void Uploaded(quint64 Job, bool Ok, const QString &Name, const QString &Error, const TRecTake &Take,
                  const TServerOrigin &Written);
    // A take stopped by StopAsync is finished (Complete: the encoder ended well).
    void Finished(const TRecTake &Take);

private:
    struct TStartJob;
    void Watch();
    TRecTake Finish();
    // The start worker has reported.
    void Opened(const std::shared_ptr<TStartJob> &Job);
    // What Capture (detached) kept for a failed encoder, written into a WAV
    // take beside Failed and finished on a worker; invalid when too little
    // was recorded or it cannot be written.
    TRecTake KeepAsWav(TAudioCapture &Capture, const TRecTake &Failed);
    // Waits StartWaitMs at most for the start's worker; whether it answered.
    bool AwaitStart(const std::shared_ptr<TStartJob> &Job, const char *Routine);
    // Ends a start at once; a worker that does not answer within the wait
    // ends its encoder itself.
    void DropStart(const std::shared_ptr<TStartJob> &Job);
    // Closes Sink on a worker of its own (an encoder slow to finish keeps
    // only that worker waiting); Finished follows with the take, or, with
    // Discard, its file is removed and nothing follows.
    void CloseOnWorker(std::unique_ptr<IAudioSink> Sink, TRecTake Take, bool Ended, bool Discard);

    IAudioBackend *FBackend;
    std::unique_ptr<TAudioCapture> FCapture;
    IAudioSink *FSink = nullptr; // owned by FCapture while it records
    QTimer FWatch;
    TRecTake FTake;
    QString FError;
    QSet<QString> FNames;   // upload names given out
    QStringList FDone;      // uploaded takes, removed at the next start
    quint64 FJob = 0;
    int FUploads = 0;
    TEndJobList FUploadJobs; // the takes' uploads: the end waits for them
    int FFinishing = 0;
    std::shared_ptr<TStartJob> FStart;     // the recording whose encoder is starting
    QList<std::shared_ptr<TStartJob>> FJobs; // start workers not yet reported
};

Q_DECLARE_METATYPE(TRecTake)
