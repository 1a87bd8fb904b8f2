#pragma once
// Mixes any number of sources into one stereo float stream: per-channel gain
// (float mix, clipped only at the output), linear gain slides for fades with
// a callback at their end, pause, resume, position and seamless loops.
// Render runs on the device thread; every other call may come from any
// thread. Callbacks run on the thread of the event target when one is set,
// else on the rendering thread right after the block.

#include "platform/audio/audiosource.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

enum class TChannelState {
    Missing, // no such channel (never made, or freed)
    Stopped, // loaded, not started (or stopped): Play starts from the beginning
    Playing,
    Paused,
    Ended    // played to its end
};

class TAudioMixer {
public:
    explicit TAudioMixer(int Rate = 44100);
    ~TAudioMixer();
    TAudioMixer(const TAudioMixer &) = delete;
    TAudioMixer &operator=(const TAudioMixer &) = delete;

    int Rate() const { return FRate; }
    // Where callbacks are delivered (queued); nullptr: on the render thread.
    void SetEventTarget(QObject *Target);

    // Adds a source, stopped, at Gain; returns its channel id (never 0).
    int Add(std::unique_ptr<IAudioSource> Source, float Gain = 1.0f);
    // Frees the channel at once (a callback pending for it is not called).
    void Remove(int Id);
    // Frees the channel by itself when it has played to its end.
    void SetAutoFree(int Id, bool On);

    // Starts or resumes; FromStart moves to the beginning first.
    bool Play(int Id, bool FromStart);
    // Starts at frame Pos (source rate) without a block from elsewhere first.
    bool PlayFrom(int Id, int64_t Pos);
    void Pause(int Id);
    // Stops and goes back to the beginning; the channel stays loaded.
    void Stop(int Id);
    TChannelState State(int Id) const;
    bool Exists(int Id) const { return State(Id) != TChannelState::Missing; }

    void SetGain(int Id, float Gain);
    float Gain(int Id) const;
    // Slides the gain linearly to Target over Ms; FreeAtEnd frees the channel
    // when the slide is over (a fade-out); OnDone runs then. A new slide or
    // SetGain replaces a running one without calling its OnDone.
    void Slide(int Id, float Target, int Ms, bool FreeAtEnd, std::function<void()> OnDone = {});
    bool Sliding(int Id) const;

    void SetLoop(int Id, bool On);
    // Called once when the channel plays to its end (not for loops, not on
    // Stop); on Context's thread when given, else as the other callbacks.
    void SetOnEnd(int Id, std::function<void()> OnEnd, QObject *Context = nullptr);

    // Runs Fn on the channel's source under the mixer's lock (for settings
    // of a source that the render thread must not see half made); false
    // when there is no such channel. Fn must be quick.
    bool WithSource(int Id, const std::function<void(IAudioSource &)> &Fn);

    // Positions and lengths in frames of the source's own rate (-1 unknown).
    int64_t Position(int Id) const;
    int64_t Length(int Id) const;
    int SourceRate(int Id) const;
    bool Seek(int Id, int64_t Pos);

    int ChannelCount() const;
    // Frames rendered since the mixer was made.
    int64_t RenderedFrames() const;

    // Fills Frames interleaved stereo frames, clipped to -1..1.
    void Render(float *Out, int Frames);

private:
    struct TChannel {
        std::unique_ptr<IAudioSource> Source;
        TChannelState State = TChannelState::Stopped;
        float Gain = 1.0f;
        bool Loop = false;
        bool AutoFree = false;
        bool Sliding = false;
        float SlideFrom = 0, SlideTo = 0;
        int64_t SlideLen = 0, SlideDone = 0;
        bool SlideFree = false;
        std::function<void()> SlideCallback;
        std::function<void()> OnEnd;
        QPointer<QObject> EndContext;
        bool HasEndContext = false;
    };
    struct TEvent {
        std::function<void()> Fn;
        QPointer<QObject> Context;
        bool HasContext = false;
    };
    TChannel *Find(int Id);
    const TChannel *Find(int Id) const;
    void Dispatch(std::vector<TEvent> &Events);

    const int FRate;
    mutable std::mutex FMutex;
    std::map<int, TChannel> FChannels;
    int FNextId = 1;
    int64_t FRendered = 0;
    QPointer<QObject> FTarget;
    bool FHasTarget = false;
    std::vector<float> FAccum, FScratch;
};
