#include "voicerecorder.h"

#include "core/log.h"
#include "files/bgsession.h"
#include "library/analysis/trimencode.h"
#include "library/analysis/trimupload.h"
#include "platform/audio/audiocapture.h"
#include "platform/audio/audiodecoder.h"
#include "platform/audio/encoderpipesink.h"
#include "platform/audio/wavfilesink.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryFile>
#include <QThread>
#include <algorithm>
#include <vector>

namespace {
const QString Unit = QStringLiteral("AudioPlayer");

int FormatOf(int Format) { return Format == 0 || Format == 2 ? Format : 1; }

// A name already used gets a number after its seconds: "…_14-05-09-2.mp3".
QString Numbered(const QString &Name, int N)
{
    const int Dot = Name.lastIndexOf(QLatin1Char('.'));
    return Dot < 0 ? Name + QStringLiteral("-%1").arg(N)
                   : Name.left(Dot) + QStringLiteral("-%1").arg(N) + Name.mid(Dot);
}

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

TVoiceRecorder::TVoiceRecorder(IAudioBackend *Backend, QObject *Parent)
    : QObject(Parent), FCapture(std::make_unique<TAudioCapture>(Backend))
{
    qRegisterMetaType<TRecTake>();
    FWatch.setInterval(100);
    connect(&FWatch, &QTimer::timeout, this, &TVoiceRecorder::Watch);
}

TVoiceRecorder::~TVoiceRecorder()
{
    FWatch.stop();
    FSink = nullptr;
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
    if (Recording())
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
    IAudioSink *View = Sink.get();
    const float Gain = float(std::clamp(Setup.Volume, 1, 50)) / 10.0f;
    if (!FCapture->Start(Setup.Input, std::move(Sink), Gain, 44100, 2)) {
        FError = FCapture->Error();
        // The capture opens the sink before the input: tell which one failed.
        const bool SinkFailed = !FError.startsWith(QStringLiteral("recording device")) &&
                                FError != QStringLiteral("no recording device");
        WriteLog(false, Unit, QStringLiteral("StartRecording"), FError, File);
        QFile::remove(File);
        if (!SinkFailed)
            return TRecStart::InputFailed;
        return Format == 2 ? TRecStart::WavFailed : TRecStart::EncoderFailed;
    }
    FSink = View;
    FTake.File = File;
    FTake.Ext = Ext;
    FTake.Rate = 44100;
    FWatch.start();
    WriteLog(true, Unit, QStringLiteral("StartRecording"), QStringLiteral("recording ") + FCapture->DeviceName(), File);
    return TRecStart::Ok;
}

bool TVoiceRecorder::Recording() const { return FCapture->Running(); }

int64_t TVoiceRecorder::FramesRecorded() const { return FCapture->FramesWritten(); }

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
    if (!Recording())
        return TRecTake();
    FWatch.stop();
    FSink = nullptr;
    const bool Ended = FCapture->SinkEnded();
    std::unique_ptr<IAudioSink> Sink = FCapture->Detach();
    IAudioSink *Raw = Sink.get();
    TRecTake T = FTake;
    FTake = TRecTake();
    T.Frames = FCapture->FramesWritten();
    ++FFinishing;
    QPointer<TVoiceRecorder> Self = this;
    // A stalled encoder keeps only this worker waiting, never the window.
    QThread *Worker = QThread::create([Self, Sink = std::move(Sink), T, Ended]() mutable {
        const bool Closed = Sink ? Sink->Close() : false;
        const QString Error = Sink ? Sink->Error() : QStringLiteral("no sink");
        Sink.reset(); // the encoder's process goes on this thread
        T.Complete = Closed && !Ended;
        if (!T.Complete)
            T.Error = Ended ? QStringLiteral("encoder stopped taking audio") : Error;
        WriteLog(T.Complete, Unit, QStringLiteral("StopRecording"),
                 T.Complete ? QStringLiteral("recorded %1 frames").arg(T.Frames) : T.Error, T.File);
        QMetaObject::invokeMethod(
            qApp,
            [Self, T] {
                if (!Self)
                    return;
                --Self->FFinishing;
                emit Self->Finished(T);
            },
            Qt::QueuedConnection);
    });
    if (Raw)
        Raw->MoveToThread(Worker);
    connect(Worker, &QThread::finished, Worker, &QObject::deleteLater);
    Worker->start();
    return T;
}

TRecTake TVoiceRecorder::Stop()
{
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
        Name = Numbered(Base, N);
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
    QThread *Worker = QThread::create([Self, Job, Take, Name, VTDir, Settings] {
        QString Error, Final = Name;
        bool Ok = CheckTake(Take, Error);
        if (Ok) {
            TBgSession Bg;
            if (!BgOpen(Bg, Settings)) {
                Ok = false;
                Error = QStringLiteral("no connection to the file server");
            } else {
                const QString Dir = VTDir.endsWith(QLatin1Char('/')) ? VTDir : VTDir + QLatin1Char('/');
                // Another workstation may have a voice track of the same second.
                for (int N = 2;; ++N) {
                    const TTrimUploadResult R = TrimUpload(*Bg.Session, Take.File, Dir + Final, false);
                    if (R.Ok)
                        break;
                    if (!R.Exists || N > 99) {
                        Ok = false;
                        Error = R.Error;
                        break;
                    }
                    Final = Numbered(Name, N);
                }
                BgClose(Bg);
            }
        }
        WriteLog(Ok, Unit, QStringLiteral("StopRecording"), Ok ? QStringLiteral("uploaded") : Error,
                 Take.File + QStringLiteral(" -> ") + VTDir + QLatin1Char('/') + Final);
        QMetaObject::invokeMethod(
            qApp,
            [Self, Job, Ok, Final, Error, Take] {
                if (!Self)
                    return;
                --Self->FUploads;
                if (Ok)
                    Self->FNames.insert(Final.toLower());
                emit Self->Uploaded(Job, Ok, Final, Error, Take);
            },
            Qt::QueuedConnection);
    });
    connect(Worker, &QThread::finished, Worker, &QObject::deleteLater);
    Worker->start();
    return Job;
}
