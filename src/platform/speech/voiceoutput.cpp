/*
 * Hands out voice outputs: an installed factory makes them when there is one, otherwise the audio
 * engine's own output class is used.
 */
#include "voiceoutput.h"

#include "audiovoiceoutput.h"
#include "platform/audio/audioengine.h"

#include <mutex>

namespace {
std::mutex gFactoryLock;
TVoiceOutputFactory gFactory;
} // namespace

QStringList VoiceOutputNames() { return AudioEngine().OutputNames(); }

QString DefaultVoiceOutputName() {
    for (const TAudioDeviceInfo &d : AudioEngine().Outputs())
        if (d.IsDefault)
            return d.Name;
    return QString();
}

void SetVoiceOutputFactory(TVoiceOutputFactory Factory) {
    std::lock_guard<std::mutex> l(gFactoryLock);
    gFactory = std::move(Factory);
}

std::unique_ptr<IVoiceOutput> MakeVoiceOutput() {
    {
        // The factory runs with this lock held, so it must not call SetVoiceOutputFactory or
        // MakeVoiceOutput itself.
        std::lock_guard<std::mutex> l(gFactoryLock);
        if (gFactory)
            return gFactory();
    }
    return std::make_unique<TAudioVoiceOutput>();
}
