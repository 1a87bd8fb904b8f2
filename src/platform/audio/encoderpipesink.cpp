#include "platform/audio/encoderpipesink.h"

#include "core/log.h"
#include "platform/audio/wavfilesink.h"

TEncoderPipeSink::TEncoderPipeSink(const QString &Program, const QStringList &Arguments, const QString &WorkingDir)
    : FProgram(Program), FArgs(Arguments), FDir(WorkingDir)
{
}

TEncoderPipeSink::~TEncoderPipeSink()
{
    if (FOpen)
        Close();
}

bool TEncoderPipeSink::Open(int Rate, int Channels)
{
    FChannels = Channels;
    if (!FDir.isEmpty())
        FProc.setWorkingDirectory(FDir);
    FProc.setStandardOutputFile(QProcess::nullDevice());
    FProc.start(FProgram, FArgs, QIODevice::WriteOnly);
    if (!FProc.waitForStarted(10000)) {
        FError = FProc.errorString();
        WriteLog(false, QStringLiteral("Audio"), QStringLiteral("EncoderPipe"), QStringLiteral("encoder did not start"),
                 FProgram + QStringLiteral(": ") + FError);
        return false;
    }
    // The length is not known yet: the largest size tells the encoder to
    // read until its input ends.
    FProc.write(TWavFileSink::Header(Rate, Channels, 0xFFFFFFFFu));
    FOpen = true;
    return true;
}

bool TEncoderPipeSink::Write(const float *Frames, int Count)
{
    if (!Alive())
        return false;
    TWavFileSink::ToPcm16(Frames, size_t(Count) * FChannels, FBuf);
    if (FProc.write(FBuf.data(), qint64(FBuf.size())) != qint64(FBuf.size()))
        return false;
    while (MaxBacklog > 0 && FProc.bytesToWrite() > MaxBacklog && FProc.state() == QProcess::Running)
        if (!FProc.waitForBytesWritten(TimeoutMs)) {
            FError = QStringLiteral("encoder does not take its input");
            return false;
        }
    return true;
}

bool TEncoderPipeSink::Close()
{
    if (!FOpen)
        return FError.isEmpty();
    FOpen = false;
    while (FProc.bytesToWrite() > 0 && FProc.state() == QProcess::Running)
        if (!FProc.waitForBytesWritten(TimeoutMs))
            break;
    FProc.closeWriteChannel();
    if (!FProc.waitForFinished(TimeoutMs)) {
        FError = QStringLiteral("encoder did not finish");
        FProc.kill();
        FProc.waitForFinished(2000);
        WriteLog(false, QStringLiteral("Audio"), QStringLiteral("EncoderPipe"), FError, FProgram);
        return false;
    }
    if (FProc.exitStatus() != QProcess::NormalExit || FProc.exitCode() != 0) {
        FError = QStringLiteral("encoder ended with code %1").arg(FProc.exitCode());
        WriteLog(false, QStringLiteral("Audio"), QStringLiteral("EncoderPipe"), FError, FProgram);
        return false;
    }
    return true;
}

bool TEncoderPipeSink::Alive() const
{
    return FOpen && FProc.state() == QProcess::Running;
}
