#include "platform/audio/audiooutput.h"

#include "core/log.h"
#include "platform/audio/nulloutputstream.h"

#include <cstring>
#include <mutex>

// The render reaches the mixer only while the output stands: the close cuts
// it off before the mixer goes, and a device still running renders silence
// from then on.
struct TAudioOutput::TGate {
    std::mutex Lock;
    TAudioMixer *Mixer = nullptr;

    static TRenderFn Render(const std::shared_ptr<TGate> &G)
    {
        return [G](float *Out, int Frames) {
            std::lock_guard L(G->Lock);
            if (G->Mixer)
                G->Mixer->Render(Out, Frames);
            else
                std::memset(Out, 0, sizeof(float) * size_t(Frames) * KvMixChannels);
        };
    }
    static TFedFn Fed(const std::shared_ptr<TGate> &G)
    {
        return [G](int Frames) {
            std::lock_guard L(G->Lock);
            return !G->Mixer || G->Mixer->Fed(Frames);
        };
    }
    void Close()
    {
        std::lock_guard L(Lock);
        Mixer = nullptr;
    }
};

TAudioOutput::TAudioOutput(IAudioBackend *Backend, const TAudioDeviceInfo &Device, int Rate)
    : FDeviceInfo(Device), FNull(Backend == nullptr), FMixer(Rate), FGate(std::make_shared<TGate>())
{
    FGate->Mixer = &FMixer;
    if (!Backend) {
        // Nothing to wait for: the null output is made here.
        FNullStream = std::make_unique<TNullOutputStream>(Rate, KvMixChannels, TGate::Render(FGate));
        return;
    }
    try {
        FDevice = std::make_unique<TDeviceThread<IAudioOutputStream>>(
            [Backend, Device, Rate, G = FGate]() {
                return Backend->OpenOutput(Device, Rate, KvMixChannels, TGate::Render(G), TGate::Fed(G));
            },
            [Device, Rate, G = FGate]() -> std::unique_ptr<IAudioOutputStream> {
                // Nobody waits for the answer any more: the mixer goes on in
                // real time without sound, so that nothing waits for a sound
                // that never ends.
                WriteLog(false, QStringLiteral("Audio"), QStringLiteral("OpenOutput"),
                         QStringLiteral("device did not open in time, going on without sound"), Device.Name);
                return std::make_unique<TNullOutputStream>(Rate, KvMixChannels, TGate::Render(G));
            });
    } catch (...) {
        FGate->Close();
        throw;
    }
}

TAudioOutput::~TAudioOutput()
{
    FGate->Close();
    FNullStream.reset();
    FDevice.reset();
}

int TAudioOutput::LatencyMs() const
{
    if (FNullStream)
        return FNullStream->LatencyMs();
    return FDevice ? FDevice->With([](const IAudioOutputStream *S) { return S ? S->LatencyMs() : 0; }) : 0;
}
