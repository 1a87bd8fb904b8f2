#pragma once
// One open output device with its mixer. Callers that name the same device
// share one TAudioOutput (TAudioEngine hands out shared pointers).

#include "platform/audio/audiobackend.h"
#include "platform/audio/audiomixer.h"

#include <memory>

class TAudioOutput {
public:
    // Opens Device through Backend; a null Backend makes the silent null output.
    TAudioOutput(IAudioBackend *Backend, const TAudioDeviceInfo &Device, int Rate = KvMixRate);
    ~TAudioOutput();
    TAudioOutput(const TAudioOutput &) = delete;
    TAudioOutput &operator=(const TAudioOutput &) = delete;

    bool Ok() const { return FStream != nullptr; }
    bool IsNull() const { return FNull; }
    const TAudioDeviceInfo &Device() const { return FDevice; }
    TAudioMixer &Mixer() { return FMixer; }
    int LatencyMs() const { return FStream ? FStream->LatencyMs() : 0; }

private:
    TAudioDeviceInfo FDevice;
    bool FNull = false;
    TAudioMixer FMixer;                          // made first, freed last
    std::unique_ptr<IAudioOutputStream> FStream; // stops rendering before the mixer goes
};
