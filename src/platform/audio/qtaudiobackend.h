#pragma once
// The real devices: Qt Multimedia (QMediaDevices, QAudioSink, QAudioSource),
// which speaks to PulseAudio/PipeWire on Linux. Each open stream runs on a
// thread of its own, so a busy main thread never starves the device.

#include "platform/audio/audiobackend.h"

class TQtAudioBackend : public IAudioBackend {
public:
    QList<TAudioDeviceInfo> Outputs() override;
    QList<TAudioDeviceInfo> Inputs() override;
    std::unique_ptr<IAudioOutputStream> OpenOutput(const TAudioDeviceInfo &Device, int Rate, int Channels,
                                                   TRenderFn Render, TFedFn Fed) override;
    std::unique_ptr<IAudioInputStream> OpenInput(const TAudioDeviceInfo &Device, int Rate, int Channels,
                                                 TCaptureFn Capture) override;
    // The device buffer of outputs; small, so that a pad press sounds at once.
    static constexpr int BufferMs = 60;
};
