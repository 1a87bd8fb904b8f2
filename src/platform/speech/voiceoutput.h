#pragma once
// The seam to the audio output that plays the voice's PCM. An output object is
// created and used by the speech thread only.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class IVoiceOutput {
public:
    virtual ~IVoiceOutput() = default;
    // Opens the output of that name (empty: the default output) for 16-bit
    // mono PCM; false when no output has that name (the previous one stays).
    virtual bool Open(const QString &Name, int SampleRate) = 0;
    // Takes as many bytes as fit now and returns how many it took.
    virtual qint64 Write(const char *Data, qint64 Size) = 0;
    // Audio was taken that is not played yet.
    virtual bool Playing() const = 0;
    // Stops at once and drops what was not played.
    virtual void Discard() = 0;
    // Gives the device its share of the thread (events of the audio layer).
    virtual void Pump() {}
};

using TVoiceOutputFactory = std::function<std::unique_ptr<IVoiceOutput>()>;

// The outputs the voice may use, and the one used when none is chosen.
QStringList VoiceOutputNames();
QString DefaultVoiceOutputName();
// The factory the speech thread uses (tests install their own; nullptr: the real one).
void SetVoiceOutputFactory(TVoiceOutputFactory Factory);
std::unique_ptr<IVoiceOutput> MakeVoiceOutput();
