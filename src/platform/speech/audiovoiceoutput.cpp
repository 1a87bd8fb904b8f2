#include "audiovoiceoutput.h"

#include "pcmstreamsource.h"
#include "platform/audio/audioengine.h"

TAudioVoiceOutput::~TAudioVoiceOutput() { Close(); }

void TAudioVoiceOutput::Close() {
    if (FOut && FChannel)
        FOut->Mixer().Remove(FChannel);
    FChannel = 0;
    FStream = nullptr;
    FOut.reset();
    FOdd.clear();
}

bool TAudioVoiceOutput::Open(const QString &Name, int SampleRate) {
    // An empty name is the default output; a name that matches no device
    // leaves the previous output in use.
    auto out = AudioEngine().OpenOutput(Name, TDeviceMatch::ExactLastWins,
                                        Name.isEmpty() ? TMissingDevice::UseDefault : TMissingDevice::None);
    if (!out)
        return false;
    Close();
    auto stream = std::make_unique<TPcmStreamSource>(SampleRate, out->Mixer().Rate());
    FStream = stream.get();
    FChannel = out->Mixer().Add(std::move(stream));
    out->Mixer().Play(FChannel, true);
    FOut = std::move(out);
    return true;
}

qint64 TAudioVoiceOutput::Write(const char *Data, qint64 Size) {
    if (!FStream)
        return Size; // no device: the text is dropped rather than blocking the voice
    QByteArray pcm = FOdd + QByteArray(Data, int(Size));
    FOdd.clear();
    if (pcm.size() % 2) {
        FOdd = pcm.right(1);
        pcm.chop(1);
    }
    FStream->Push(pcm);
    return Size;
}

bool TAudioVoiceOutput::Playing() const { return FStream && FStream->Pending(); }

void TAudioVoiceOutput::Discard() {
    FOdd.clear();
    if (FStream)
        FStream->Clear();
}
