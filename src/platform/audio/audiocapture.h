#pragma once
// Records from an input device into a sink (WAV file or external encoder),
// with a gain applied before the sink (1.0 = as it comes; the recorder's
// "RecVolume" 10 = 1.0, 50 = 5.0), clipped rather than wrapped. The device
// delivers on its own thread; the sink is fed on the thread that called
// Start, which must run an event loop.

#include "platform/audio/audiobackend.h"
#include "platform/audio/audiosink.h"

#include <QObject>
#include <atomic>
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
    // Stops the input, hands the sink what is still queued and closes it;
    // the sink's Close result.
    bool Stop();
    // Stops the input and hands the sink what is still queued; the sink,
    // not closed (the caller closes it, on a worker if it likes).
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
    void Deliver(std::vector<float> Block);

    IAudioBackend *FBackend;
    std::unique_ptr<IAudioInputStream> FInput;
    std::unique_ptr<IAudioSink> FSink;
    std::atomic<float> FGain{1.0f};
    std::atomic<float> FPeakL{0.0f}, FPeakR{0.0f};
    int FChannels = 2;
    int64_t FWritten = 0;
    bool FSinkEnded = false;
    QString FError;
    QString FDevice;
};
