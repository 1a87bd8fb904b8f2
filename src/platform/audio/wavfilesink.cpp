/*
 * Streams float audio to a 16-bit WAV file whose length is unknown until the end. Open writes a
 * header with a data size of zero, Write converts and appends samples while counting bytes in
 * FData, and Close goes back to the start to write the header again with the counted size.
 */
#include "platform/audio/wavfilesink.h"

#include <QtEndian>
#include <algorithm>
#include <cmath>

QByteArray TWavFileSink::Header(int Rate, int Channels, quint32 DataBytes)
{
    QByteArray B(44, '\0');
    auto P16 = [&](int At, quint16 V) { qToLittleEndian(V, B.data() + At); };
    auto P32 = [&](int At, quint32 V) { qToLittleEndian(V, B.data() + At); };
    memcpy(B.data(), "RIFF", 4);
    // 0xFFFFFFFF stands for an open-ended length and is kept as it is, because adding 36 would
    // wrap round to a small number.
    P32(4, DataBytes == 0xFFFFFFFFu ? 0xFFFFFFFFu : DataBytes + 36);
    memcpy(B.data() + 8, "WAVEfmt ", 8);
    P32(16, 16);
    P16(20, 1);
    P16(22, quint16(Channels));
    P32(24, quint32(Rate));
    P32(28, quint32(Rate * Channels * 2));
    P16(32, quint16(Channels * 2));
    P16(34, 16);
    memcpy(B.data() + 36, "data", 4);
    P32(40, DataBytes);
    return B;
}

void TWavFileSink::ToPcm16(const float *In, size_t Samples, std::vector<char> &Out)
{
    Out.resize(Samples * 2);
    for (size_t i = 0; i < Samples; ++i) {
        // Clamping comes before scaling so that loud input stays at the limit and does not wrap:
        // 1.5 becomes 32767, and -1.5 becomes -32767.
        const auto S = qint16(std::lrint(std::clamp(In[i], -1.0f, 1.0f) * 32767.0f));
        qToLittleEndian(S, Out.data() + 2 * i);
    }
}

bool TWavFileSink::Open(int Rate, int Channels)
{
    FRate = Rate;
    FChannels = Channels;
    FData = 0;
    if (!FFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        FError = FFile.errorString();
        return false;
    }
    if (FFile.write(Header(Rate, Channels, 0)) != 44) {
        FError = FFile.errorString();
        FFile.close();
        return false;
    }
    return true;
}

bool TWavFileSink::Write(const float *Frames, int Count)
{
    // An empty write succeeds as long as the file is open.
    if (!FFile.isOpen() || Count <= 0)
        return FFile.isOpen();
    ToPcm16(Frames, size_t(Count) * FChannels, FBuf);
    if (FFile.write(FBuf.data(), qint64(FBuf.size())) != qint64(FBuf.size())) {
        FError = FFile.errorString();
        // Closing here makes Alive false, and a later Close then reports failure through FError.
        FFile.close();
        return false;
    }
    FData += qint64(FBuf.size());
    return true;
}

bool TWavFileSink::Close()
{
    // Close may be called again, as the destructor does; it then only repeats whether an error was
    // recorded.
    if (!FFile.isOpen())
        return FError.isEmpty();
    const quint32 Data = quint32(std::min<qint64>(FData, 0xFFFFFFF0LL));
    const bool Ok = FFile.seek(0) && FFile.write(Header(FRate, FChannels, Data)) == 44;
    if (!Ok)
        FError = FFile.errorString();
    FFile.close();
    return Ok;
}
