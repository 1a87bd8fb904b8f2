#pragma once
// One open output device with its mixer. Callers that name the same device
// share one TAudioOutput (TAudioEngine hands out shared pointers).
//
// The device is opened and closed on a thread of its own (TDeviceThread): a
// sound server that does not answer holds that thread, never the caller's.
// An open that comes after the caller went on takes over the rendering then;
// a refused one goes on without sound, as a device that failed.

#include "platform/audio/audiobackend.h"
#include "platform/audio/audiomixer.h"
#include "platform/audio/devicethread.h"

#include <memory>

class TAudioOutput {
public:
    // Opens Device through Backend; a null Backend makes the silent null output.
    TAudioOutput(IAudioBackend *Backend, const TAudioDeviceInfo &Device, int Rate = KvMixRate);
    ~TAudioOutput();
    TAudioOutput(const TAudioOutput &) = delete;
    TAudioOutput &operator=(const TAudioOutput &) = delete;

    // False when the device refused to open within the caller's wait; an
    // open still under way counts as standing.
    bool Ok() const { return FNullStream || (FDevice && !FDevice->Refused()); }
    bool IsNull() const { return FNull; }
    const TAudioDeviceInfo &Device() const { return FDeviceInfo; }
    TAudioMixer &Mixer() { return FMixer; }
    int LatencyMs() const;

    struct TGate; // the way from the device to the mixer

private:
    TAudioDeviceInfo FDeviceInfo;
    bool FNull = false;
    TAudioMixer FMixer; // made first, freed last
    std::shared_ptr<TGate> FGate;
    std::unique_ptr<IAudioOutputStream> FNullStream;
    std::unique_ptr<TDeviceThread<IAudioOutputStream>> FDevice;
};
