#include "platform/audio/decodersource.h"

#include "core/threadwait.h"
#include "platform/audio/wakeup.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <vector>

namespace {

constexpr int KChunk = 2048;      // frames per decoding step
constexpr int KFirstPiece = 2048; // frames decoded by the opener
constexpr int KMarks = 64;        // places (starts and ends) the ring can hold

// The decoder of a file as a reader.
class TDecoderReader : public IFrameReader {
public:
    explicit TDecoderReader(std::unique_ptr<TAudioDecoder> Decoder) : FDecoder(std::move(Decoder)) {}
    int Read(float *Out, int Frames) override
    {
        const int N = FDecoder->Read(Out, Frames);
        if (N <= 0)
            FEnded = true;
        return N;
    }
    bool Seek(int64_t Pos) override
    {
        FEnded = false;
        return FDecoder->Seek(Pos);
    }
    int64_t KnownLength() override
    {
        const int64_t L = FDecoder->InfoNow().Frames;
        // Played to its end, the file has told its length itself.
        return L >= 0 ? L : FEnded ? FDecoder->Position() : -1;
    }
    int Rate() const override { return FDecoder->Rate(); }

private:
    std::unique_ptr<TAudioDecoder> FDecoder;
    bool FEnded = false;
};

// Rings of sources that have gone, kept for the next: a pad press then
// neither asks the system for memory nor touches fresh pages.
class TRingStore {
public:
    static constexpr size_t KFloats = size_t(TDecoderSource::KRingFrames) * 2;
    static constexpr size_t KKeep = 32;

    static TRingStore &Instance()
    {
        static TRingStore *S = new TRingStore;
        return *S;
    }
    std::unique_ptr<float[]> Take()
    {
        {
            std::lock_guard L(FLock);
            if (!FSpare.empty()) {
                std::unique_ptr<float[]> R = std::move(FSpare.back());
                FSpare.pop_back();
                return R;
            }
        }
        // Not cleared: only what was written is ever read.
        return std::unique_ptr<float[]>(new float[KFloats]);
    }
    void Give(std::unique_ptr<float[]> ARing)
    {
        std::lock_guard L(FLock);
        if (ARing && FSpare.size() < KKeep)
            FSpare.push_back(std::move(ARing));
    }

private:
    std::mutex FLock;
    std::vector<std::unique_ptr<float[]>> FSpare;
};

int64_t Rescale(int64_t A, int64_t B, int64_t C)
{
    return C > 0 && B != C ? (A * B + C / 2) / C : A;
}

} // namespace

// A source's work for the feeding threads: what they call and look at.
struct TFeedWork {
    virtual ~TFeedWork() = default;
    // One piece of work; false when there is nothing to do now.
    virtual bool Step() = 0;
    // How long what is buffered lasts at real time; very long when nothing
    // more is to come.
    virtual int64_t BufferedMs() const = 0;
    std::atomic<bool> Stop{false}; // the source has gone
    std::atomic<bool> Busy{false}; // a feeding thread works on it now
};

// The threads that feed the sources. One of them is on duty: in rounds it
// tops up every source's ring, sleeping between rounds until the emptiest
// ring is down to a third of a second (a few wakes a second in all, however many
// sources play; waking a thread costs the machine, on some a third of a
// millisecond). A file on a disk that stalls holds up the thread on duty
// inside that source: a watch thread sees it and puts another thread on
// duty, which passes over the held source, so the others go on being fed;
// the held thread finishes its read and waits to be needed again. A new
// source is taken up by the next round (its opener has decoded the first
// piece), and only when that round is far off is the thread on duty woken
// for it. Never destroyed: its threads wait on it until the program ends.
class TFeedRunners {
public:
    static constexpr int KNewWithinMs = 25; // a new source's first piece lasts 46 ms
    static constexpr int KRoundMinMs = 10, KRoundMaxMs = 400;
    // While sources come and go (a second after the last new one), rounds
    // come at least this often, so new sources are taken up without a wake.
    static constexpr int KBusyRoundMs = 20;
    // A round is due when the emptiest ring holds this much; a thread held
    // inside one source is found and replaced within KWatchMaxMs + KStuckMs,
    // before.
    static constexpr int64_t KRefillAtMs = 400;
    static constexpr int KWatchMs = 100, KWatchMaxMs = 250, KStuckMs = 100;

    static TFeedRunners &Instance()
    {
        static TFeedRunners *T = new TFeedRunners;
        return *T;
    }
    void Add(std::shared_ptr<TFeedWork> Work)
    {
        std::lock_guard L(FLock);
        const bool First = FWorks.empty();
        FWorks.push_back(std::move(Work));
        FLastAdd.store(NowMs());
        if (!FStarted) {
            FStarted = true;
            std::thread([this] { Watch(); }).detach();
            Spawn();
        } else if (First) {
            // Nothing was playing: the thread on duty and the watch sleep.
            FRound.Post();
            FWatchCv.notify_one();
        } else if (FNextRound.load() - NowMs() > KNewWithinMs) {
            FRound.Post();
        }
    }
    // A request that cannot wait for the next round.
    void Poke() { FRound.Post(); }

private:
    struct TRunner {
        std::atomic<int64_t> InStepSince{0}; // ms of the monotonic clock; 0: not in a step
        std::atomic<bool> Retired{false};
    };
    static int64_t NowMs()
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    // Under the lock.
    void Spawn()
    {
        std::thread([this] { Run(); }).detach();
    }
    void Run()
    {
        pthread_setname_np(pthread_self(), "kv-audio-feed");
        TRunner Me;
        std::unique_lock L(FLock);
        for (;;) {
            while (FDuty && FDuty != &Me) {
                ++FIdle;
                WaitWakeUp(FIdleCv, L, "TDecoderFeed::Idle");
                --FIdle;
            }
            FDuty = &Me;
            Me.Retired = false;
            if (FWorks.empty()) {
                FNextRound.store(INT64_MAX);
                L.unlock();
                FRound.Wait();
                L.lock();
                continue;
            }
            std::vector<std::shared_ptr<TFeedWork>> Round = FWorks;
            FNextRound.store(0); // a source added during the round is seen when it ends
            L.unlock();
            // The emptiest rings first.
            std::vector<std::pair<int64_t, TFeedWork *>> Order;
            Order.reserve(Round.size());
            for (const auto &W : Round)
                Order.emplace_back(W->BufferedMs(), W.get());
            std::sort(Order.begin(), Order.end(),
                      [](const auto &A, const auto &B) { return A.first < B.first; });
            for (const auto &[Ms, W] : Order) {
                if (W->Stop.load() || W->Busy.exchange(true, std::memory_order_acquire))
                    continue;
                Me.InStepSince.store(NowMs());
                while (!W->Stop.load() && W->Step() && !Me.Retired.load()) {
                    Me.InStepSince.store(NowMs());
                }
                Me.InStepSince.store(0);
                W->Busy.store(false, std::memory_order_release);
                if (Me.Retired.load())
                    break;
            }
            Round.clear();
            L.lock();
            // Sources that have gone are let go, outside the lock: closing a
            // file may take its time (and is watched like a step).
            std::vector<std::shared_ptr<TFeedWork>> Gone;
            for (auto It = FWorks.begin(); It != FWorks.end();) {
                if ((*It)->Stop.load() && !(*It)->Busy.load()) {
                    Gone.push_back(std::move(*It));
                    It = FWorks.erase(It);
                } else {
                    ++It;
                }
            }
            // The next round when the emptiest ring (of those that play on,
            // new ones added meanwhile too) is down to KRefillAtMs.
            int64_t Least = INT64_MAX;
            for (const auto &W : FWorks)
                if (!W->Stop.load() && !W->Busy.load())
                    Least = std::min(Least, W->BufferedMs());
            const int64_t Now = NowMs();
            const int64_t Most = Now - FLastAdd.load() < 1000 ? KBusyRoundMs : KRoundMaxMs;
            const int64_t Sleep = std::clamp<int64_t>(Least - KRefillAtMs, KRoundMinMs, Most);
            if (!Me.Retired.load())
                FNextRound.store(Now + Sleep);
            L.unlock();
            Me.InStepSince.store(NowMs());
            Gone.clear();
            Me.InStepSince.store(0);
            if (!Me.Retired.load())
                FRound.WaitFor(int(Sleep));
            L.lock();
        }
    }
    // Looks in when a round is due to have run a while (while one runs,
    // every KWatchMs), at least every KWatchMaxMs.
    void Watch()
    {
        std::unique_lock L(FLock);
        for (;;) {
            WaitCondition(FWatchCv, L, "TDecoderFeed::Watch", [&] { return !FWorks.empty(); });
            L.unlock();
            const int64_t Next = FNextRound.load();
            const int64_t Sleep =
                Next == 0 ? KWatchMs : std::clamp<int64_t>(Next + KStuckMs - NowMs(), KWatchMs, KWatchMaxMs);
            PauseFor(int(Sleep), "TDecoderFeed::Watch");
            L.lock();
            TRunner *Duty = FDuty;
            if (!Duty)
                continue;
            const int64_t Since = Duty->InStepSince.load();
            if (Since == 0 || NowMs() - Since < KStuckMs)
                continue;
            // Held inside one source: another thread goes on with the rest.
            Duty->Retired = true;
            FDuty = nullptr;
            if (FIdle > 0)
                FIdleCv.notify_one();
            else
                Spawn();
        }
    }

    std::mutex FLock;
    std::condition_variable FIdleCv, FWatchCv;
    std::vector<std::shared_ptr<TFeedWork>> FWorks;
    TRunner *FDuty = nullptr;
    int FIdle = 0; // threads waiting to be put on duty
    std::atomic<int64_t> FNextRound{0};
    std::atomic<int64_t> FLastAdd{0};
    TWakeup FRound; // the thread on duty waits on it between rounds
    bool FStarted = false;
};

// What the source and the feeding threads share. The ring is written only by
// the feeding thread that holds Busy and read only by the rendering thread;
// the places where the data begins (after a seek or a loop restart) and where
// the file ends travel beside it as marks.
struct TDecoderSource::TFeed : TFeedWork {
    enum TKind : uint32_t { KStart, KEnd };
    struct TMark {
        uint64_t At = 0; // ring frame
        uint32_t Gen = 0;
        uint32_t Kind = KStart;
        int64_t Pos = 0; // file frame (starts)
    };

    std::unique_ptr<IFrameReader> Reader; // the feeding thread's (the opener's before)
    int MixRate = 44100, FileRate = 44100;
    TAudioFileInfo Info;
    int64_t Estimate = -1;

    std::unique_ptr<float[]> Ring = TRingStore::Instance().Take();
    bool Counted = false; // a count of the length may be reading the file

    ~TFeed() override { TRingStore::Instance().Give(std::move(Ring)); }
    std::atomic<uint64_t> W{0}, R{0}; // frames written and read since the start
    std::array<TMark, KMarks> Marks;
    std::atomic<uint64_t> MW{0}, MR{0};
    // The read side (the render's read, the feeding's drop after a seek),
    // taken by one of them at a time; the render never waits for it.
    std::atomic<bool> ReadSide{false};

    // Requests from the callers.
    std::atomic<uint32_t> ReqGen{1};
    std::atomic<int64_t> ReqPos{0};
    std::atomic<bool> Loop{false};
    std::atomic<bool> AtStart{true}; // nothing heard since the open or a seek to 0

    // Shown to the callers.
    std::atomic<uint32_t> FedGen{1};  // the request the ring holds data for
    std::atomic<bool> AtEnd{false};   // the feeding has come to the end and will not go on
    std::atomic<bool> NoWrap{false};  // the reader cannot go back to the start
    std::atomic<int64_t> Length{-1};
    std::atomic<uint32_t> PosGen{1};
    std::atomic<int64_t> Pos{0};
    std::atomic<int64_t> Underruns{0};

    // The feeding thread's own (the one that holds Busy).
    uint32_t Gen = 1;
    bool Eof = false;

    uint64_t Room() const { return uint64_t(KRingFrames) - (W.load() - R.load()); }
    bool MarkRoom(int N) const { return MW.load() - MR.load() + uint64_t(N) <= uint64_t(KMarks); }
    void PutMark(uint32_t Kind, int64_t At)
    {
        TMark &M = Marks[MW.load(std::memory_order_relaxed) % KMarks];
        M.At = W.load(std::memory_order_relaxed);
        M.Gen = Gen;
        M.Kind = Kind;
        M.Pos = At;
        MW.fetch_add(1, std::memory_order_release);
    }
    void PublishLength()
    {
        if (Length.load(std::memory_order_relaxed) >= 0)
            return;
        const int64_t L = Reader->KnownLength();
        if (L >= 0)
            Length.store(L);
    }
    // Drops what the ring holds (after a seek). The render holds the read
    // side for one copy at most.
    void Flush()
    {
        bool Free = false;
        while (!ReadSide.compare_exchange_weak(Free, true, std::memory_order_acquire)) {
            Free = false;
            std::this_thread::yield();
        }
        R.store(W.load());
        MR.store(MW.load());
        ReadSide.store(false, std::memory_order_release);
    }
    // One piece of work: a seek, a loop restart or a piece of the file.
    // False when there is nothing to do now.
    int64_t BufferedMs() const override
    {
        if (AtEnd.load() && (!Loop.load() || NoWrap.load()))
            return INT64_MAX;
        return int64_t(W.load() - R.load()) * 1000 / MixRate;
    }
    bool Step() override
    {
        const uint32_t Want = ReqGen.load(std::memory_order_acquire);
        if (Want != Gen) {
            const int64_t At = ReqPos.load();
            Flush();
            Gen = Want;
            const bool Ok = Reader->Seek(At);
            PutMark(KStart, At);
            Eof = !Ok;
            if (!Ok)
                PutMark(KEnd, At);
            NoWrap = !Ok;
            AtEnd = !Ok;
            FedGen.store(Gen, std::memory_order_release);
            return true;
        }
        if (Eof) {
            if (!Loop.load() || NoWrap.load()) {
                AtEnd = true;
                return false;
            }
            if (!MarkRoom(1))
                return false;
            // The loop's restart: the decoder opens the file afresh here.
            if (!Reader->Seek(0)) {
                NoWrap = true;
                AtEnd = true;
                return false;
            }
            PutMark(KStart, 0);
            Eof = false;
            AtEnd = false;
            return true;
        }
        if (Room() < uint64_t(KChunk) || !MarkRoom(1))
            return false;
        Fill(KChunk);
        return true;
    }
    // Decodes up to Frames into the ring (there is room for them).
    void Fill(int Frames)
    {
        const uint64_t At = W.load(std::memory_order_relaxed);
        const uint64_t Slot = At % KRingFrames;
        const int N = int(std::min<uint64_t>({Room(), uint64_t(KRingFrames) - Slot, uint64_t(Frames)}));
        const int Got = Reader->Read(Ring.get() + Slot * 2, N);
        if (Got > 0)
            W.store(At + uint64_t(Got), std::memory_order_release);
        PublishLength();
        if (Got <= 0) {
            PutMark(KEnd, 0);
            Eof = true;
            AtEnd = !Loop.load();
        }
    }
};

TDecoderSource::TDecoderSource(std::shared_ptr<TFeed> Feed) : FFeed(std::move(Feed)) {}

std::unique_ptr<TDecoderSource> TDecoderSource::Start(std::shared_ptr<TFeed> Feed)
{
    Feed->Length = Feed->Info.Frames;
    // The first piece is decoded here, enough until the next round of the
    // feeding threads, so the first render already sounds.
    Feed->PutMark(TFeed::KStart, 0);
    Feed->Fill(KFirstPiece);
    TFeedRunners::Instance().Add(Feed);
    return std::unique_ptr<TDecoderSource>(new TDecoderSource(std::move(Feed)));
}

std::unique_ptr<TDecoderSource> TDecoderSource::Open(const QString &FileName, int MixRate, QString *Error,
                                                     TLength Length)
{
    auto Feed = std::make_shared<TFeed>();
    auto Decoder = std::make_unique<TAudioDecoder>();
    // The source's stop breaks off a read the library is waiting for.
    Decoder->SetAbortFlag(&Feed->Stop);
    Decoder->SetLengthScan(Length == TLength::Counted);
    Feed->Counted = Length == TLength::Counted;
    Feed->MixRate = MixRate > 0 ? MixRate : 44100;
    if (!Decoder->Open(FileName, Feed->MixRate, 2)) {
        if (Error)
            *Error = Decoder->Error();
        return nullptr;
    }
    Feed->Info = Decoder->InfoNow();
    Feed->Estimate = Decoder->LengthEstimate();
    Feed->FileRate = Decoder->Rate();
    Feed->Reader = std::make_unique<TDecoderReader>(std::move(Decoder));
    return Start(std::move(Feed));
}

std::unique_ptr<TDecoderSource> TDecoderSource::FromReader(std::unique_ptr<IFrameReader> Reader, int MixRate)
{
    if (!Reader || Reader->Rate() <= 0)
        return nullptr;
    auto Feed = std::make_shared<TFeed>();
    Feed->MixRate = MixRate > 0 ? MixRate : 44100;
    Feed->FileRate = Reader->Rate();
    Feed->Info.Rate = Feed->FileRate;
    Feed->Info.Channels = 2;
    Feed->Info.Frames = Reader->KnownLength();
    Feed->Estimate = Feed->Info.Frames;
    Feed->Reader = std::move(Reader);
    return Start(std::move(Feed));
}

TDecoderSource::~TDecoderSource()
{
    // The feeding threads let it go at their next round; at once when a count
    // of its length may still be reading the file (closing it ends the count).
    FFeed->Stop.store(true);
    if (FFeed->Counted)
        TFeedRunners::Instance().Poke();
}

int TDecoderSource::Read(float *Out, int Frames)
{
    if (Frames <= 0)
        return 0;
    TFeed &F = *FFeed;
    if (F.ReadSide.exchange(true, std::memory_order_acquire)) {
        // The feeding is dropping what was buffered for an earlier place.
        std::fill(Out, Out + size_t(Frames) * 2, 0.0f);
        return Frames;
    }
    const uint32_t Want = F.ReqGen.load(std::memory_order_acquire);
    uint64_t R = F.R.load(std::memory_order_relaxed);
    const uint64_t W = F.W.load(std::memory_order_acquire);
    uint64_t MR = F.MR.load(std::memory_order_relaxed);
    const uint64_t MW = F.MW.load(std::memory_order_acquire);
    int Done = 0;
    bool Dry = false, Ended = false;
    while (Done < Frames) {
        while (MR < MW && F.Marks[MR % KMarks].At <= R) {
            const TFeed::TMark &M = F.Marks[MR % KMarks];
            ++MR;
            if (M.Kind == TFeed::KStart) {
                FGen = M.Gen;
                FSegPos = M.Pos;
                FSegAt = M.At;
                FAtEnd = false;
            } else if (M.Gen == FGen) {
                FAtEnd = true;
                // Without the loop the end is final, whatever was decoded after it.
                if (!F.Loop.load(std::memory_order_relaxed) || F.NoWrap.load(std::memory_order_relaxed))
                    break;
            }
        }
        const uint64_t Next = MR < MW ? std::min(W, F.Marks[MR % KMarks].At) : W;
        if (FGen != Want) {
            // Buffered for an earlier place: dropped; silence until the new one is decoded.
            if (Next > R) {
                R = Next;
                continue;
            }
            break;
        }
        if (FAtEnd) {
            // With a loop the restart is not decoded yet.
            if (F.Loop.load(std::memory_order_relaxed) && !F.NoWrap.load(std::memory_order_relaxed))
                Dry = true;
            else
                Ended = true;
            break;
        }
        if (Next <= R) {
            Dry = true;
            break;
        }
        const uint64_t Slot = R % KRingFrames;
        const int N = int(std::min<uint64_t>({Next - R, uint64_t(Frames - Done), uint64_t(KRingFrames) - Slot}));
        std::memcpy(Out + size_t(Done) * 2, F.Ring.get() + Slot * 2, size_t(N) * 2 * sizeof(float));
        R += uint64_t(N);
        Done += N;
    }
    F.MR.store(MR, std::memory_order_release);
    F.R.store(R, std::memory_order_release);
    F.ReadSide.store(false, std::memory_order_release);
    if (Done > 0)
        F.AtStart.store(false, std::memory_order_relaxed);
    if (FGen == Want) {
        F.Pos.store(FSegPos + Rescale(int64_t(R - FSegAt), F.FileRate, F.MixRate), std::memory_order_relaxed);
        F.PosGen.store(Want, std::memory_order_release);
    }
    if (Ended)
        return Done;
    if (Done < Frames) {
        std::fill(Out + size_t(Done) * 2, Out + size_t(Frames) * 2, 0.0f);
        if (Dry)
            F.Underruns.fetch_add(Frames - Done, std::memory_order_relaxed);
    }
    return Frames;
}

bool TDecoderSource::Seek(int64_t Pos)
{
    TFeed &F = *FFeed;
    const int64_t L = F.Length.load();
    if (Pos < 0 || (Pos > 0 && L >= 0 && Pos > L))
        return false;
    if (Pos == 0 && F.AtStart.load())
        return true;
    F.ReqPos.store(Pos);
    F.ReqGen.fetch_add(1, std::memory_order_acq_rel);
    F.AtStart.store(Pos == 0);
    TFeedRunners::Instance().Poke();
    return true;
}

int64_t TDecoderSource::Position() const
{
    const TFeed &F = *FFeed;
    const uint32_t G = F.ReqGen.load(std::memory_order_acquire);
    if (F.PosGen.load(std::memory_order_acquire) != G)
        return F.ReqPos.load(); // a seek not heard yet
    return F.Pos.load(std::memory_order_relaxed);
}

int64_t TDecoderSource::Length() const
{
    return FFeed->Length.load();
}

int TDecoderSource::Rate() const
{
    return FFeed->FileRate;
}

bool TDecoderSource::SetLoop(bool On)
{
    FFeed->Loop.store(On);
    // Only at the end is there something to do at once.
    if (On && FFeed->AtEnd.load())
        TFeedRunners::Instance().Poke();
    return On;
}

int64_t TDecoderSource::Underruns() const
{
    return FFeed->Underruns.load();
}

bool TDecoderSource::Ready(int Frames) const
{
    TFeed &F = *FFeed;
    if (F.FedGen.load(std::memory_order_acquire) == F.ReqGen.load(std::memory_order_acquire)) {
        if (F.W.load() - F.R.load() >= uint64_t(std::max(0, Frames)))
            return true;
        // At the end, unless a loop's restart is still to come.
        if (F.AtEnd.load() && (!F.Loop.load() || F.NoWrap.load()))
            return true;
    }
    // Asked by a device faster than real time: the feeding need not wait for its round.
    TFeedRunners::Instance().Poke();
    return false;
}

TAudioFileInfo TDecoderSource::Info() const
{
    TAudioFileInfo I = FFeed->Info;
    I.Frames = Length();
    return I;
}

void TDecoderSource::SetKnownLength(int64_t Frames)
{
    if (Frames < 0)
        return;
    int64_t Unknown = -1;
    FFeed->Length.compare_exchange_strong(Unknown, Frames);
}

int64_t TDecoderSource::EstimatedLength() const
{
    const int64_t L = Length();
    return L >= 0 ? L : FFeed->Estimate;
}
