#pragma once
// The voice's output on the system's audio devices (Qt Multimedia, push mode).
// Lives in the speech thread, which lets it handle its events through Pump().

#include "voiceoutput.h"

#include <QAudioSink>
#include <QIODevice>
#include <memory>

class TQtVoiceOutput : public IVoiceOutput {
public:
    ~TQtVoiceOutput() override;
    bool Open(const QString &Name, int SampleRate) override;
    qint64 Write(const char *Data, qint64 Size) override;
    bool Playing() const override;
    void Discard() override;
    void Pump() override;

private:
    std::unique_ptr<QAudioSink> FSink;
    QIODevice *FIo = nullptr;
};
