#pragma once
// Records from an input device into a sink (WAV file or external encoder),
// with a gain applied before the sink (1.0 = as it comes; the recorder's
// "RecVolume" 10 = 1.0, 50 = 5.0), clipped rather than wrapped. The device
// delivers on its own thread; the sink is fed on the thread that called
// Start, which must run an event loop.

#include "platform/audio/audiobackend.h"
#include "platform/audio/audioinput.h"
#include "platform/audio/audiosink.h"

#include <QObject>
#include <atomic>
#include <deque>
#include <memory>

class TAudioCapture : public QObject {
    Q_OBJECT
public:
    // Backend nullptr: a machine without sound; Start then fails.
    explicit TAudioCapture(IAudioBackend *Backend, QObject *Parent = nullptr);
    ~TAudioCapture() override;

    // Input chosen by exact name (last match wins), missing names and
    // "Default" use the system default. False with Error() set when the
    // input or the sink cannot start; nothing is left running then.
    bool Start(const QString &InputName, std::unique_ptr<IAudioSink> Sink, float Gain, int Rate = 44100,
               int Channels = 2);
    // Starts the input before there is a sink (one that takes its time to
    // open): what is recorded is kept, at most MaxFrames (beyond that the
    // oldest goes), until Attach. False with Error() set when the input
    // cannot start; nothing is left running then.
    bool StartKeeping(const QString &InputName, float Gain, int Rate, int Channels, int64_t MaxFrames);
    // The open sink for a capture started by StartKeeping (running or
    // detached): what was kept goes to it first. False when the sink did not
    // take it (SinkEnded).
    bool Attach(std::unique_ptr<IAudioSink> Sink);
    // Frames recorded and kept for a sink still to come.
    int64_t FramesKept() const { return FKeptFrames; }
    // Stops the input, hands the sink what is still queued and closes it;
    // the sink's Close result.
    bool Stop();
    // Stops the input and hands the sink what is still queued; the sink,
    // not closed (the caller closes it, on a worker if it likes). Without a
    // sink yet, what is queued is kept for Attach and the result is null.
    std::unique_ptr<IAudioSink> Detach();
    bool Running() const { return FInput != nullptr; }
    // The sink stopped taking audio by itself (an encoder that exited).
    bool SinkEnded() const { return FSinkEnded; }
    QString Error() const { return FError; }
    QString DeviceName() const { return FDevice; }

    void SetGain(float Gain) { FGain = Gain; }
    int64_t FramesWritten() const { return FWritten; }
    // The peak levels (0..1, after the gain) of left and right since the last call.
    void TakePeaks(float &Left, float &Right);

private:
    // Everything stopped and reset; the input to use. False with Error() set.
    bool Prepare(const QString &InputName, float Gain, int Channels, bool HaveSink, TAudioDeviceInfo &Device);
    bool OpenInput(const TAudioDeviceInfo &Device, int Rate);
    void Deliver(std::vector<float> Block);

    IAudioBackend *FBackend;
    std::unique_ptr<TAudioInput> FInput;
    std::unique_ptr<IAudioSink> FSink;
    std::atomic<float> FGain{1.0f};
    std::atomic<float> FPeakL{0.0f}, FPeakR{0.0f};
    int FChannels = 2;
    int64_t FWritten = 0;
    std::deque<std::vector<float>> FKept; // recorded before there was a sink
    int64_t FKeptFrames = 0, FMaxKept = 0, FDropped = 0;
    bool FSinkEnded = false;
    QString FError;
    QString FDevice;
};
