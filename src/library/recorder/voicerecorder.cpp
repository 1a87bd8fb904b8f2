#include "voicerecorder.h"

#include "core/endjobs.h"
#include "core/log.h"
#include "core/threadwait.h"
#include "files/bgsession.h"
#include "library/analysis/trimencode.h"
#include "platform/audio/audiocapture.h"
#include "platform/audio/audiodecoder.h"
#include "platform/audio/encoderpipesink.h"
#include "platform/audio/wavfilesink.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryFile>
#include <QThread>
#include <algorithm>
#include <mutex>
#include <vector>

namespace {
const QString Unit = QStringLiteral("AudioPlayer");

int FormatOf(int Format) { return Format == 0 || Format == 2 ? Format : 1; }

// The take must hold what was recorded, give or take 50 ms of the encoder's
// rounding: a cut-off file is never uploaded as if it were whole.
bool CheckTake(const TRecTake &Take, QString &Error)
{
    if (!Take.Complete) {
        Error = Take.Error.isEmpty() ? QStringLiteral("recording incomplete") : Take.Error;
        return false;
    }
    if (Take.Frames <= 0) {
        Error = QStringLiteral("nothing recorded");
        return false;
    }
    TAudioDecoder D;
    D.SetLengthScan(false);
    if (!D.Open(Take.File)) {
        Error = QStringLiteral("recorded file cannot be read: ") + D.Error();
        return false;
    }
    constexpr int Block = 16384;
    std::vector<float> Buf(size_t(Block) * std::max(1, D.OutChannels()));
    int64_t N = 0;
    for (int Got; (Got = D.Read(Buf.data(), Block)) > 0;)
        N += Got;
    const int Rate = std::max(D.OutRate(), 1);
    const int64_t AtRate = Rate == Take.Rate ? N : N * Take.Rate / Rate;
    if (std::llabs(AtRate - Take.Frames) > Take.Rate / 20) {
        Error = QStringLiteral("recorded file holds %1 frames instead of %2").arg(AtRate).arg(Take.Frames);
        return false;
    }
    return true;
}
} // namespace

namespace {
std::mutex GHoldLock;
std::function<void()> GHoldStart;

void HoldStart()
{
    std::function<void()> Hold;
    {
        std::lock_guard L(GHoldLock);
        Hold = GHoldStart;
    }
    if (Hold)
        Hold();
}
} // namespace

void TVoiceRecorder::HoldStartsForTests(std::function<void()> Hold)
{
    std::lock_guard L(GHoldLock);
    GHoldStart = std::move(Hold);
}

// A recording whose encoder is being started on a worker. The worker has
// the sink until it reports; Ok and Error are its answer.
struct TVoiceRecorder::TStartJob {
    std::unique_ptr<IAudioSink> Sink;
    TRecTake Take;
    bool Wav = false;
    std::atomic<bool> Cancel{false}; // the encoder is not wanted any more
    QPointer<QThread> Worker;
    bool Ok = false;
    QString Error;
    // The worker's answer against the window giving the start up: whoever
    // comes second finds the other's mark, under the lock.
    std::mutex Lock;
    bool Answered = false;  // the worker has answered; the sink is the window's
    bool Abandoned = false; // the window went on; the worker ends the sink itself
    // The window's thread only:
    bool Stopped = false;              // stopped during the start
    TAudioCapture *Capture = nullptr;  // what was recorded by then, kept for the encoder (a child of the recorder)
    bool Handled = false;
};

TVoiceRecorder::TVoiceRecorder(IAudioBackend *Backend, QObject *Parent)
    : QObject(Parent), FBackend(Backend), FCapture(std::make_unique<TAudioCapture>(Backend))
{
    qRegisterMetaType<TRecTake>();
    FWatch.setInterval(100);
    connect(&FWatch, &QTimer::timeout, this, &TVoiceRecorder::Watch);
}

TVoiceRecorder::~TVoiceRecorder()
{
    FWatch.stop();
    FSink = nullptr;
    for (const std::shared_ptr<TStartJob> &J : QList<std::shared_ptr<TStartJob>>(FJobs))
        DropStart(J);
    FCapture.reset();
    for (const QString &F : std::as_const(FDone))
        QFile::remove(F);
}

QString TVoiceRecorder::Extension(int Format)
{
    switch (FormatOf(Format)) {
    case 0: return QStringLiteral(".ogg");
    case 2: return QStringLiteral(".wav");
    default: return QStringLiteral(".mp3");
    }
}

QString TVoiceRecorder::EncoderName(int Format)
{
    switch (FormatOf(Format)) {
    case 0: return QStringLiteral("oggenc");
    case 2: return QString();
    default: return QStringLiteral("lame");
    }
}

QStringList TVoiceRecorder::EncoderArgs(int Format, const QString &StationID, const QString &File)
{
    if (FormatOf(Format) == 0)
        return {QStringLiteral("--quiet"), QStringLiteral("-o"), File, QStringLiteral("-")};
    if (FormatOf(Format) == 2)
        return {};
    // Artist and title are the station; each is one argument, whatever it holds.
    return {QStringLiteral("--quiet"), QStringLiteral("--ta"),         StationID,
            QStringLiteral("--tt"),    StationID,                      QStringLiteral("--tg"),
            QStringLiteral("Jingle"),  QStringLiteral("--alt-preset"), QStringLiteral("standard"),
            QStringLiteral("-"),       File};
}

TRecStart TVoiceRecorder::Start(const TRecordSetup &Setup)
{
    if (Recording() || Starting())
        Stop();
    FError.clear();
    FTake = TRecTake();
    for (const QString &F : std::as_const(FDone))
        QFile::remove(F);
    FDone.clear();

    const int Format = FormatOf(Setup.Format);
    const QString Ext = Extension(Format);
    if (Setup.TempDir.isEmpty() || !QDir().mkpath(Setup.TempDir)) {
        FError = QStringLiteral("no private temporary folder");
        WriteLog(false, Unit, QStringLiteral("StartRecording"), FError, Setup.TempDir);
        return TRecStart::NoTempDir;
    }
    // Every take has a name of its own: one recording never overwrites another
    // that is still waiting for its upload.
    QTemporaryFile Name(Setup.TempDir + QStringLiteral("/kvx_rec_XXXXXX") + Ext);
    Name.setAutoRemove(false);
    if (!Name.open()) {
        FError = QStringLiteral("take cannot be created: ") + Name.errorString();
        WriteLog(false, Unit, QStringLiteral("StartRecording"), FError, Setup.TempDir);
        return TRecStart::NoTempDir;
    }
    const QString File = Name.fileName();
    Name.close();

    std::unique_ptr<IAudioSink> Sink;
    if (Format == 2) {
        Sink = std::make_unique<TWavFileSink>(File);
    } else {
        const QString Program = FindEncoder(EncoderName(Format), Setup.ProgramDir);
        if (Program.isEmpty()) {
            FError = EncoderName(Format) + QStringLiteral(" not found");
            WriteLog(false, Unit, QStringLiteral("StartRecording"), FError, File);
            QFile::remove(File);
            return TRecStart::EncoderFailed;
        }
        Sink = std::make_unique<TEncoderPipeSink>(Program, EncoderArgs(Format, Setup.StationID, File));
    }
    // The input first: what is said from now on is kept until the encoder
    // stands, however long it takes to come up.
    const float Gain = float(std::clamp(Setup.Volume, 1, 50)) / 10.0f;
    if (!FCapture->StartKeeping(Setup.Input, Gain, 44100, 2, int64_t(KeptSeconds) * 44100)) {
        FError = FCapture->Error();
        WriteLog(false, Unit, QStringLiteral("StartRecording"), FError, File);
        QFile::remove(File);
        return TRecStart::InputFailed;
    }
    FTake.File = File;
    FTake.Ext = Ext;
    FTake.Rate = 44100;

    auto Job = std::make_shared<TStartJob>();
    Job->Sink = std::move(Sink);
    Job->Take = FTake;
    Job->Wav = Format == 2;
    QPointer<TVoiceRecorder> Self = this;
    QThread *Home = thread();
    // A slow encoder keeps only this worker waiting, never the window.
    QThread *Worker = QThread::create([Self, Job, Home] {
        HoldStart();
        IAudioSink &S = *Job->Sink;
        Job->Ok = S.Open(44100, 2) && S.AwaitReady(StartTimeoutMs, &Job->Cancel);
        std::lock_guard L(Job->Lock);
        if (Job->Abandoned) {
            // Nobody waits for it any more: the encoder is ended here and
            // its file goes.
            Job->Sink.reset();
            QFile::remove(Job->Take.File);
            return;
        }
        Job->Answered = true;
        if (Job->Ok) {
            S.MoveToThread(Home); // fed on the window's thread from now on
        } else {
            Job->Error = S.Error();
            Job->Sink.reset(); // an encoder is ended by now
            QFile::remove(Job->Take.File);
        }
        QMetaObject::invokeMethod(
            qApp,
            [Self, Job] {
                if (Self && !Job->Handled)
                    Self->Opened(Job);
            },
            Qt::QueuedConnection);
    });
    Job->Sink->MoveToThread(Worker);
    Job->Worker = Worker;
    connect(Worker, &QThread::finished, Worker, &QObject::deleteLater);
    FStart = Job;
    FJobs << Job;
    Worker->start();
    WriteLog(true, Unit, QStringLiteral("StartRecording"), QStringLiteral("starting on ") + FCapture->DeviceName(), File);
    return TRecStart::Ok;
}

void TVoiceRecorder::Opened(const std::shared_ptr<TStartJob> &Job)
{
    Job->Handled = true;
    FJobs.removeOne(Job);
    if (FStart == Job)
        FStart.reset();
    // A stop during the start counted it as finishing until now; closing the
    // encoder on a worker counts by itself.
    if (Job->Stopped)
        --FFinishing;
    if (Job->Cancel) {
        // Stopped before anything was recorded: nothing is wanted of it; an
        // encoder that stood all the same is ended and its file goes.
        if (Job->Ok)
            CloseOnWorker(std::move(Job->Sink), Job->Take, false, true);
        return;
    }
    if (!Job->Ok) {
        TRecTake T = Job->Take;
        T.Frames = 0;
        T.Complete = false;
        T.Error = Job->Error;
        // What was said meanwhile is not lost with the encoder: it becomes a
        // WAV take of its own.
        TRecTake Kept;
        if (Job->Stopped) {
            Kept = KeepAsWav(*Job->Capture, T);
            delete Job->Capture;
            Job->Capture = nullptr;
        } else {
            FCapture->Detach(); // the input stops; what it kept stays
            Kept = KeepAsWav(*FCapture, T);
            FCapture->Stop();
            FTake = TRecTake();
        }
        FError = Job->Error;
        WriteLog(false, Unit, QStringLiteral("StartRecording"), FError, T.File);
        emit StartFailed(T, Job->Wav ? TRecStart::WavFailed : TRecStart::EncoderFailed, Kept);
        return;
    }
    std::unique_ptr<IAudioSink> Sink = std::move(Job->Sink);
    if (Job->Stopped) {
        // Stopped during the start: what was recorded goes to the encoder,
        // and the take is finished as any other.
        TAudioCapture *C = Job->Capture;
        C->Attach(std::move(Sink));
        const bool Ended = C->SinkEnded();
        TRecTake T = Job->Take;
        T.Frames = C->FramesWritten();
        CloseOnWorker(C->Detach(), T, Ended, false);
        delete C;
        Job->Capture = nullptr;
        return;
    }
    FSink = Sink.get();
    FCapture->Attach(std::move(Sink));
    FWatch.start();
    WriteLog(true, Unit, QStringLiteral("StartRecording"), QStringLiteral("recording ") + FCapture->DeviceName(),
             FTake.File);
    emit Started();
}

TRecTake TVoiceRecorder::KeepAsWav(TAudioCapture &Capture, const TRecTake &Failed)
{
    const int64_t Frames = Capture.FramesKept();
    if (Frames < int64_t(KeptMinMs) * 44100 / 1000)
        return TRecTake();
    QTemporaryFile Name(QFileInfo(Failed.File).absolutePath() + QStringLiteral("/kvx_rec_XXXXXX.wav"));
    Name.setAutoRemove(false);
    if (!Name.open()) {
        WriteLog(false, Unit, QStringLiteral("StartRecording"),
                 QStringLiteral("recorded audio not kept: ") + Name.errorString(), Failed.File);
        return TRecTake();
    }
    TRecTake T;
    T.File = Name.fileName();
    T.Ext = QStringLiteral(".wav");
    T.Rate = 44100;
    Name.close();
    auto Sink = std::make_unique<TWavFileSink>(T.File);
    if (!Sink->Open(44100, 2) || !Capture.Attach(std::move(Sink))) {
        WriteLog(false, Unit, QStringLiteral("StartRecording"), QStringLiteral("recorded audio not kept"), T.File);
        Capture.Stop();
        QFile::remove(T.File);
        return TRecTake();
    }
    T.Frames = Capture.FramesWritten();
    WriteLog(true, Unit, QStringLiteral("StartRecording"),
             QStringLiteral("%1 frames recorded before the encoder failed kept as WAV").arg(T.Frames), T.File);
    CloseOnWorker(Capture.Detach(), T, false, false);
    return T;
}

bool TVoiceRecorder::AwaitStart(const std::shared_ptr<TStartJob> &Job, const char *Routine)
{
    if (Job->Worker) {
        TWindowWaitAllowed allowed("RecorderStart");
        WaitThreadEnd(*Job->Worker, Routine, QDeadlineTimer(StartWaitMs));
    }
    std::lock_guard L(Job->Lock);
    return Job->Answered;
}

void TVoiceRecorder::DropStart(const std::shared_ptr<TStartJob> &Job)
{
    Job->Cancel = true;
    if (!AwaitStart(Job, "TVoiceRecorder::DropStart")) {
        std::lock_guard L(Job->Lock);
        // Answered meanwhile: the sink is ours after all.
        Job->Abandoned = !Job->Answered;
    }
    Job->Handled = true;
    FJobs.removeOne(Job);
    if (FStart == Job) {
        FStart.reset();
        FCapture->Stop();
        FTake = TRecTake();
    }
    if (Job->Stopped) {
        delete Job->Capture;
        Job->Capture = nullptr;
        --FFinishing;
    }
    if (!Job->Abandoned && Job->Sink) {
        Job->Sink.reset(); // it stood: its input ends empty
        QFile::remove(Job->Take.File);
    }
}

bool TVoiceRecorder::Recording() const { return !Starting() && FCapture->Running(); }

int64_t TVoiceRecorder::FramesRecorded() const { return FCapture->FramesWritten(); }

int64_t TVoiceRecorder::FramesCaptured() const { return FCapture->FramesWritten() + FCapture->FramesKept(); }

quint32 TVoiceRecorder::TakeLevel()
{
    float L = 0, R = 0;
    FCapture->TakePeaks(L, R);
    const auto Scale = [](float V) { return quint32(std::clamp(V, 0.0f, 1.0f) * 32768.0f + 0.5f); };
    return Scale(L) | (Scale(R) << 16);
}

TRecTake TVoiceRecorder::Finish()
{
    FWatch.stop();
    FSink = nullptr;
    const bool Ended = FCapture->SinkEnded();
    const bool Closed = FCapture->Stop();
    TRecTake T = FTake;
    FTake = TRecTake();
    T.Frames = FCapture->FramesWritten();
    T.Complete = Closed && !Ended;
    if (!T.Complete)
        T.Error = Ended ? QStringLiteral("encoder stopped taking audio") : FCapture->Error();
    WriteLog(T.Complete, Unit, QStringLiteral("StopRecording"),
             T.Complete ? QStringLiteral("recorded %1 frames").arg(T.Frames) : T.Error, T.File);
    return T;
}

TRecTake TVoiceRecorder::StopAsync()
{
    if (Starting()) {
        const std::shared_ptr<TStartJob> Job = FStart;
        FStart.reset();
        FCapture->Detach(); // the input stops; what it recorded stays kept
        Job->Stopped = true;
        ++FFinishing;
        TRecTake T = FTake;
        FTake = TRecTake();
        T.Frames = FCapture->FramesKept();
        if (T.Frames == 0) {
            // Nothing said yet: the encoder is ended and its file goes.
            Job->Cancel = true;
            FCapture->Stop();
            WriteLog(true, Unit, QStringLiteral("StopRecording"), QStringLiteral("stopped during the start"), T.File);
            return TRecTake();
        }
        // The kept audio waits for the encoder with a capture of its own; a
        // new recording gets a fresh one.
        Job->Capture = FCapture.release();
        Job->Capture->setParent(this);
        FCapture = std::make_unique<TAudioCapture>(FBackend);
        return T;
    }
    if (!Recording())
        return TRecTake();
    FWatch.stop();
    FSink = nullptr;
    const bool Ended = FCapture->SinkEnded();
    std::unique_ptr<IAudioSink> Sink = FCapture->Detach();
    TRecTake T = FTake;
    FTake = TRecTake();
    T.Frames = FCapture->FramesWritten();
    CloseOnWorker(std::move(Sink), T, Ended, false);
    return T;
}

void TVoiceRecorder::CloseOnWorker(std::unique_ptr<IAudioSink> Sink, TRecTake Take, bool Ended, bool Discard)
{
    ++FFinishing;
    IAudioSink *Raw = Sink.get();
    QPointer<TVoiceRecorder> Self = this;
    QThread *Worker = QThread::create([Self, Sink = std::move(Sink), T = std::move(Take), Ended, Discard]() mutable {
        const bool Closed = Sink ? Sink->Close() : false;
        const QString Error = Sink ? Sink->Error() : QStringLiteral("no sink");
        Sink.reset(); // the encoder's process goes on this thread
        if (Discard) {
            QFile::remove(T.File);
        } else {
            T.Complete = Closed && !Ended;
            if (!T.Complete)
                T.Error = Ended ? QStringLiteral("encoder stopped taking audio") : Error;
            WriteLog(T.Complete, Unit, QStringLiteral("StopRecording"),
                     T.Complete ? QStringLiteral("recorded %1 frames").arg(T.Frames) : T.Error, T.File);
        }
        QMetaObject::invokeMethod(
            qApp,
            [Self, T, Discard] {
                if (!Self)
                    return;
                --Self->FFinishing;
                if (!Discard)
                    emit Self->Finished(T);
            },
            Qt::QueuedConnection);
    });
    if (Raw)
        Raw->MoveToThread(Worker);
    connect(Worker, &QThread::finished, Worker, &QObject::deleteLater);
    Worker->start();
}

TRecTake TVoiceRecorder::Stop()
{
    if (const std::shared_ptr<TStartJob> Job = FStart) {
        // Its encoder first, a moment: one that does not stand by then is
        // stopped as StopAsync does, and Finished brings its take.
        if (!AwaitStart(Job, "TVoiceRecorder::Stop"))
            return StopAsync();
        Opened(Job);
    }
    if (!Recording())
        return TRecTake();
    return Finish();
}

void TVoiceRecorder::Watch()
{
    if (!Recording() || !FSink)
        return;
    if (FSink->Alive() && !FCapture->SinkEnded())
        return;
    TRecTake T = Finish();
    T.Complete = false;
    if (T.Error.isEmpty())
        T.Error = QStringLiteral("encoder ended during the recording");
    emit EncoderEnded(T);
}

QString TVoiceRecorder::UploadName(const QDateTime &Time, const QString &Ext)
{
    return QStringLiteral("VT - ") + Time.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")) + Ext;
}

QString TVoiceRecorder::NextUploadName(const QDateTime &Time, const QString &Ext)
{
    const QString Base = UploadName(Time, Ext);
    QString Name = Base;
    for (int N = 2; FNames.contains(Name.toLower()); ++N)
        Name = NumberedName(Base, N); // "…_14-05-09-2.mp3"
    FNames.insert(Name.toLower());
    return Name;
}

void TVoiceRecorder::TakeDone(const QString &File)
{
    if (!File.isEmpty() && !FDone.contains(File))
        FDone << File;
}

quint64 TVoiceRecorder::Upload(const TRecTake &Take, const QString &Name, const QString &VTDir,
                               const TFileServerSettings &Settings)
{
    const quint64 Job = ++FJob;
    ++FUploads;
    QPointer<TVoiceRecorder> Self = this;
    struct TDone {
        bool Ok = false;
        QString Final, Error;
        TServerOrigin Written;
    };
    const auto Done = std::make_shared<TDone>();
    // One of the program end's jobs, on a thread of its own: given up, the
    // take stays on the pending list for the next start.
    FUploadJobs.Hold(TEndJobs::Start(TEndJobCaption(QStringLiteral("Rec-Upl-Close-Wait-Spk"), {Name}),
                           {QStringLiteral("take upload of ") + Take.File, [Take, Name, VTDir, Settings, Done] {
        QString Error, Final = Name;
        TServerOrigin Written;
        bool Ok = CheckTake(Take, Error);
        if (Ok) {
            TBgSession Bg;
            if (!BgOpen(Bg, Settings)) {
                Ok = false;
                Error = QStringLiteral("no connection to the file server");
            } else {
                // Another workstation may have a voice track of the same second.
                const TServerWriteResult R =
                    ServerWriteNewName(*Bg.Session, Take.File, VTDir, Name, Final, nullptr, ReopenUncut(Settings));
                if (!R.Ok()) {
                    Ok = false;
                    Error = R.Error;
                } else {
                    Written = R.Written;
                }
                BgClose(Bg);
            }
        }
        WriteLog(Ok, Unit, QStringLiteral("StopRecording"), Ok ? QStringLiteral("uploaded") : Error,
                 Take.File + QStringLiteral(" -> ") + VTDir + QLatin1Char('/') + Final);
        *Done = {Ok, Final, Error, Written};
    }, [Self, Job, Take, Done] {
        if (!Self)
            return;
        --Self->FUploads;
        if (Done->Ok)
            Self->FNames.insert(Done->Final.toLower());
        emit Self->Uploaded(Job, Done->Ok, Done->Final, Done->Error, Take, Done->Written);
    }, {}, TEndJobPlace::OwnThread}));
    return Job;
}
