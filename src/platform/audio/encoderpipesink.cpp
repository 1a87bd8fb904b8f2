/*
 * Runs an encoder process, feeds it a WAV header and then 16-bit samples through its standard
 * input, and judges the outcome by how it exits. Open comes first, AwaitReady may follow, then
 * Write for each block and Close at the end; FOpen gates these later steps. Write and Close wait
 * through WaitSliced, which looks at Cancel between slices. A cancel goes through Abandon, which
 * kills the process, clears FOpen and leaves the reason in FError, where the callers find it.
 */
#include "platform/audio/encoderpipesink.h"

#include "core/log.h"
#include "core/threadwait.h"
#include "platform/audio/wavfilesink.h"

#include <QDeadlineTimer>
#include <algorithm>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {
// Bytes waiting unread in the pipe that is the standard input of process
// Pid; -1 when that cannot be told (no /proc, or the process is gone).
qint64 UnreadInput(qint64 Pid)
{
    if (Pid <= 0)
        return -1;
    const QByteArray Path = "/proc/" + QByteArray::number(Pid) + "/fd/0";
    // Opening the pipe's read side (without ever reading) only lets us ask
    // how much it holds.
    const int Fd = ::open(Path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (Fd < 0)
        return -1;
    int N = 0;
    const bool Ok = ::ioctl(Fd, FIONREAD, &N) == 0;
    ::close(Fd);
    return Ok ? qint64(N) : -1;
}
} // namespace

TEncoderPipeSink::TEncoderPipeSink(const QString &Program, const QStringList &Arguments, const QString &WorkingDir)
    : FProgram(Program), FArgs(Arguments), FDir(WorkingDir)
{
}

TEncoderPipeSink::~TEncoderPipeSink()
{
    // This can block as long as a normal Close, and it still reads Cancel, so the flag behind that
    // pointer has to outlive the sink.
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
    if (!WaitProcessStarted(FProc, 10000, "TEncoderPipeSink::Open")) {
        FError = FProc.errorString();
        WriteLog(false, QStringLiteral("Audio"), QStringLiteral("EncoderPipe"), QStringLiteral("encoder did not start"),
                 FProgram + QStringLiteral(": ") + FError);
        return false;
    }
    // The length is not known yet: the largest size tells the encoder to
    // read until its input ends.
    FProc.write(TWavFileSink::Header(Rate, Channels, 0xFFFFFFFFu));
    // Set only once the process has started: after a failed start Write refuses and Close just
    // reports the error.
    FOpen = true;
    return true;
}

bool TEncoderPipeSink::AwaitReady(int TimeoutMs, const std::atomic<bool> *Cancel)
{
    if (!FOpen)
        return false;
    const QDeadlineTimer Deadline(TimeoutMs);
    // The header into the pipe first: only then does an empty pipe mean read.
    while (FProc.bytesToWrite() > 0 && FProc.state() == QProcess::Running && !Deadline.hasExpired())
        WaitProcessWritten(FProc, int(std::min<qint64>(Deadline.remainingTime(), 50)), "TEncoderPipeSink::Write");
    const auto Ended = [&] {
        Abandon(QStringLiteral("encoder ended before it read its input (code %1)").arg(FProc.exitCode()));
        return false;
    };
    for (;;) {
        if (FProc.state() != QProcess::Running)
            return Ended();
        if (FProc.bytesToWrite() == 0) {
            const qint64 Unread = UnreadInput(FProc.processId());
            if (Unread == 0)
                return true;
            // Cannot be told: an encoder that has just ended shows here too.
            if (Unread < 0)
                return WaitProcessEnd(FProc, 50, "TEncoderPipeSink::Open") ? Ended() : true;
        }
        if (Cancel && Cancel->load()) {
            Abandon(QStringLiteral("encoder start cancelled"));
            return false;
        }
        if (Deadline.hasExpired()) {
            Abandon(QStringLiteral("encoder does not read its input"));
            return false;
        }
        // This wait also paces the loop: the pipe is asked again about every 10 ms, and an exit is
        // noticed at once.
        if (WaitProcessEnd(FProc, 10, "TEncoderPipeSink::Open"))
            return Ended();
    }
}

void TEncoderPipeSink::Abandon(const QString &Error)
{
    FError = Error;
    // From here Alive is false, and a later Close returns false straight away because FError is
    // set.
    FOpen = false;
    if (FProc.state() != QProcess::NotRunning) {
        FProc.kill();
        WaitProcessEnd(FProc, 2000, "TEncoderPipeSink::Kill");
    }
    WriteLog(false, QStringLiteral("Audio"), QStringLiteral("EncoderPipe"), FError, FProgram);
}

bool TEncoderPipeSink::Write(const float *Frames, int Count)
{
    if (!Alive())
        return false;
    // Count is in frames, not samples: 512 stereo frames are 1024 samples, or 2048 bytes in FBuf.
    TWavFileSink::ToPcm16(Frames, size_t(Count) * FChannels, FBuf);
    if (FProc.write(FBuf.data(), qint64(FBuf.size())) != qint64(FBuf.size()))
        return false;
    while (MaxBacklog > 0 && FProc.bytesToWrite() > MaxBacklog && FProc.state() == QProcess::Running)
        if (!WaitWritten()) {
            // A cancel has already stored its own reason through Abandon, which this text must not
            // overwrite.
            if (FError.isEmpty())
                FError = QStringLiteral("encoder does not take its input");
            return false;
        }
    return true;
}

bool TEncoderPipeSink::Cancelled()
{
    if (!Cancel || !Cancel->load())
        return false;
    Abandon(QStringLiteral("encoder given up"));
    return true;
}

bool TEncoderPipeSink::WaitSliced(const std::function<bool(int Ms)> &Over)
{
    // In slices: a cancel (the program ends) kills an encoder that holds.
    const QDeadlineTimer Deadline(TimeoutMs);
    // With TimeoutMs at 120 the waits are 50, 50 and about 20 ms, so a cancel is seen within
    // roughly one slice.
    while (!Deadline.hasExpired()) {
        if (Cancelled())
            return false;
        if (Over(int(std::min<qint64>(Deadline.remainingTime(), SliceMs))))
            return true;
    }
    return false;
}

bool TEncoderPipeSink::WaitWritten()
{
    bool Written = false;
    WaitSliced([this, &Written](int Ms) {
        Written = WaitProcessWritten(FProc, Ms, "TEncoderPipeSink::WaitWritten");
        // An exit ends the wait too but leaves Written false, which is why the result comes from
        // Written and not from WaitSliced.
        return Written || FProc.state() != QProcess::Running;
    });
    return Written;
}

bool TEncoderPipeSink::WaitFinished()
{
    // The state is asked as well, so a process that is already gone counts as finished whatever
    // the wait returned.
    return WaitSliced([this](int Ms) { return WaitProcessEnd(FProc, Ms, "TEncoderPipeSink::WaitFinished") || FProc.state() == QProcess::NotRunning; });
}

bool TEncoderPipeSink::Close()
{
    if (!FOpen)
        return FError.isEmpty();
    FOpen = false;
    // Each WaitWritten starts a fresh deadline, so TimeoutMs limits a standstill and not the time
    // the whole backlog takes.
    while (FProc.bytesToWrite() > 0 && FProc.state() == QProcess::Running)
        if (!WaitWritten())
            break;
    if (!FError.isEmpty())
        return false; // given up meanwhile
    // The header gives no real length, so the end of input is what tells the encoder to finish; it
    // must come before the wait.
    FProc.closeWriteChannel();
    if (!WaitFinished()) {
        if (!FError.isEmpty())
            return false;
        FError = QStringLiteral("encoder did not finish");
        FProc.kill();
        WaitProcessEnd(FProc, 2000, "TEncoderPipeSink::Kill");
        WriteLog(false, QStringLiteral("Audio"), QStringLiteral("EncoderPipe"), FError, FProgram);
        return false;
    }
    // The exit code means something only after a normal exit, so a crash is caught by its status
    // first.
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
