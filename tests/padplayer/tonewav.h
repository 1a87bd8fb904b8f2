#pragma once
// A steady 440 Hz tone as a 16-bit mono WAV file: its level is easy to read
// back from a mixer or a recording.

#include <QFile>
#include <QString>
#include <QtEndian>
#include <cmath>

inline bool WriteToneWav(const QString &Path, double Seconds, double Amp, int Rate = 44100)
{
    const int Frames = int(Seconds * Rate);
    QByteArray B(44 + Frames * 2, '\0');
    auto P16 = [&](int At, quint16 V) { qToLittleEndian(V, B.data() + At); };
    auto P32 = [&](int At, quint32 V) { qToLittleEndian(V, B.data() + At); };
    memcpy(B.data(), "RIFF", 4);
    P32(4, quint32(B.size() - 8));
    memcpy(B.data() + 8, "WAVEfmt ", 8);
    P32(16, 16);
    P16(20, 1);
    P16(22, 1);
    P32(24, quint32(Rate));
    P32(28, quint32(Rate * 2));
    P16(32, 2);
    P16(34, 16);
    memcpy(B.data() + 36, "data", 4);
    P32(40, quint32(Frames * 2));
    for (int i = 0; i < Frames; ++i)
        P16(44 + i * 2, quint16(qint16(std::lrint(Amp * std::sin(i * 2 * M_PI * 440.0 / Rate) * 32767.0))));
    QFile F(Path);
    return F.open(QIODevice::WriteOnly) && F.write(B) == B.size();
}

// A steady level (a DC signal) as a 16-bit mono WAV: in a mix of such files
// the sum shows at once which of them sound.
inline bool WriteLevelWav(const QString &Path, double Seconds, double Level, int Rate = 44100)
{
    const int Frames = int(Seconds * Rate);
    QByteArray B(44 + Frames * 2, '\0');
    auto P16 = [&](int At, quint16 V) { qToLittleEndian(V, B.data() + At); };
    auto P32 = [&](int At, quint32 V) { qToLittleEndian(V, B.data() + At); };
    memcpy(B.data(), "RIFF", 4);
    P32(4, quint32(B.size() - 8));
    memcpy(B.data() + 8, "WAVEfmt ", 8);
    P32(16, 16);
    P16(20, 1);
    P16(22, 1);
    P32(24, quint32(Rate));
    P32(28, quint32(Rate * 2));
    P16(32, 2);
    P16(34, 16);
    memcpy(B.data() + 36, "data", 4);
    P32(40, quint32(Frames * 2));
    const quint16 V = quint16(qint16(std::lrint(Level * 32768.0)));
    for (int i = 0; i < Frames; ++i)
        P16(44 + i * 2, V);
    QFile F(Path);
    return F.open(QIODevice::WriteOnly) && F.write(B) == B.size();
}
