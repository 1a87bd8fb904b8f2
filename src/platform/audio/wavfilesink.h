#pragma once
// Writes 16-bit PCM WAV; the sizes in the header are filled in at Close.

#include "platform/audio/audiosink.h"

#include <QFile>
#include <vector>

class TWavFileSink : public IAudioSink {
public:
    explicit TWavFileSink(const QString &FileName) : FFile(FileName) {}
    ~TWavFileSink() override { Close(); }
    bool Open(int Rate, int Channels) override;
    bool Write(const float *Frames, int Count) override;
    bool Close() override;
    bool Alive() const override { return FFile.isOpen(); }
    QString Error() const override { return FError; }
    qint64 DataBytes() const { return FData; }

    // The canonical 44-byte header; DataBytes 0xFFFFFFFF for "until the end".
    static QByteArray Header(int Rate, int Channels, quint32 DataBytes);
    // Float frames as little-endian 16-bit samples.
    static void ToPcm16(const float *In, size_t Samples, std::vector<char> &Out);

private:
    QFile FFile;
    QString FError;
    int FRate = 0, FChannels = 0;
    qint64 FData = 0;
    std::vector<char> FBuf;
};
