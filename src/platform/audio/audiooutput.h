#pragma once
// One open output device with its mixer. Callers that name the same device
// share one TAudioOutput (TAudioEngine hands out shared pointers).
//
// The device is opened and closed on a thread of its own: a sound server
// that does not answer holds that thread, never the caller's. The caller
// waits for it a moment (WindowWaitMs) and then goes on: an open that comes
// later takes over the rendering then (a refused one goes on without sound,
// as a device that failed), a close that overran ends on the device's thread
// and that thread is reaped once it has finished.

#include "platform/audio/audiobackend.h"
#include "platform/audio/audiomixer.h"

#include <memory>
#include <thread>

class TAudioOutput {
public:
    static constexpr int WindowWaitMs = 100;

    // Opens Device through Backend; a null Backend makes the silent null output.
    TAudioOutput(IAudioBackend *Backend, const TAudioDeviceInfo &Device, int Rate = KvMixRate);
    ~TAudioOutput();
    TAudioOutput(const TAudioOutput &) = delete;
    TAudioOutput &operator=(const TAudioOutput &) = delete;

    // False when the device refused to open within the caller's wait; an open
    // still under way counts as standing.
    bool Ok() const { return FOk; }
    bool IsNull() const { return FNull; }
    const TAudioDeviceInfo &Device() const { return FDevice; }
    TAudioMixer &Mixer() { return FMixer; }
    int LatencyMs() const;

    struct TDevice; // shared with the device's thread

private:
    TAudioDeviceInfo FDevice;
    bool FNull = false;
    bool FOk = true;
    TAudioMixer FMixer; // made first, freed last
    std::shared_ptr<TDevice> FDev;
    std::thread FThread;
};
