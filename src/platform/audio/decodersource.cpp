#include "platform/audio/decodersource.h"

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

namespace {

constexpr int KChunk = 2048; // frames per decoding step
constexpr int KMarks = 64;   // places (starts and ends) the ring can hold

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

// Threads for the sources' workers. A source keeps one for its life; a
// thread whose source has gone waits for the next one, so that a pad press
// does not start a thread. Never destroyed: its threads wait on it until the
// program ends.
class TFeedThreads {
public:
    static TFeedThreads &Instance()
    {
        static TFeedThreads *T = new TFeedThreads;
        return *T;
    }
    void Run(std::function<void()> Job)
    {
        std::lock_guard L(FLock);
        FJobs.push_back(std::move(Job));
        if (FJobs.size() > size_t(FIdle))
            std::thread([this] { Loop(); }).detach();
        else
            FCv.notify_one();
    }

private:
    void Loop()
    {
        pthread_setname_np(pthread_self(), "kv-audio-feed");
        std::unique_lock L(FLock);
        for (;;) {
            ++FIdle;
            FCv.wait(L, [&] { return !FJobs.empty(); });
            --FIdle;
            std::function<void()> Job = std::move(FJobs.front());
            FJobs.pop_front();
            L.unlock();
            Job();
            Job = nullptr; // the source's last reference goes here, not under the lock
            L.lock();
        }
    }
    std::mutex FLock;
    std::condition_variable FCv;
    std::deque<std::function<void()>> FJobs;
    int FIdle = 0;
};

int64_t Rescale(int64_t A, int64_t B, int64_t C)
{
    return C > 0 && B != C ? (A * B + C / 2) / C : A;
}

} // namespace

// What the source and its worker share. The ring is written by the worker
// only and read by the rendering thread only; the places where the data
// begins (after a seek or a loop restart) and where the file ends travel
// beside it as marks.
struct TDecoderSource::TFeed {
    enum TKind : uint32_t { KStart, KEnd };
    struct TMark {
        uint64_t At = 0; // ring frame
        uint32_t Gen = 0;
        uint32_t Kind = KStart;
        int64_t Pos = 0; // file frame (starts)
    };

    std::unique_ptr<IFrameReader> Reader; // the worker's (the opener's before it starts)
    int MixRate = 44100, FileRate = 44100;
    TAudioFileInfo Info;
    int64_t Estimate = -1;

    std::vector<float> Ring = std::vector<float>(size_t(KRingFrames) * 2);
    std::atomic<uint64_t> W{0}, R{0}; // frames written and read since the start
    std::array<TMark, KMarks> Marks;
    std::atomic<uint64_t> MW{0}, MR{0};
    // The read side (the render's read, the worker's drop after a seek),
    // taken by one of them at a time; the render never waits for it.
    std::atomic<bool> ReadSide{false};

    // Requests from the callers.
    std::atomic<uint32_t> ReqGen{1};
    std::atomic<int64_t> ReqPos{0};
    std::atomic<bool> Loop{false}, Stop{false};
    std::atomic<bool> AtStart{true}; // nothing heard since the open or a seek to 0

    // Shown to the callers.
    std::atomic<uint32_t> FedGen{1};  // the request the ring holds data for
    std::atomic<bool> AtEnd{false};   // the worker has come to the end and will not go on
    std::atomic<bool> NoWrap{false};  // the reader cannot go back to the start
    std::atomic<int64_t> Length{-1};
    std::atomic<uint32_t> PosGen{1};
    std::atomic<int64_t> Pos{0};
    std::atomic<int64_t> Underruns{0};

    TWakeup Wake; // posted by callers (requests, the stop), never by the render

    // The worker's own.
    uint32_t Gen = 1;
    bool Eof = false;
    uint64_t LastR = 0;
    std::chrono::steady_clock::time_point LastLook = std::chrono::steady_clock::now();
    double Pace = 0; // frames the render takes per millisecond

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
    bool Step()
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
        const uint64_t Free = Room();
        if (Free < uint64_t(KChunk) || !MarkRoom(1))
            return false;
        const uint64_t At = W.load(std::memory_order_relaxed);
        const uint64_t Slot = At % KRingFrames;
        const int N = int(std::min<uint64_t>({Free, uint64_t(KRingFrames) - Slot, uint64_t(KChunk)}));
        const int Got = Reader->Read(Ring.data() + Slot * 2, N);
        if (Got > 0)
            W.store(At + uint64_t(Got), std::memory_order_release);
        PublishLength();
        if (Got <= 0) {
            PutMark(KEnd, 0);
            Eof = true;
            AtEnd = !Loop.load();
        }
        return true;
    }
    // Nothing to do now: at the end (without a loop) until a request comes;
    // else until about half of what is buffered has been heard, at the pace
    // the render has been taking it (a request wakes it earlier).
    void Pause()
    {
        if (Eof && (!Loop.load() || NoWrap.load()) && ReqGen.load() == Gen) {
            Wake.Wait();
            return;
        }
        const auto Now = std::chrono::steady_clock::now();
        const uint64_t Read = R.load();
        const double Ms = std::chrono::duration<double, std::milli>(Now - LastLook).count();
        if (Ms >= 1) {
            // The render takes its frames in blocks: the pace is the fastest
            // seen lately, forgotten slowly, and never below real time.
            Pace = std::max({double(Read - LastR) / Ms, Pace * 0.9, MixRate / 1000.0});
            LastR = Read;
            LastLook = Now;
        }
        // Until the pace is known, look again soon.
        const double Half = double(W.load() - Read) / 2;
        Wake.WaitFor(Pace > 0 ? int(std::clamp(Half / Pace, 2.0, 100.0)) : 5);
    }
    void Run()
    {
        while (!Stop.load())
            if (!Step())
                Pause();
    }
};

TDecoderSource::TDecoderSource(std::shared_ptr<TFeed> Feed) : FFeed(std::move(Feed)) {}

std::unique_ptr<TDecoderSource> TDecoderSource::Start(std::shared_ptr<TFeed> Feed)
{
    Feed->Length = Feed->Info.Frames;
    // The first piece is decoded here, so the first render already sounds.
    Feed->PutMark(TFeed::KStart, 0);
    Feed->Step();
    TFeedThreads::Instance().Run([Feed] { Feed->Run(); });
    return std::unique_ptr<TDecoderSource>(new TDecoderSource(std::move(Feed)));
}

std::unique_ptr<TDecoderSource> TDecoderSource::Open(const QString &FileName, int MixRate, QString *Error)
{
    auto Feed = std::make_shared<TFeed>();
    auto Decoder = std::make_unique<TAudioDecoder>();
    // The worker's stop breaks off a read the library is waiting for.
    Decoder->SetAbortFlag(&Feed->Stop);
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
    FFeed->Stop.store(true);
    FFeed->Wake.Post();
}

int TDecoderSource::Read(float *Out, int Frames)
{
    if (Frames <= 0)
        return 0;
    TFeed &F = *FFeed;
    if (F.ReadSide.exchange(true, std::memory_order_acquire)) {
        // The worker is dropping what was buffered for an earlier place.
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
        std::memcpy(Out + size_t(Done) * 2, F.Ring.data() + Slot * 2, size_t(N) * 2 * sizeof(float));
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
    F.Wake.Post();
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
    FFeed->Wake.Post();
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
    // Asked by a device faster than real time: the worker need not wait for its time.
    F.Wake.Post();
    return false;
}

TAudioFileInfo TDecoderSource::Info() const
{
    TAudioFileInfo I = FFeed->Info;
    I.Frames = Length();
    return I;
}

int64_t TDecoderSource::EstimatedLength() const
{
    const int64_t L = Length();
    return L >= 0 ? L : FFeed->Estimate;
}
