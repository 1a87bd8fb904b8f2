/*
 * Decodes the part of a job between its two frame positions, feeds it block by block to a WAV
 * writer or an encoder process, then decodes the written file again to count its frames.
 * TrimEncode runs in a fixed order: check the job, open and seek the source, clear the old work
 * file, open the sink, copy, close, verify. Its failures leave through Fail, which logs them and
 * returns a result whose Ok stays false. Both sinks share one interface, so the copy loop does not
 * depend on the format.
 */
#include "trimencode.h"

#include "core/log.h"
#include "platform/appdirs.h"
#include "platform/audio/audiodecoder.h"
#include "platform/audio/encoderpipesink.h"
#include "platform/audio/wavfilesink.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <memory>
#include <vector>

namespace {
const QString Unit = QStringLiteral("CueEditor");
const QString Routine = QStringLiteral("BitBtnTrimVTClick");
constexpr int BlockFrames = 16384;

// Error goes to the log and to the caller; Detail, a path in the calls here, goes to the log only.
TTrimEncodeResult Fail(const QString &Error, const QString &Detail)
{
    WriteLog(false, Unit, Routine, Error, Detail);
    TTrimEncodeResult R;
    R.Error = Error;
    return R;
}
} // namespace

TTrimEncodeJob MakeTrimEncodeJob(const TTrimPlan &Plan, const QString &LocalFile)
{
    TTrimEncodeJob J;
    J.LocalFile = LocalFile;
    J.Start = Plan.Start;
    J.End = Plan.End;
    J.Encoder = Plan.Encoder;
    // Empty when there is no temporary folder; TrimEncode tests for that before anything else.
    J.WorkFile = TrimWorkFile(Plan.OutExt);
    return J;
}

QString FindEncoder(const QString &Name, const QString &ProgramDir)
{
    const QString Dir = ProgramDir.isEmpty() ? AppDirs::ProgramDir() : ProgramDir;
    const QFileInfo Beside(Dir + QLatin1Char('/') + Name);
    // A file beside the program that is not executable does not end the search: the PATH is still
    // tried.
    if (Beside.isFile() && Beside.isExecutable())
        return Beside.absoluteFilePath();
    return QStandardPaths::findExecutable(Name);
}

TTrimEncodeResult TrimEncode(const TTrimEncodeJob &Job, const std::atomic<bool> *Abort)
{
    if (Job.WorkFile.isEmpty())
        return Fail(QStringLiteral("no private temporary folder"), Job.LocalFile);
    if (Job.End <= Job.Start || Job.Start < 0)
        return Fail(QStringLiteral("nothing between start and end"), Job.LocalFile);
    TAudioDecoder D;
    D.SetLengthScan(false);
    if (!D.Open(Job.LocalFile))
        return Fail(QStringLiteral("decode stream failed, error=") + D.Error(), Job.LocalFile);
    if (!D.Seek(Job.Start))
        return Fail(QStringLiteral("decode stream failed, error=cannot go to frame %1").arg(Job.Start), Job.LocalFile);
    // An earlier work file must not pass for this trim's result.
    QFile::remove(Job.WorkFile);
    if (QFileInfo::exists(Job.WorkFile))
        return Fail(QStringLiteral("work file cannot be replaced"), Job.WorkFile);

    std::unique_ptr<IAudioSink> Sink;
    QString Ext;
    if (Job.Encoder == TTrimEncoder::Wav) {
        Sink = std::make_unique<TWavFileSink>(Job.WorkFile);
        Ext = QStringLiteral(".wav");
    } else {
        const bool Lame = Job.Encoder == TTrimEncoder::Lame;
        Ext = Lame ? QStringLiteral(".mp3") : QStringLiteral(".ogg");
        const QString Program = FindEncoder(Lame ? QStringLiteral("lame") : QStringLiteral("oggenc"), Job.ProgramDir);
        if (Program.isEmpty())
            return Fail(QStringLiteral("encoder start failed (%1), error=%2 not found")
                            .arg(Ext, Lame ? QStringLiteral("lame") : QStringLiteral("oggenc")),
                        Job.WorkFile);
        const QStringList Args = Lame ? QStringList{QStringLiteral("--quiet"), QStringLiteral("--preset"),
                                                    QStringLiteral("standard"), QStringLiteral("-"), Job.WorkFile}
                                      : QStringList{QStringLiteral("--quiet"), QStringLiteral("-o"), Job.WorkFile,
                                                    QStringLiteral("-")};
        auto Pipe = std::make_unique<TEncoderPipeSink>(Program, Args);
        // The file is read far faster than any encoder takes it: keep only
        // a little waiting in memory.
        Pipe->MaxBacklog = 1 << 20;
        // An encoder that stops taking audio never holds the trim's end.
        Pipe->Cancel = Abort;
        Sink = std::move(Pipe);
    }
    const int C = D.OutChannels(), Rate = D.OutRate();
    if (!Sink->Open(Rate, C))
        return Fail(QStringLiteral("encoder start failed (%1), error=%2").arg(Ext, Sink->Error()), Job.WorkFile);

    std::vector<float> Buf(size_t(BlockFrames) * C);
    int64_t P = Job.Start;
    bool Ok = true;
    QString Error;
    while (P < Job.End) {
        if (Abort && Abort->load()) {
            Ok = false;
            Error = QStringLiteral("aborted");
            break;
        }
        // The last block is cut to what is left: a part of 40000 frames asks for 16384, 16384 and
        // 7232 when each read is filled. The minimum is taken in 64 bits before the narrowing, so
        // a long part cannot overflow int.
        const int N = D.Read(Buf.data(), int(std::min<int64_t>(Job.End - P, BlockFrames)));
        // A source that ends before End is no failure by itself: P stays behind the last frame
        // read, and the length check expects just that many.
        if (N <= 0)
            break;
        if (!Sink->Write(Buf.data(), N)) {
            Ok = false;
            Error = QStringLiteral("encoder stopped taking audio: ") + Sink->Error();
            break;
        }
        P += N;
    }
    // Close checks how the encoder ended (its exit code).
    if (!Sink->Close() && Ok) {
        Ok = false;
        Error = QStringLiteral("encoder failed: ") + Sink->Error();
    }
    Sink.reset();
    if (!Ok)
        return Fail(Error, Job.WorkFile);

    // What was written must hold what was read, give or take the encoder's
    // rounding (50 ms).
    const int64_t Expected = P - Job.Start;
    TAudioDecoder Check;
    Check.SetLengthScan(false);
    if (!Check.Open(Job.WorkFile))
        return Fail(QStringLiteral("written file cannot be read: ") + Check.Error(), Job.WorkFile);
    int64_t Written = 0;
    std::vector<float> Skip(size_t(BlockFrames) * Check.OutChannels());
    for (int N; (N = Check.Read(Skip.data(), BlockFrames)) > 0;)
        Written += N;
    // Frames are counted at the written file's rate and converted before comparing: 480000 frames
    // at 48000 Hz become 441000 at 44100 Hz. The product is formed in 64 bits, and the divisor is
    // at least 1.
    const int64_t WrittenAtRate = Check.Rate() == Rate ? Written : Written * Rate / std::max(Check.Rate(), 1);
    // At 44100 Hz a difference of up to 2205 frames passes. A part from which nothing was read
    // fails even if the written file is empty too.
    if (Expected < 1 || std::llabs(WrittenAtRate - Expected) > Rate / 20)
        return Fail(QStringLiteral("written file holds %1 frames instead of %2").arg(WrittenAtRate).arg(Expected),
                    Job.WorkFile);
    TTrimEncodeResult R;
    R.Ok = true;
    R.Frames = WrittenAtRate;
    R.Rate = Rate;
    WriteLog(true, Unit, Routine,
             QStringLiteral("trimmed frames %1..%2 into %3 frames").arg(Job.Start).arg(P).arg(WrittenAtRate),
             Job.WorkFile);
    return R;
}
