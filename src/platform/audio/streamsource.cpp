#include "platform/audio/streamsource.h"

#include "core/log.h"
#include "platform/audio/audiodecoder.h"

#include <algorithm>

TStreamSource::TStreamSource(const QString &Url, int MixRate, int BufferMs)
    : FMixRate(MixRate), FCapacity(size_t(std::max(100, BufferMs)) * size_t(MixRate) / 1000 * 2)
{
    FThread = std::thread([this, Url] { Run(Url); });
}

TStreamSource::~TStreamSource()
{
    FStop = true;
    FRoom.notify_all();
    // A connection or read in progress is broken off by the same flag.
    if (FThread.joinable())
        FThread.join();
}

void TStreamSource::Run(QString Url)
{
    TAudioDecoder D;
    D.SetAbortFlag(&FStop);
    if (!D.OpenUrl(Url, FMixRate, 2)) {
        std::lock_guard L(FMutex);
        FError = D.Error();
        FState = TState::Failed;
        WriteLog(false, QStringLiteral("Audio"), QStringLiteral("Stream"), QStringLiteral("cannot open: ") + FError,
                 Url);
        return;
    }
    {
        std::lock_guard L(FMutex);
        FHeaders = D.StreamHeaders();
        FState = TState::Buffering;
    }
    std::vector<float> Block(size_t(4096) * 2);
    while (!FStop) {
        const int N = D.Read(Block.data(), 4096);
        const QByteArray Meta = D.StreamMetadata();
        std::unique_lock L(FMutex);
        if (!Meta.isEmpty())
            FMeta = Meta;
        if (N <= 0)
            break;
        FRoom.wait(L, [&] { return FStop || FBuf.size() + size_t(N) * 2 <= FCapacity; });
        FBuf.insert(FBuf.end(), Block.begin(), Block.begin() + size_t(N) * 2);
        if (!FStarted && FBuf.size() + 4096 * 2 > FCapacity) {
            FStarted = true;
            FState = TState::Playing;
        }
    }
    std::lock_guard L(FMutex);
    FStarted = true;
    if (FState != TState::Failed)
        FState = FBuf.empty() ? TState::Ended : TState::Playing;
    FStop = true; // nothing more will come
}

int TStreamSource::Read(float *Out, int Frames)
{
    std::unique_lock L(FMutex);
    const TState S = FState;
    if (S == TState::Failed || S == TState::Ended)
        return 0;
    if (!FStarted) {
        std::fill(Out, Out + size_t(Frames) * 2, 0.0f);
        return Frames; // still filling: silence, not the end
    }
    const size_t Want = size_t(Frames) * 2;
    const size_t Have = std::min(Want, FBuf.size());
    std::copy(FBuf.begin(), FBuf.begin() + long(Have), Out);
    FBuf.erase(FBuf.begin(), FBuf.begin() + long(Have));
    FDelivered += int64_t(Have / 2);
    L.unlock();
    FRoom.notify_one();
    if (Have < Want) {
        if (FStop) {
            FState = TState::Ended;
            return int(Have / 2);
        }
        // Ran dry: silence until data comes again.
        std::fill(Out + Have, Out + Want, 0.0f);
        FState = TState::Stalled;
        return Frames;
    }
    if (S == TState::Stalled)
        FState = TState::Playing;
    return Frames;
}

int TStreamSource::BufferedPercent() const
{
    std::lock_guard L(FMutex);
    return int(std::min<size_t>(100, FBuf.size() * 100 / std::max<size_t>(1, FCapacity)));
}

QString TStreamSource::Error() const
{
    std::lock_guard L(FMutex);
    return FError;
}

QByteArray TStreamSource::Headers() const
{
    std::lock_guard L(FMutex);
    return FHeaders;
}

QByteArray TStreamSource::Metadata() const
{
    std::lock_guard L(FMutex);
    return FMeta;
}
