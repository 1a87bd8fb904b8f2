#include "platform/audio/audiomixer.h"

#include <QMetaObject>
#include <algorithm>
#include <cstring>

TAudioMixer::TAudioMixer(int Rate) : FRate(Rate > 0 ? Rate : 44100) {}

TAudioMixer::~TAudioMixer() = default;

void TAudioMixer::SetEventTarget(QObject *Target)
{
    std::lock_guard L(FMutex);
    FTarget = Target;
    FHasTarget = Target != nullptr;
}

TAudioMixer::TChannel *TAudioMixer::Find(int Id)
{
    auto It = FChannels.find(Id);
    return It == FChannels.end() ? nullptr : &It->second;
}

const TAudioMixer::TChannel *TAudioMixer::Find(int Id) const
{
    auto It = FChannels.find(Id);
    return It == FChannels.end() ? nullptr : &It->second;
}

int TAudioMixer::Add(std::unique_ptr<IAudioSource> Source, float Gain)
{
    if (!Source)
        return 0;
    std::lock_guard L(FMutex);
    const int Id = FNextId++;
    if (FNextId <= 0)
        FNextId = 1;
    TChannel &C = FChannels[Id];
    C.Source = std::move(Source);
    C.Gain = Gain;
    return Id;
}

void TAudioMixer::Remove(int Id)
{
    std::unique_ptr<IAudioSource> Gone; // freed outside the lock
    {
        std::lock_guard L(FMutex);
        auto It = FChannels.find(Id);
        if (It == FChannels.end())
            return;
        Gone = std::move(It->second.Source);
        FChannels.erase(It);
    }
}

void TAudioMixer::SetAutoFree(int Id, bool On)
{
    std::unique_ptr<IAudioSource> Gone;
    std::lock_guard L(FMutex);
    if (TChannel *C = Find(Id)) {
        C->AutoFree = On;
        if (On && C->State == TChannelState::Ended) {
            Gone = std::move(C->Source);
            FChannels.erase(Id);
        }
    }
}

bool TAudioMixer::Play(int Id, bool FromStart)
{
    std::lock_guard L(FMutex);
    TChannel *C = Find(Id);
    if (!C)
        return false;
    if (FromStart || C->State == TChannelState::Stopped || C->State == TChannelState::Ended)
        C->Source->Seek(0);
    C->State = TChannelState::Playing;
    return true;
}

bool TAudioMixer::PlayFrom(int Id, int64_t Pos)
{
    std::lock_guard L(FMutex);
    TChannel *C = Find(Id);
    if (!C || !C->Source->Seek(Pos))
        return false;
    C->State = TChannelState::Playing;
    return true;
}

void TAudioMixer::Pause(int Id)
{
    std::lock_guard L(FMutex);
    if (TChannel *C = Find(Id))
        if (C->State == TChannelState::Playing)
            C->State = TChannelState::Paused;
}

void TAudioMixer::Stop(int Id)
{
    std::lock_guard L(FMutex);
    if (TChannel *C = Find(Id)) {
        C->State = TChannelState::Stopped;
        C->Source->Seek(0);
    }
}

TChannelState TAudioMixer::State(int Id) const
{
    std::lock_guard L(FMutex);
    const TChannel *C = Find(Id);
    return C ? C->State : TChannelState::Missing;
}

void TAudioMixer::SetGain(int Id, float Gain)
{
    std::lock_guard L(FMutex);
    if (TChannel *C = Find(Id)) {
        C->Gain = Gain;
        C->Sliding = false;
        C->SlideCallback = nullptr;
    }
}

float TAudioMixer::Gain(int Id) const
{
    std::lock_guard L(FMutex);
    const TChannel *C = Find(Id);
    return C ? C->Gain : 0.0f;
}

void TAudioMixer::Slide(int Id, float Target, int Ms, bool FreeAtEnd, std::function<void()> OnDone)
{
    std::vector<TEvent> Events;
    std::unique_ptr<IAudioSource> Gone;
    {
        std::lock_guard L(FMutex);
        TChannel *C = Find(Id);
        if (!C)
            return;
        const int64_t Len = std::max<int64_t>(0, int64_t(Ms) * FRate / 1000);
        if (Len == 0) {
            // A slide of no time is a jump; its end comes at once.
            C->Gain = Target;
            C->Sliding = false;
            C->SlideCallback = nullptr;
            if (OnDone)
                Events.push_back({std::move(OnDone), {}, false});
            if (FreeAtEnd) {
                Gone = std::move(C->Source);
                FChannels.erase(Id);
            }
        } else {
            C->Sliding = true;
            C->SlideFrom = C->Gain;
            C->SlideTo = Target;
            C->SlideLen = Len;
            C->SlideDone = 0;
            C->SlideFree = FreeAtEnd;
            C->SlideCallback = std::move(OnDone);
        }
    }
    Dispatch(Events);
}

bool TAudioMixer::Sliding(int Id) const
{
    std::lock_guard L(FMutex);
    const TChannel *C = Find(Id);
    return C && C->Sliding;
}

void TAudioMixer::SetLoop(int Id, bool On)
{
    std::lock_guard L(FMutex);
    if (TChannel *C = Find(Id))
        C->Loop = On;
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
    if (C->State == TChannelState::Ended)
        C->State = TChannelState::Paused;
    return true;
}

int TAudioMixer::ChannelCount() const
{
    std::lock_guard L(FMutex);
    return int(FChannels.size());
}

int64_t TAudioMixer::RenderedFrames() const
{
    std::lock_guard L(FMutex);
    return FRendered;
}

void TAudioMixer::Dispatch(std::vector<TEvent> &Events)
{
    if (Events.empty())
        return;
    QPointer<QObject> Target;
    bool HasTarget;
    {
        std::lock_guard L(FMutex);
        Target = FTarget;
        HasTarget = FHasTarget;
    }
    for (auto &E : Events) {
        const bool Has = E.HasContext || HasTarget;
        QPointer<QObject> To = E.HasContext ? E.Context : Target;
        if (!Has)
            E.Fn();
        else if (To)
            QMetaObject::invokeMethod(To.data(), std::move(E.Fn), Qt::QueuedConnection);
    }
    Events.clear();
}

void TAudioMixer::Render(float *Out, int Frames)
{
    if (Frames <= 0)
        return;
    std::vector<TEvent> Events;
    std::vector<std::unique_ptr<IAudioSource>> Gone;
    {
        std::lock_guard L(FMutex);
        const size_t N = size_t(Frames) * 2;
        if (FAccum.size() < N) {
            FAccum.resize(N);
            FScratch.resize(N);
        }
        std::fill(FAccum.begin(), FAccum.begin() + N, 0.0f);
        std::vector<int> Free;
        for (auto &[Id, C] : FChannels) {
            const bool Playing = C.State == TChannelState::Playing;
            int Got = 0;
            if (Playing) {
                Got = C.Source->Read(FScratch.data(), Frames);
                // A loop starts again within the same block, so no gap is heard.
                int Guard = 0;
                while (C.Loop && Got < Frames && Guard++ < 64) {
                    if (!C.Source->Seek(0))
                        break;
                    const int More = C.Source->Read(FScratch.data() + size_t(Got) * 2, Frames - Got);
                    if (More <= 0)
                        break;
                    Got += More;
                }
            }
            // Gain per frame; a slide moves on while the channel is paused too,
            // so a fade-out of a paused channel still ends on time.
            if (C.Sliding) {
                const float From = C.SlideFrom, Delta = C.SlideTo - C.SlideFrom;
                const double Len = double(C.SlideLen);
                for (int i = 0; i < Got; ++i) {
                    const int64_t Done = C.SlideDone + i;
                    const float G = Done >= C.SlideLen ? C.SlideTo : From + Delta * float(double(Done) / Len);
                    FAccum[2 * i] += FScratch[2 * i] * G;
                    FAccum[2 * i + 1] += FScratch[2 * i + 1] * G;
                }
                C.SlideDone += Frames;
                if (C.SlideDone >= C.SlideLen) {
                    C.Gain = C.SlideTo;
                    C.Sliding = false;
                    if (C.SlideCallback)
                        Events.push_back({std::move(C.SlideCallback), {}, false});
                    C.SlideCallback = nullptr;
                    if (C.SlideFree) {
                        Free.push_back(Id);
                        continue;
                    }
                } else {
                    C.Gain = From + Delta * float(double(C.SlideDone) / Len);
                }
            } else if (Got > 0) {
                const float G = C.Gain;
                for (int i = 0; i < 2 * Got; ++i)
                    FAccum[i] += FScratch[i] * G;
            }
            if (Playing && Got < Frames) {
                C.State = TChannelState::Ended;
                if (C.OnEnd)
                    Events.push_back({C.OnEnd, C.EndContext, C.HasEndContext});
                if (C.AutoFree)
                    Free.push_back(Id);
            }
        }
        for (int Id : Free) {
            auto It = FChannels.find(Id);
            Gone.push_back(std::move(It->second.Source));
            FChannels.erase(It);
        }
        for (size_t i = 0; i < N; ++i)
            Out[i] = std::clamp(FAccum[i], -1.0f, 1.0f);
        FRendered += Frames;
    }
    Gone.clear();
    Dispatch(Events);
}
