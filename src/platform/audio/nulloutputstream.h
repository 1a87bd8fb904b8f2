#pragma once
// The output of a machine without sound: renders the mixer in real time and
// throws the audio away, so that playback, positions, fades and end
// notifications behave as on a real device.

#include "platform/audio/audiobackend.h"

#include <atomic>
#include <thread>

class TNullOutputStream : public IAudioOutputStream {
public:
    TNullOutputStream(int Rate, int Channels, TRenderFn Render);
    ~TNullOutputStream() override;
    bool Active() const override { return true; }
    int LatencyMs() const override { return 0; }

    static TAudioDeviceInfo DeviceInfo();

private:
    void Run(int Rate, int Channels, TRenderFn Render);
    std::atomic<bool> FStop{false};
    std::thread FThread;
};
