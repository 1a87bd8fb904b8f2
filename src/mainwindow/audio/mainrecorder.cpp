#include "mainrecorder.h"

#include "core/clock.h"
#include "core/log.h"
#include "core/texts/texts.h"

#include <QFile>

namespace {
const QString Module = QStringLiteral("AudioPlayer");
}

TMainRecorder::TMainRecorder(IRecorderHost &Host, IAudioBackend *Backend, QObject *Parent)
    : QObject(Parent), FHost(Host), FRec(std::make_unique<TVoiceRecorder>(Backend))
{
    connect(FRec.get(), &TVoiceRecorder::EncoderEnded, this, &TMainRecorder::EncoderEnded);
    connect(FRec.get(), &TVoiceRecorder::Uploaded, this, &TMainRecorder::Uploaded);
}

TMainRecorder::~TMainRecorder()
{
    // A recording still running at the end is finished, so the encoder ends
    // and the take stays readable in the temporary folder.
    if (FRec->Recording())
        FRec->Stop();
}

bool TMainRecorder::Recording() const { return FRec->Recording(); }

void TMainRecorder::Toggle()
{
    if (FRec->Recording())
        StopRecording();
    else
        StartRecording();
}

bool TMainRecorder::Level(quint32 &Level)
{
    if (!FRec->Recording())
        return false;
    Level = FRec->TakeLevel();
    FHost.ShowRecorded(FRec->FramesRecorded() * 4);
    return true;
}

void TMainRecorder::StartRecording()
{
    // The player gives up what it holds: the recording is loaded there afterwards.
    FHost.FreePlayer();
    if (FHost.VTDir().isEmpty()) {
        FHost.Report(Tr(QStringLiteral("Rec-Err-VT-NA")), true);
        return;
    }
    switch (FRec->Start(FHost.Setup())) {
    case TRecStart::Ok:
        break;
    case TRecStart::InputFailed: {
        // The presenter hears which device failed, in the program's language;
        // the capture's own words go to the log.
        const QString dev = FHost.Setup().Input;
        if (FRec->Error() == QLatin1String("no recording device"))
            FHost.Report(Tr(QStringLiteral("Rec-Err-No-Input")), true);
        else
            FHost.Report(Tr(QStringLiteral("Rec-Err-Start-Rec")) +
                             (dev.isEmpty() ? QString() : QStringLiteral("\n(") + dev + QLatin1Char(')')),
                         true);
        return;
    }
    case TRecStart::NoTempDir:
        FHost.Report(Tr(QStringLiteral("Rec-Err-Start-Rec")) + QStringLiteral("\n(") + FRec->Error() + QLatin1Char(')'),
                     true);
        return;
    case TRecStart::WavFailed:
        FHost.Report(Tr(QStringLiteral("Rec-Err-Start-Enc")) + QStringLiteral("\n(") + FRec->Error() + QLatin1Char(')'),
                     true);
        return;
    case TRecStart::EncoderFailed:
        FHost.Report(Tr(QStringLiteral("Rec-Err-File-Enc")) + QStringLiteral("\n(") + FRec->Error() + QLatin1Char(')'),
                     true);
        return;
    }
    FHost.ShowRecording(true);
    FHost.Report(Tr(QStringLiteral("Rec-Rec-Start-Msg")), false);
}

void TMainRecorder::StopRecording()
{
    const QDateTime stopped = Clock().Now();
    const TRecTake take = FRec->Stop();
    FHost.ShowRecording(false);
    if (!take.Complete) {
        // What the encoder left is not a whole recording: it stays where it
        // is and goes nowhere.
        FHost.Report(TransLang(QStringLiteral("Rec-Err-Enc-Died"), {take.File}), true);
        return;
    }
    FHost.FreePlayer(); // a preview may have been started meanwhile
    FHost.LoadIntoPlayer(take.File);
    FHost.Report(Tr(QStringLiteral("Rec-Rec-Done-Msg")), false);
    Upload(take, FRec->NextUploadName(stopped, take.Ext));
}

void TMainRecorder::Upload(const TRecTake &Take, const QString &Name)
{
    const QString dir = FHost.VTDir();
    if (dir.isEmpty()) {
        Uploaded(0, false, Name, QStringLiteral("no voice-track folder"), Take);
        return;
    }
    FRec->Upload(Take, Name, dir, FHost.ServerSettings());
}

void TMainRecorder::EncoderEnded(const TRecTake &Take)
{
    FHost.ShowRecording(false);
    WriteLog(false, Module, QStringLiteral("RecordProc"), Take.Error, Take.File);
    FHost.Report(TransLang(QStringLiteral("Rec-Err-Enc-Died"), {Take.File}), true);
}

void TMainRecorder::Uploaded(quint64, bool Ok, const QString &Name, const QString &Error, const TRecTake &Take)
{
    if (Ok) {
        // The take has done its work; the player may still hold it, so it
        // goes at the next recording.
        if (!FHost.PlayerHolds(Take.File))
            QFile::remove(Take.File);
        FRec->TakeDone(Take.File);
        FHost.ShowUploaded(FHost.VTDir(), Name);
        FHost.Report(TransLang(QStringLiteral("Rec-Upl-Done-Msg"), {Name}), false);
        return;
    }
    WriteLog(false, Module, QStringLiteral("StopRecording"), QStringLiteral("upload failed: ") + Error,
             Take.File + QStringLiteral(" -> ") + Name);
    const QString text = TransLang(QStringLiteral("Rec-Upl-Err-Msg"), {Take.File});
    FHost.Report(text, false);
    if (FHost.AskRetry(text + QLatin1Char('\n') + Tr(QStringLiteral("Rec-Upl-Retry-Ask"))))
        Upload(Take, Name);
}
