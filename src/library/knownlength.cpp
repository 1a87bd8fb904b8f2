/*
 * Decodes an audio file block by block into a WAV beside it, and probes a file with a shared lock
 * to learn whether a writer still holds it. MakeKnownLength runs decoder, sink, close and lock
 * wait in that order, and changes the caller's FileName only after them, so every failure leaves
 * the name alone.
 */
#include "library/knownlength.h"
#include "core/threadwait.h"

#include "core/log.h"
#include "platform/audio/audiodecoder.h"
#include "platform/audio/wavfilesink.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace {
const QString Unit = QStringLiteral("AudioPlayer");

// A file that cannot be opened, a missing one included, counts as locked, so waiting for one that
// is yet to appear works too.
bool TryShared(const QString &FileName)
{
    const QByteArray Name = QFile::encodeName(FileName);
    const int Fd = ::open(Name.constData(), O_RDONLY | O_CLOEXEC);
    if (Fd < 0)
        return false;
    // LOCK_NB makes the probe return at once; a blocking lock could outlast the caller's timeout.
    const bool Ok = ::flock(Fd, LOCK_SH | LOCK_NB) == 0;
    ::close(Fd); // the lock goes with it
    return Ok;
}
} // namespace

bool WaitFileUnlocked(const QString &FileName, int TimeoutMs, const std::function<void(int Ms)> &Sleep)
{
    constexpr int Step = 25;
    for (int Waited = 0;;) {
        if (TryShared(FileName))
            return true;
        // Sums the requested pauses, not clock time. With 3000 the 120th failed try returns false
        // after 119 pauses; a timeout of 0 still gets one try.
        Waited += Step;
        if (Waited >= TimeoutMs)
            return false;
        if (Sleep)
            Sleep(Step);
        else
            PauseFor(Step, "WaitFileUnlocked");
    }
}

bool MakeKnownLength(QString &FileName, QString *Error)
{
    auto Fail = [&](const QString &Why) {
        if (Error)
            *Error = Why;
        WriteLog(false, Unit, QStringLiteral("MakeKnownLength"), Why, FileName);
        return false;
    };
    const QString Target = QFileInfo(FileName).absolutePath() + QStringLiteral("/playtrack_fixed.wav");
    TAudioDecoder D;
    if (!D.Open(FileName))
        return Fail(QStringLiteral("cannot decode: ") + D.Error());
    TWavFileSink Sink(Target);
    if (!Sink.Open(D.Rate(), D.Channels()))
        return Fail(Sink.Error());
    // 64 KiB of 16-bit PCM per block.
    const int Frames = std::max(1, 32768 / D.Channels());
    // Stereo gives 16384 frames, so 32768 floats.
    std::vector<float> Block(size_t(Frames) * size_t(D.Channels()));
    for (;;) {
        const int N = D.Read(Block.data(), Frames);
        if (N <= 0)
            break;
        if (!Sink.Write(Block.data(), N))
            return Fail(Sink.Error());
    }
    if (!Sink.Close())
        return Fail(Sink.Error());
    WaitFileUnlocked(Target, 3000);
    FileName = Target;
    WriteLog(true, Unit, QStringLiteral("MakeKnownLength"), QStringLiteral("file without a known length decoded to WAV"),
             Target);
    return true;
}
