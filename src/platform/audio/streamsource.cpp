/*
 * Plays a network stream through a buffer shared by two threads. Run, on its own thread, opens the
 * stream, decodes stereo blocks and appends them to Buf. Read, called for playback, takes samples
 * from the front and never waits for more to arrive. Mutex M guards the buffer, flags, titles and
 * error, and Room tells the worker that samples were taken or that it must stop. Both sides hold
 * TShared by shared pointer, so the worker may outlive the TStreamSource that started it.
 */
#include "platform/audio/streamsource.h"

#include "core/log.h"
#include "core/threadwait.h"
#include "platform/audio/audiodecoder.h"
#include "core/threadreaper.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

struct TStreamSource::TShared {
    std::mutex M;
    std::condition_variable Room;
    std::deque<float> Buf;
    size_t Capacity = 0;     // samples
    std::atomic<TState> State{TState::Connecting};
    std::atomic<bool> Stop{false};
    bool Started = false;     // playing from the buffer (false while it fills)
    bool EverStarted = false; // it has played once: a refill needs half the buffer
    bool WorkerDone = false;  // nothing more will come
    int64_t Delivered = 0;
    std::shared_ptr<THttpStream> Http;
    TStreamFailure Failure = TStreamFailure::None;
    QString Error;
    QString Title;
    QByteArray TitleRaw;
    quint64 TitleSerial = 0;
    std::thread Thread;
    std::shared_ptr<std::atomic<bool>> Finished;

    // The first start asks for a full buffer less at most one decode block (4096 frames, 8192
    // samples). The worker sleeps when the next block does not fit, so a start level of exactly
    // Capacity might never be reached. With 176400 samples of capacity, playback starts at 168208
    // and resumes after a stall at 88200.
    size_t StartLevel() const { return EverStarted ? Capacity / 2 : Capacity - std::min<size_t>(Capacity / 2, 8192); }
};

namespace {
void Run(std::shared_ptr<TStreamSource::TShared> S, QString Url, int MixRate)
{
    TAudioDecoder D;
    D.SetAbortFlag(&S->Stop);
    if (!D.OpenStream(S->Http, MixRate, 2)) {
        std::lock_guard L(S->M);
        // A failure of the connection is the real cause when there is one, so it goes before the
        // decoder's error; NotAudio is left for data that arrived but could not be opened.
        S->Failure = S->Http->Failure() != TStreamFailure::None ? S->Http->Failure() : TStreamFailure::NotAudio;
        S->Error = S->Http->Failure() != TStreamFailure::None ? S->Http->FailureText()
                                                              : QStringLiteral("not playable: ") + D.Error();
        S->WorkerDone = true;
        // After a stop request the failed opening is just the consequence of that request, so it
        // is neither shown as Failed nor logged.
        if (!S->Stop) {
            S->State = TStreamSource::TState::Failed;
            WriteLog(false, QStringLiteral("Audio"), QStringLiteral("Stream"),
                     QStringLiteral("cannot open: ") + S->Error, Url);
        }
        return;
    }
    {
        std::lock_guard L(S->M);
        S->State = TStreamSource::TState::Buffering;
    }
    quint64 HttpSerial = 0, TagSerial = 0;
    std::vector<float> Block(size_t(4096) * 2);
    while (!S->Stop) {
        // Decoding runs without the lock, because it may wait for the network and Read needs M to
        // go on.
        const int N = D.Read(Block.data(), 4096);
        // Titles from the stream's metadata and from its own tags: the newest wins.
        const quint64 Hs = S->Http->TitleSerial();
        quint64 Ts = 0;
        const QString Tag = D.TagTitle(&Ts);
        std::unique_lock L(S->M);
        // A title sent again unchanged (servers repeat it) is no new one.
        auto Take = [&](const QString &Title, const QByteArray &Raw) {
            S->TitleRaw = Raw;
            // The serial test lets the very first title count even when it is empty and so equals
            // the initial Title.
            if (S->TitleSerial == 0 || Title != S->Title) {
                S->Title = Title;
                ++S->TitleSerial;
            }
        };
        if (Hs != HttpSerial) {
            HttpSerial = Hs;
            QByteArray Raw;
            const QString Title = S->Http->Title(&Raw);
            Take(Title, Raw);
        }
        if (Ts != TagSerial) {
            TagSerial = Ts;
            Take(Tag, {});
        }
        // The end is tested after the titles, so a title that came with the last read is still
        // taken.
        if (N <= 0)
            break;
        // The wait can always end: a block is at most 8192 samples and Capacity is at least twice
        // that.
        WaitCondition(S->Room, L, "TStreamSource::Feed",
                      [&] { return S->Stop || S->Buf.size() + size_t(N) * 2 <= S->Capacity; });
        S->Buf.insert(S->Buf.end(), Block.begin(), Block.begin() + size_t(N) * 2);
        if (!S->Started && S->Buf.size() >= S->StartLevel()) {
            if (!S->EverStarted)
                S->Http->MarkPlaying(); // the limit on the way to the sound is over
            S->Started = S->EverStarted = true;
            S->State = TStreamSource::TState::Playing;
        }
    }
    std::lock_guard L(S->M);
    if (S->Http->Failure() != TStreamFailure::None && !S->Stop) {
        S->Failure = S->Http->Failure();
        S->Error = S->Http->FailureText();
        WriteLog(false, QStringLiteral("Audio"), QStringLiteral("Stream"), S->Error, Url);
    }
    S->WorkerDone = true;
    // A stream that failed before it ever played is no sound: the little
    // gathered is dropped, and the failure is told at once.
    if (S->Failure != TStreamFailure::None && !S->EverStarted)
        S->Buf.clear();
    // What is buffered still plays; the end comes when it has.
    S->Started = true;
    // With nothing left to play, the final state is set here. Otherwise Read sets it once it runs
    // out of samples, which is also how a stream shorter than the start level gets played.
    if (S->Buf.empty() && S->State != TStreamSource::TState::Failed)
        S->State = S->Failure != TStreamFailure::None ? TStreamSource::TState::Failed : TStreamSource::TState::Ended;
    else if (!S->Buf.empty())
        S->State = TStreamSource::TState::Playing;
}
} // namespace

TStreamSource::TStreamSource(const QString &Url, int MixRate, int BufferMs, const THttpStreamLimits &Limits)
    : FMixRate(MixRate), F(std::make_shared<TShared>())
{
    // Milliseconds become stereo samples, with a floor of two decode blocks: 100 ms at 44100 Hz
    // would be 8820 samples and is raised to 16384.
    F->Capacity = std::max<size_t>(size_t(std::max(100, BufferMs)) * size_t(MixRate) / 1000 * 2, 16384);
    F->Http = std::make_shared<THttpStream>(Url, Limits);
    F->Finished = std::make_shared<std::atomic<bool>>(false);
    // The worker drops its share of TShared before it sets the flag, so a set flag means it no
    // longer uses that data. Done is held separately because S is gone by then.
    std::thread T([S = F, Url, MixRate, Done = F->Finished]() mutable {
        Run(S, Url, MixRate);
        S.reset();
        Done->store(true);
    });
    F->Thread = std::move(T);
}

TStreamSource::~TStreamSource()
{
    {
        std::lock_guard L(F->M);
        // Set under M so that the worker cannot test the flag, miss the notification and then
        // sleep on.
        F->Stop = true;
    }
    F->Http->Abort();
    F->Room.notify_all();
    // The worker ends by itself; nobody waits for it here.
    ReapThread(std::move(F->Thread), F->Finished);
}

// Returns fewer than Frames only when the stream is over; while filling or stalled it pads with
// silence and returns the full count.
int TStreamSource::Read(float *Out, int Frames)
{
    std::unique_lock L(F->M);
    const TState S = F->State;
    if (S == TState::Failed || S == TState::Ended)
        return 0;
    if (!F->Started) {
        std::fill(Out, Out + size_t(Frames) * 2, 0.0f);
        return Frames; // still filling: silence, not the end
    }
    const size_t Want = size_t(Frames) * 2;
    const size_t Have = std::min(Want, F->Buf.size());
    std::copy(F->Buf.begin(), F->Buf.begin() + long(Have), Out);
    F->Buf.erase(F->Buf.begin(), F->Buf.begin() + long(Have));
    // Only frames from the stream count, so Position stands still during silence.
    F->Delivered += int64_t(Have / 2);
    if (Have < Want) {
        if (F->WorkerDone) {
            F->State = F->Failure != TStreamFailure::None ? TState::Failed : TState::Ended;
            return int(Have / 2);
        }
        // Ran dry: silence until the buffer has filled again.
        std::fill(Out + Have, Out + Want, 0.0f);
        // With EverStarted still set, StartLevel now asks for half the capacity before sound
        // returns.
        F->Started = false;
        F->State = TState::Stalled;
        L.unlock();
        F->Room.notify_one();
        return Frames;
    }
    L.unlock();
    F->Room.notify_one();
    return Frames;
}

bool TStreamSource::Seek(int64_t Pos)
{
    std::lock_guard L(F->M);
    // A live stream cannot move, so only a seek to the present position succeeds.
    return Pos == F->Delivered;
}

int64_t TStreamSource::Position() const
{
    std::lock_guard L(F->M);
    return F->Delivered;
}

TStreamSource::TState TStreamSource::State() const
{
    return F->State;
}

int TStreamSource::BufferedPercent() const
{
    std::lock_guard L(F->M);
    if (F->Started)
        return 100;
    return int(std::min<size_t>(100, F->Buf.size() * 100 / std::max<size_t>(1, F->StartLevel())));
}

TStreamFailure TStreamSource::Failure() const
{
    std::lock_guard L(F->M);
    return F->Failure;
}

QString TStreamSource::Error() const
{
    std::lock_guard L(F->M);
    return F->Error;
}

QByteArray TStreamSource::StatusLine() const
{
    return F->Http->StatusLine();
}

QByteArray TStreamSource::Headers() const
{
    return F->Http->Headers();
}

QByteArray TStreamSource::Metadata() const
{
    std::lock_guard L(F->M);
    return F->TitleRaw;
}

QString TStreamSource::Title(quint64 *Serial) const
{
    std::lock_guard L(F->M);
    if (Serial)
        *Serial = F->TitleSerial;
    return F->Title;
}
