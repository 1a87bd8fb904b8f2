#pragma once
// The seam to the text-to-speech engine. An engine object is created and used
// by the speech thread only.

#include <QString>
#include <QStringList>
#include <functional>

class ISpeechEngine {
public:
    virtual ~ISpeechEngine() = default;
    // Starts the engine; false with a message when it cannot speak.
    virtual bool Init(QString &Error) = 0;
    // 16-bit mono PCM at this rate.
    virtual int SampleRate() const = 0;
    // Selects a voice by its name; false (the voice stays) when none matches.
    virtual bool SetVoice(const QString &Name) = 0;
    // The voice a workstation without a chosen one speaks Language with (the
    // first of that language, else the first of any); empty when there is none.
    // Asked on the speech thread: an engine may take a while to list its voices.
    virtual QString DefaultVoice(const QString &Language) = 0;
    // Rate -10 (slow) to 10 (fast), 0 normal; volume 0 to 100.
    virtual void SetRate(int Rate) = 0;
    virtual void SetVolume(int Volume) = 0;
    // Synthesises Text; OnPcm gets the samples in pieces and returns false to
    // stop early. False with a message when the engine failed.
    virtual bool Synthesize(const QString &Text, const std::function<bool(const qint16 *, int)> &OnPcm,
                            QString &Error) = 0;
};
