#include "platform/audio/audioinput.h"

#include "core/log.h"

#include <mutex>

// Capture is reached only while the input stands: the close cuts it off
// before the caller's state goes.
struct TAudioInput::TGate {
    std::mutex Lock;
    TCaptureFn Capture;

    void Close()
    {
        std::lock_guard L(Lock);
        Capture = nullptr;
    }
};

TAudioInput::TAudioInput(IAudioBackend &Backend, const TAudioDeviceInfo &Device, int Rate, int Channels,
                         TCaptureFn Capture)
    : FGate(std::make_shared<TGate>())
{
    FGate->Capture = std::move(Capture);
    auto Deliver = [G = FGate](const float *In, int Frames) {
        std::lock_guard L(G->Lock);
        if (G->Capture)
            G->Capture(In, Frames);
    };
    try {
        FDevice = std::make_unique<TDeviceThread<IAudioInputStream>>(
            [&Backend, Device, Rate, Channels, Deliver] { return Backend.OpenInput(Device, Rate, Channels, Deliver); },
            [Device]() -> std::unique_ptr<IAudioInputStream> {
                WriteLog(false, QStringLiteral("Audio"), QStringLiteral("OpenInput"),
                         QStringLiteral("device did not open in time; nothing is recorded"), Device.Name);
                return nullptr;
            });
    } catch (...) {
        FGate->Close();
        throw;
    }
}

TAudioInput::~TAudioInput()
{
    // The device closes first, its last frames still reaching Capture; a
    // close that overruns the wait is cut off here and ends on its own.
    FDevice.reset();
    FGate->Close();
}
