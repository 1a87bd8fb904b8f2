/*
 * Builds a sine tone as a WAV image in memory and turns such images into playable sources.
 * MakeToneSource chains the two steps, so a generated tone takes the same way through
 * WavImageSource as any other image. Header fields are read and written at fixed offsets, which
 * means that only the plain 44-byte layout is accepted.
 */
#include "platform/audio/testtone.h"

#include "platform/audio/memorysource.h"

#include <QtEndian>
#include <cmath>

namespace {
void Put16(QByteArray &B, int At, quint16 V) { qToLittleEndian(V, B.data() + At); }
void Put32(QByteArray &B, int At, quint32 V) { qToLittleEndian(V, B.data() + At); }
} // namespace

QByteArray MakeTestToneWav(int Frequency, int LengthMs)
{
    constexpr int Rate = 44100;
    if (Frequency < 20 || LengthMs < 50)
        return {};
    // 50 ms gives 2205 samples, thus 4410 data bytes and an image of 4454 bytes; the RIFF size at
    // offset 4 leaves out the first 8 bytes and is 4446.
    const qint64 N = qint64(std::trunc(double(LengthMs) * Rate / 1000.0));
    QByteArray B(int(44 + 2 * N), '\0');
    std::memcpy(B.data(), "RIFF", 4);
    Put32(B, 4, quint32(2 * N + 36));
    std::memcpy(B.data() + 8, "WAVEfmt ", 8);
    Put32(B, 16, 16);
    Put16(B, 20, 1);
    Put16(B, 22, 1);
    Put32(B, 24, Rate);
    Put32(B, 28, Rate * 2);
    Put16(B, 32, 2);
    Put16(B, 34, 16);
    std::memcpy(B.data() + 36, "data", 4);
    Put32(B, 40, quint32(2 * N));
    // The phase is kept in single precision, as the tone has always been made.
    constexpr float TwoPi = float(2.0 * M_PI);
    const float Step = float(Frequency * 2.0 * M_PI / Rate);
    float Phase = 0.0f;
    for (qint64 i = 0; i < N; ++i) {
        const qint16 S = qint16(std::lround(std::sin(double(Phase)) * 32767.0));
        Put16(B, int(44 + 2 * i), quint16(S));
        // Wrapping at a full turn keeps Phase small, so single precision does not get coarser as
        // the tone goes on.
        Phase = Phase + Step;
        if (Phase >= TwoPi)
            Phase = Phase - TwoPi;
    }
    return B;
}

std::unique_ptr<IAudioSource> WavImageSource(const QByteArray &Wav, int MixRate)
{
    // The size is tested first, since the reads below use fixed offsets within the 44 bytes.
    if (Wav.size() < 44 || !Wav.startsWith("RIFF") || Wav.mid(8, 8) != "WAVEfmt ")
        return nullptr;
    const auto *D = reinterpret_cast<const uchar *>(Wav.constData());
    const int Channels = qFromLittleEndian<quint16>(D + 22);
    const int Rate = int(qFromLittleEndian<quint32>(D + 24));
    const int Bits = qFromLittleEndian<quint16>(D + 34);
    if (Bits != 16 || Channels < 1 || Rate <= 0 || Wav.mid(36, 4) != "data")
        return nullptr;
    // A header may promise more data than the image holds, so the length is cut to the bytes
    // present.
    const qint64 Len = std::min<qint64>(qFromLittleEndian<quint32>(D + 40), Wav.size() - 44);
    return TMemorySource::FromPcm16(Wav.mid(44, int(Len)), Rate, Channels, MixRate);
}

std::unique_ptr<IAudioSource> MakeToneSource(int Frequency, int LengthMs, int MixRate)
{
    const QByteArray Wav = MakeTestToneWav(Frequency, LengthMs);
    if (Wav.isEmpty())
        return nullptr;
    return WavImageSource(Wav, MixRate);
}
