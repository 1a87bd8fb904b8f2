#pragma once
// The voice's output through the program's audio layer: the speech PCM is
// fed, as it is synthesised, into one live channel of the output chosen by
// name, so the voice mixes with everything else played on that device.

#include "voiceoutput.h"

#include <memory>

class TAudioOutput;
class TPcmStreamSource;

class TAudioVoiceOutput : public IVoiceOutput {
public:
    ~TAudioVoiceOutput() override;
    bool Open(const QString &Name, int SampleRate) override;
    qint64 Write(const char *Data, qint64 Size) override;
    bool Playing() const override;
    void Discard() override;

private:
    void Close();
    std::shared_ptr<TAudioOutput> FOut;
    int FChannel = 0;
    TPcmStreamSource *FStream = nullptr; // owned by the output's mixer
    QByteArray FOdd;                     // half a sample left over from the last write
};
