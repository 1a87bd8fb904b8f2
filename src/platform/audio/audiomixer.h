#pragma once
// Mixes any number of sources into one stereo float stream: per-channel gain
// (float mix, clipped only at the output), linear gain slides for fades with
// a callback at their end, pause, resume, position and seamless loops.
//
// Threads: Render runs on the device's thread and never waits. It takes no
// lock: it reads each channel's state and gain orders from atomics and only
// copies what the sources have ready (a source that decodes does so ahead,
// on the audio layer's feeding threads). Every other call may come from any thread and
// never waits for a render either. What a render leaves behind (an end, a
// finished fade, a channel that frees itself) is looked after by the mixers'
// service thread within 50 ms, which frees channels and sends the callbacks,
// through the main thread's queue (TMainThreadQueue), to the callback's
// context or the event target. A mixer without an event
// target (tests, tools that render by hand) does that on the rendering
// thread right after the block.

#include "platform/audio/audiosource.h"

#include <QObject>
#include <QPointer>
#include <atomic>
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
    // Frames of silence the channel's source played because nothing was ready.
    int64_t Underruns(int Id) const;

    int ChannelCount() const;
    // Frames rendered since the mixer was made.
    int64_t RenderedFrames() const;
    // Whether every playing channel can give Frames without running dry; a
    // device that runs faster than real time (tests, benchmarks) waits for it.
    bool Fed(int Frames) const;

    // Fills Frames interleaved stereo frames, clipped to -1..1.
    void Render(float *Out, int Frames);

private:
    struct TChannel;
    struct TList;
    struct TRetired;
    struct TEvent {
        std::function<void()> Fn;
        QPointer<QObject> Context;
        bool HasContext = false;
    };
    friend class TMixerService;

    TChannel *Find(int Id) const;
    void Publish();
    void Collect(std::vector<TRetired> &Free);
    void Housekeep();
    void Dispatch(std::vector<TEvent> &Events);
    void RenderBlock(float *Out, int Frames);

    const int FRate;
    mutable std::mutex FMutex; // callers only; the render never takes it
    std::map<int, std::unique_ptr<TChannel>> FChannels;
    std::vector<std::unique_ptr<TChannel>> FRemoved; // out of the map, maybe still in the render's list
    std::vector<TRetired> FRetired;                  // lists (and channels) a render may still use
    int FNextId = 1;
    QPointer<QObject> FTarget;
    std::atomic<bool> FHasTarget{false};

    // Between callers and the render.
    std::atomic<TList *> FList{nullptr};
    std::atomic<bool> FRendering{false};
    std::atomic<uint64_t> FBlocks{0};
    std::atomic<int64_t> FRendered{0};
    std::atomic<bool> FAttention{false};
    // The render's own scratch, made once so that it never allocates.
    std::vector<float> FAccum, FScratch;
};
