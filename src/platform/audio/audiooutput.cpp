#include "platform/audio/audiooutput.h"

#include "platform/audio/nulloutputstream.h"

TAudioOutput::TAudioOutput(IAudioBackend *Backend, const TAudioDeviceInfo &Device, int Rate)
    : FDevice(Device), FNull(Backend == nullptr), FMixer(Rate)
{
    TRenderFn Render = [this](float *Out, int Frames) { FMixer.Render(Out, Frames); };
    if (Backend)
        FStream = Backend->OpenOutput(Device, Rate, KvMixChannels, std::move(Render),
                                      [this](int Frames) { return FMixer.Fed(Frames); });
    else
        FStream = std::make_unique<TNullOutputStream>(Rate, KvMixChannels, std::move(Render));
}

TAudioOutput::~TAudioOutput()
{
    FStream.reset();
}
