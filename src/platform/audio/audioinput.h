#pragma once
// One open input device. It is opened and closed on a thread of its own
// (TDeviceThread): a sound server that does not answer holds that thread,
// never the caller's. An input whose open comes later delivers from then on
// (one refused then delivers nothing). Its end closes the device with
// Capture still reached, so that what the device holds at that moment comes
// through (the close is waited for as any, a moment at most); Capture is
// never called once this is gone, even while the device still closes.

#include "platform/audio/audiobackend.h"
#include "platform/audio/devicethread.h"

#include <memory>

class TAudioInput {
public:
    TAudioInput(IAudioBackend &Backend, const TAudioDeviceInfo &Device, int Rate, int Channels, TCaptureFn Capture);
    ~TAudioInput();
    TAudioInput(const TAudioInput &) = delete;
    TAudioInput &operator=(const TAudioInput &) = delete;

    // False when the device refused to open within the caller's wait; an
    // open still under way counts as standing.
    bool Ok() const { return !FDevice->Refused(); }

    struct TGate; // the way from the device to Capture

private:
    std::shared_ptr<TGate> FGate;
    std::unique_ptr<TDeviceThread<IAudioInputStream>> FDevice;
};
