#pragma once
// The speech engine on libespeak-ng. The library keeps one global state, so
// every call into it is serialised here; each synthesis applies its own
// engine's voice, rate and volume first.

#include "speechengine.h"

class TEspeakEngine : public ISpeechEngine {
public:
    // Language: the voice used until SetVoice picks one ("de": German).
    explicit TEspeakEngine(const QString &Language = QStringLiteral("de"));
    bool Init(QString &Error) override;
    int SampleRate() const override { return FSampleRate; }
    bool SetVoice(const QString &Name) override;
    QString DefaultVoice(const QString &Language) override;
    void SetRate(int Rate) override;
    void SetVolume(int Volume) override;
    bool Synthesize(const QString &Text, const std::function<bool(const qint16 *, int)> &OnPcm,
                    QString &Error) override;

    // espeak-ng's words per minute (80 to 450, 175 normal) for a rate of -10 to 10.
    static int WordsPerMinute(int Rate);

private:
    QByteArray FVoice; // what espeak selects the voice by
    int FWpm = 175;
    int FVolume = 100;
    int FSampleRate = 0;
};

// The usable voices (mbrola voices need a package we do not use): all, or
// those speaking Language ("de": the German voices). Names as SetVoice takes them.
QStringList SpeechVoiceNames(const QString &Language = QString());
// The first voice of Language (or of any language when it has none).
QString DefaultSpeechVoiceName(const QString &Language);
