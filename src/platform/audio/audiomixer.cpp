#include "platform/audio/audiomixer.h"
#include "core/threadwait.h"

#include "platform/mainthreadqueue.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <set>
#include <thread>

namespace {

// A render is cut into blocks of at most this many frames (the scratch size).
constexpr int KBlock = 4096;

// The state word of a channel: the state in the low bits, above it a count
// of the callers' changes, so that the render's compare-and-swap fails when a
// caller changed the channel while the render worked on it.
constexpr uint32_t KStateMask = 7;
constexpr uint32_t KGone = 7; // freed by itself, waiting for the service
constexpr uint32_t KStep = 8;

uint32_t StateOf(uint32_t W) { return W & KStateMask; }
uint32_t Bits(TChannelState S) { return uint32_t(S); }

} // namespace

// One channel. Callers change it under the mixer's lock; the render reads
// what it needs from atomics and keeps its own working values.
struct TAudioMixer::TChannel {
    int Id = 0;
    std::unique_ptr<IAudioSource> Source;
    std::atomic<uint32_t> Word{Bits(TChannelState::Stopped)};
    std::atomic<bool> Loop{false};
    std::atomic<bool> SourceLoops{false}; // the source repeats by itself
    std::atomic<bool> AutoFree{false};

    // The latest gain order. A caller writes it holding OrderLock; the render
    // only tries the lock and, when a caller holds it, takes the order with
    // the next block.
    std::atomic<bool> OrderLock{false};
    std::atomic<uint32_t> OrderSeq{0};
    float OrderGain = 1.0f;
    int64_t OrderLen = 0; // frames; 0: at once
    bool OrderFree = false;

    // The render's own (render thread only).
    uint32_t RSeq = 0;
    float RGain = 1.0f;
    bool RSliding = false, RFree = false;
    float RFrom = 0, RTo = 0;
    int64_t RLen = 0, RDone = 0;

    // What the render shows to the callers.
    std::atomic<uint32_t> TakenSeq{0};
    std::atomic<float> ShownGain{1.0f};
    std::atomic<bool> ShownSliding{false};
    std::atomic<uint32_t> SlideDoneSeq{0}; // the order whose slide came to its end
    std::atomic<uint32_t> EndedCount{0};   // the change count of the last end

    // Callers' side (under the mixer's lock).
    std::function<void()> SlideCallback;
    uint32_t SlideCallbackSeq = 0, SlideSeen = 0;
    std::function<void()> OnEnd;
    QPointer<QObject> EndContext;
    bool HasEndContext = false;
    uint32_t EndSeen = 0;

    TChannelState State() const
    {
        const uint32_t S = StateOf(Word.load(std::memory_order_acquire));
        return S == KGone ? TChannelState::Missing : TChannelState(S);
    }
    // A caller's change (under the mixer's lock).
    void SetState(TChannelState S)
    {
        const uint32_t W = Word.load(std::memory_order_acquire);
        Word.store(((W & ~KStateMask) + KStep) | Bits(S), std::memory_order_release);
    }
    // A caller's order (under the mixer's lock); returns its number. The
    // render holds OrderLock for a copy of three values at most.
    uint32_t Order(float Gain, int64_t Len, bool Free)
    {
        while (OrderLock.exchange(true, std::memory_order_acquire))
            std::this_thread::yield();
        OrderGain = Gain;
        OrderLen = Len;
        OrderFree = Free;
        const uint32_t S = OrderSeq.load(std::memory_order_relaxed) + 1;
        OrderSeq.store(S, std::memory_order_release);
        OrderLock.store(false, std::memory_order_release);
        return S;
    }
    // Render thread: takes a new gain order, unless a caller is writing one
    // right now (then the next block takes it).
    void TakeOrder()
    {
        if (OrderSeq.load(std::memory_order_acquire) == RSeq || OrderLock.exchange(true, std::memory_order_acquire))
            return;
        const uint32_t S = OrderSeq.load(std::memory_order_relaxed);
        const float G = OrderGain;
        const int64_t Len = OrderLen;
        const bool Free = OrderFree;
        OrderLock.store(false, std::memory_order_release);
        RSeq = S;
        if (Len <= 0) {
            RGain = G;
            RSliding = false;
        } else {
            RSliding = true;
            RFrom = RGain;
            RTo = G;
            RLen = Len;
            RDone = 0;
            RFree = Free;
        }
        TakenSeq.store(S, std::memory_order_release);
    }
};

// The channels one render mixes; never changed once published.
struct TAudioMixer::TList {
    std::vector<TChannel *> Items;
};

// A list replaced while a render may still use it, with the channels that
// left the mixer at that change: freed once that render is over.
struct TAudioMixer::TRetired {
    std::unique_ptr<TList> List;
    std::vector<std::unique_ptr<TChannel>> Channels;
    bool Busy = false;
    uint64_t Blocks = 0;
};

// Looks after the mixers that have an event target: every 50 ms it frees the
// channels and sends the callbacks a render left behind, so that the
// rendering thread never frees, allocates, posts an event or wakes a thread
// (a system call whose cost it cannot bound).
class TMixerService {
public:
    static TMixerService &Instance()
    {
        // Never destroyed: its thread waits on it until the program ends.
        static TMixerService *S = new TMixerService;
        return *S;
    }
    void Register(TAudioMixer *M)
    {
        std::lock_guard L(FLock);
        FMixers.insert(M);
    }
    // Returns after a housekeeping of M in progress is over.
    void Unregister(TAudioMixer *M)
    {
        std::lock_guard L(FLock);
        FMixers.erase(M);
    }

private:
    static constexpr int KLookMs = 50;

    TMixerService()
    {
        std::thread([this] { Loop(); }).detach();
    }
    void Loop()
    {
        for (;;) {
            PauseFor(KLookMs, "TMixerService::Loop");
            std::lock_guard L(FLock);
            for (TAudioMixer *M : FMixers)
                if (M->FAttention.exchange(false))
                    M->Housekeep();
        }
    }
    std::mutex FLock;
    std::set<TAudioMixer *> FMixers;
};

TAudioMixer::TAudioMixer(int Rate)
    : FRate(Rate > 0 ? Rate : 44100), FAccum(size_t(KBlock) * 2), FScratch(size_t(KBlock) * 2)
{
    FList.store(new TList);
}

TAudioMixer::~TAudioMixer()
{
    // The device has stopped rendering before its mixer goes.
    if (FHasTarget.load())
        TMixerService::Instance().Unregister(this);
    delete FList.exchange(nullptr);
}

void TAudioMixer::SetEventTarget(QObject *Target)
{
    {
        std::lock_guard L(FMutex);
        FTarget = Target;
    }
    const bool Had = FHasTarget.exchange(Target != nullptr);
    if (Target && !Had)
        TMixerService::Instance().Register(this);
    else if (!Target && Had)
        TMixerService::Instance().Unregister(this);
}

TAudioMixer::TChannel *TAudioMixer::Find(int Id) const
{
    auto It = FChannels.find(Id);
    if (It == FChannels.end() || StateOf(It->second->Word.load()) == KGone)
        return nullptr;
    return It->second.get();
}

// Under the lock: a new list for the render; the old one and the channels
// that left go to the retired until no render uses them any more.
void TAudioMixer::Publish()
{
    auto L = std::make_unique<TList>();
    L->Items.reserve(FChannels.size());
    for (auto &[Id, C] : FChannels)
        L->Items.push_back(C.get());
    TRetired R;
    R.List.reset(FList.exchange(L.release()));
    R.Busy = FRendering.load();
    R.Blocks = FBlocks.load();
    R.Channels = std::move(FRemoved);
    FRemoved.clear();
    FRetired.push_back(std::move(R));
}

// Under the lock: takes out what no render can reach any more.
void TAudioMixer::Collect(std::vector<TRetired> &Free)
{
    const uint64_t Blocks = FBlocks.load();
    for (size_t I = 0; I < FRetired.size();) {
        if (!FRetired[I].Busy || Blocks > FRetired[I].Blocks) {
            Free.push_back(std::move(FRetired[I]));
            FRetired.erase(FRetired.begin() + long(I));
        } else {
            ++I;
        }
    }
}

int TAudioMixer::Add(std::unique_ptr<IAudioSource> Source, float Gain)
{
    if (!Source)
        return 0;
    std::vector<TRetired> Free; // freed outside the lock
    std::lock_guard L(FMutex);
    const int Id = FNextId++;
    if (FNextId <= 0)
        FNextId = 1;
    auto C = std::make_unique<TChannel>();
    C->Id = Id;
    C->Source = std::move(Source);
    C->RGain = Gain;
    C->ShownGain = Gain;
    C->OrderGain = Gain;
    FChannels[Id] = std::move(C);
    Publish();
    Collect(Free);
    return Id;
}

void TAudioMixer::Remove(int Id)
{
    std::vector<TRetired> Free;
    std::lock_guard L(FMutex);
    auto It = FChannels.find(Id);
    if (It == FChannels.end())
        return;
    FRemoved.push_back(std::move(It->second));
    FChannels.erase(It);
    Publish();
    Collect(Free);
}

void TAudioMixer::SetAutoFree(int Id, bool On)
{
    std::vector<TRetired> Free;
    std::lock_guard L(FMutex);
    TChannel *C = Find(Id);
    if (!C)
        return;
    C->AutoFree = On;
    if (On && C->State() == TChannelState::Ended) {
        FRemoved.push_back(std::move(FChannels[Id]));
        FChannels.erase(Id);
        Publish();
        Collect(Free);
    }
}

bool TAudioMixer::Play(int Id, bool FromStart)
{
    std::lock_guard L(FMutex);
    TChannel *C = Find(Id);
    if (!C)
        return false;
    const TChannelState S = C->State();
    if (FromStart || S == TChannelState::Stopped || S == TChannelState::Ended)
        C->Source->Seek(0);
    C->SetState(TChannelState::Playing);
    return true;
}

bool TAudioMixer::PlayFrom(int Id, int64_t Pos)
{
    std::lock_guard L(FMutex);
    TChannel *C = Find(Id);
    if (!C || !C->Source->Seek(Pos))
        return false;
    C->SetState(TChannelState::Playing);
    return true;
}

void TAudioMixer::Pause(int Id)
{
    std::lock_guard L(FMutex);
    TChannel *C = Find(Id);
    if (!C)
        return;
    uint32_t W = C->Word.load();
    // The render may end the channel meanwhile: then it stays ended.
    while (StateOf(W) == Bits(TChannelState::Playing) &&
           !C->Word.compare_exchange_weak(W, ((W & ~KStateMask) + KStep) | Bits(TChannelState::Paused))) {
    }
}

void TAudioMixer::Stop(int Id)
{
    std::lock_guard L(FMutex);
    if (TChannel *C = Find(Id)) {
        C->SetState(TChannelState::Stopped);
        C->Source->Seek(0);
    }
}

TChannelState TAudioMixer::State(int Id) const
{
    std::lock_guard L(FMutex);
    const TChannel *C = Find(Id);
    return C ? C->State() : TChannelState::Missing;
}

void TAudioMixer::SetGain(int Id, float Gain)
{
    std::lock_guard L(FMutex);
    if (TChannel *C = Find(Id)) {
        C->Order(Gain, 0, false);
        C->SlideCallback = nullptr;
    }
}

float TAudioMixer::Gain(int Id) const
{
    std::lock_guard L(FMutex);
    const TChannel *C = Find(Id);
    if (!C)
        return 0.0f;
    // An order the render has not taken yet: a gain at once is already the gain.
    if (C->OrderSeq.load() != C->TakenSeq.load() && C->OrderLen <= 0)
        return C->OrderGain;
    return C->ShownGain.load();
}

void TAudioMixer::Slide(int Id, float Target, int Ms, bool FreeAtEnd, std::function<void()> OnDone)
{
    std::vector<TEvent> Events;
    std::vector<TRetired> Free;
    {
        std::lock_guard L(FMutex);
        TChannel *C = Find(Id);
        if (!C)
            return;
        const int64_t Len = std::max<int64_t>(0, int64_t(Ms) * FRate / 1000);
        if (Len == 0) {
            // A slide of no time is a jump; its end comes at once.
            C->Order(Target, 0, false);
            C->SlideCallback = nullptr;
            if (OnDone)
                Events.push_back({std::move(OnDone), {}, false});
            if (FreeAtEnd) {
                FRemoved.push_back(std::move(FChannels[Id]));
                FChannels.erase(Id);
                Publish();
                Collect(Free);
            }
        } else {
            C->SlideCallbackSeq = C->Order(Target, Len, FreeAtEnd);
            C->SlideCallback = std::move(OnDone);
        }
    }
    Free.clear();
    Dispatch(Events);
}

bool TAudioMixer::Sliding(int Id) const
{
    std::lock_guard L(FMutex);
    const TChannel *C = Find(Id);
    if (!C)
        return false;
    if (C->OrderSeq.load() != C->TakenSeq.load())
        return C->OrderLen > 0;
    return C->ShownSliding.load();
}

void TAudioMixer::SetLoop(int Id, bool On)
{
    std::lock_guard L(FMutex);
    TChannel *C = Find(Id);
    if (!C)
        return;
    const bool Own = C->Source->SetLoop(On);
    // In this order the render never takes a source that loops by itself for
    // one it has to send back to the start.
    if (On) {
        C->SourceLoops = Own;
        C->Loop = true;
    } else {
        C->Loop = false;
        C->SourceLoops = false;
    }
}

void TAudioMixer::SetOnEnd(int Id, std::function<void()> OnEnd, QObject *Context)
{
    std::lock_guard L(FMutex);
    if (TChannel *C = Find(Id)) {
        C->OnEnd = std::move(OnEnd);
        C->EndContext = Context;
        C->HasEndContext = Context != nullptr;
    }
}

bool TAudioMixer::WithSource(int Id, const std::function<void(IAudioSource &)> &Fn)
{
    std::lock_guard L(FMutex);
    TChannel *C = Find(Id);
    if (!C)
        return false;
    Fn(*C->Source);
    return true;
}

int64_t TAudioMixer::Position(int Id) const
{
    std::lock_guard L(FMutex);
    const TChannel *C = Find(Id);
    return C ? C->Source->Position() : -1;
}

int64_t TAudioMixer::Length(int Id) const
{
    std::lock_guard L(FMutex);
    const TChannel *C = Find(Id);
    return C ? C->Source->Length() : -1;
}

int TAudioMixer::SourceRate(int Id) const
{
    std::lock_guard L(FMutex);
    const TChannel *C = Find(Id);
    return C ? C->Source->Rate() : 0;
}

bool TAudioMixer::Seek(int Id, int64_t Pos)
{
    std::lock_guard L(FMutex);
    TChannel *C = Find(Id);
    if (!C)
        return false;
    if (!C->Source->Seek(Pos))
        return false;
    uint32_t W = C->Word.load();
    while (StateOf(W) == Bits(TChannelState::Ended) &&
           !C->Word.compare_exchange_weak(W, ((W & ~KStateMask) + KStep) | Bits(TChannelState::Paused))) {
    }
    return true;
}

int64_t TAudioMixer::Underruns(int Id) const
{
    std::lock_guard L(FMutex);
    const TChannel *C = Find(Id);
    return C ? C->Source->Underruns() : 0;
}

int TAudioMixer::ChannelCount() const
{
    std::lock_guard L(FMutex);
    int N = 0;
    for (const auto &[Id, C] : FChannels)
        if (StateOf(C->Word.load()) != KGone)
            ++N;
    return N;
}

int64_t TAudioMixer::RenderedFrames() const
{
    return FRendered.load();
}

bool TAudioMixer::Fed(int Frames) const
{
    std::lock_guard L(FMutex);
    for (const auto &[Id, C] : FChannels)
        if (StateOf(C->Word.load()) == Bits(TChannelState::Playing) && !C->Source->Ready(Frames))
            return false;
    return true;
}

void TAudioMixer::Dispatch(std::vector<TEvent> &Events)
{
    if (Events.empty())
        return;
    QPointer<QObject> Target;
    {
        std::lock_guard L(FMutex);
        Target = FTarget;
    }
    const bool HasTarget = FHasTarget.load();
    for (auto &E : Events) {
        const bool Has = E.HasContext || HasTarget;
        QPointer<QObject> To = E.HasContext ? E.Context : Target;
        // Through the main thread's own queue: the hand-over is a mutex the
        // tools that check threads see, not Qt's event queue.
        if (!Has)
            E.Fn();
        else if (To)
            TMainThreadQueue::Instance().Post(std::move(E.Fn), To, true);
    }
    Events.clear();
}

// What a render left behind: finished fades and ends are told, channels that
// freed themselves leave the mixer.
void TAudioMixer::Housekeep()
{
    std::vector<TEvent> Events;
    std::vector<TRetired> Free;
    {
        std::lock_guard L(FMutex);
        bool Left = false;
        for (auto It = FChannels.begin(); It != FChannels.end();) {
            TChannel &C = *It->second;
            const uint32_t Done = C.SlideDoneSeq.load();
            if (Done != C.SlideSeen) {
                C.SlideSeen = Done;
                if (C.SlideCallback && C.SlideCallbackSeq == Done) {
                    Events.push_back({std::move(C.SlideCallback), {}, false});
                    C.SlideCallback = nullptr;
                }
            }
            const uint32_t Ended = C.EndedCount.load();
            if (Ended != C.EndSeen) {
                C.EndSeen = Ended;
                if (C.OnEnd)
                    Events.push_back({C.OnEnd, C.EndContext, C.HasEndContext});
            }
            if (StateOf(C.Word.load()) == KGone) {
                FRemoved.push_back(std::move(It->second));
                It = FChannels.erase(It);
                Left = true;
            } else {
                ++It;
            }
        }
        if (Left)
            Publish();
        Collect(Free);
    }
    Free.clear();
    Dispatch(Events);
}

void TAudioMixer::Render(float *Out, int Frames)
{
    while (Frames > 0) {
        const int N = std::min(Frames, KBlock);
        RenderBlock(Out, N);
        Out += size_t(N) * 2;
        Frames -= N;
    }
    if (!FHasTarget.load(std::memory_order_relaxed) && FAttention.exchange(false))
        Housekeep();
}

void TAudioMixer::RenderBlock(float *Out, int Frames)
{
    FRendering.store(true);
    const TList *List = FList.load();
    const size_t N = size_t(Frames) * 2;
    float *Accum = FAccum.data();
    float *Scratch = FScratch.data();
    std::fill(Accum, Accum + N, 0.0f);
    bool Attention = false;
    for (TChannel *C : List->Items) {
        uint32_t W = C->Word.load(std::memory_order_acquire);
        if (StateOf(W) == KGone)
            continue;
        C->TakeOrder();
        const bool Playing = StateOf(W) == Bits(TChannelState::Playing);
        int Got = 0;
        if (Playing) {
            Got = C->Source->Read(Scratch, Frames);
            // A source in memory is sent back to its start here, within the
            // same block, so no gap is heard; one that decodes loops by itself.
            int Guard = 0;
            while (Got < Frames && C->Loop.load(std::memory_order_acquire) &&
                   !C->SourceLoops.load(std::memory_order_acquire) && Guard++ < 64) {
                if (!C->Source->Seek(0))
                    break;
                const int More = C->Source->Read(Scratch + size_t(Got) * 2, Frames - Got);
                if (More <= 0)
                    break;
                Got += More;
            }
        }
        // Gain per frame; a slide moves on while the channel is paused too,
        // so a fade-out of a paused channel still ends on time.
        bool Freed = false;
        if (C->RSliding) {
            const float From = C->RFrom, Delta = C->RTo - C->RFrom;
            const double Len = double(C->RLen);
            for (int i = 0; i < Got; ++i) {
                const int64_t Done = C->RDone + i;
                const float G = Done >= C->RLen ? C->RTo : From + Delta * float(double(Done) / Len);
                Accum[2 * i] += Scratch[2 * i] * G;
                Accum[2 * i + 1] += Scratch[2 * i + 1] * G;
            }
            C->RDone += Frames;
            if (C->RDone >= C->RLen) {
                C->RGain = C->RTo;
                C->RSliding = false;
                C->SlideDoneSeq.store(C->RSeq, std::memory_order_release);
                Attention = true;
                if (C->RFree) {
                    uint32_t X = C->Word.load();
                    while (StateOf(X) != KGone && !C->Word.compare_exchange_weak(X, (X & ~KStateMask) | KGone)) {
                    }
                    Freed = true;
                }
            } else {
                C->RGain = From + Delta * float(double(C->RDone) / Len);
            }
        } else if (Got > 0) {
            const float G = C->RGain;
            for (int i = 0; i < 2 * Got; ++i)
                Accum[i] += Scratch[i] * G;
        }
        C->ShownGain.store(C->RGain, std::memory_order_relaxed);
        C->ShownSliding.store(C->RSliding, std::memory_order_relaxed);
        if (Playing && !Freed && Got < Frames) {
            // Ended only if no caller changed the channel meanwhile.
            const uint32_t To = (W & ~KStateMask) | (C->AutoFree.load() ? KGone : Bits(TChannelState::Ended));
            if (C->Word.compare_exchange_strong(W, To)) {
                C->EndedCount.store(W >> 3, std::memory_order_release);
                Attention = true;
            }
        }
    }
    for (size_t i = 0; i < N; ++i)
        Out[i] = std::clamp(Accum[i], -1.0f, 1.0f);
    FRendered.fetch_add(Frames, std::memory_order_relaxed);
    FBlocks.fetch_add(1);
    FRendering.store(false);
    if (Attention)
        FAttention.store(true);
}
