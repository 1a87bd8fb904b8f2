/*
 * Builds test audio by running ffmpeg, sox and espeak-ng as outside programs, and measures files
 * with ffmpeg's ebur128 filter or the project's own decoder. Music and speech are first written as
 * WAV, then passed to EncodeFixture unless the target itself ends in .wav. The makers report a
 * failed tool as false, while the two measuring functions put failure into their value, NaN or -1.
 */
#include "analysisfixtures.h"

#include "platform/audio/audiodecoder.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cmath>
#include <limits>

bool MakeSine(const QString &Path, double Dbfs, int Rate, int Channels, double Seconds, int Hz)
{
    // Decibels become a linear factor: -20 gives 0.1, 0 gives 1.
    const QString A = QString::number(std::pow(10.0, Dbfs / 20.0), 'g', 12);
    const QString One = A + QStringLiteral("*sin(2*PI*%1*t)").arg(Hz);
    QString Expr = One;
    // aevalsrc takes one expression per channel, separated by "|", so two channels repeat the same
    // sine as "A|A".
    for (int c = 1; c < Channels; ++c)
        Expr += QLatin1Char('|') + One;
    return RunTool(QStringLiteral("ffmpeg"),
                   {"-v", "error", "-f", "lavfi", "-i",
                    QStringLiteral("aevalsrc=%1:s=%2:d=%3").arg(Expr).arg(Rate).arg(Seconds), "-c:a", "pcm_s16le",
                    "-y", Path});
}

bool MakeSilence(const QString &Path, int Rate, double Seconds)
{
    return RunTool(QStringLiteral("sox"), {"-n", "-r", QString::number(Rate), "-c", "2", "-b", "16", Path, "trim", "0",
                                           QString::number(Seconds)});
}

bool MakeClickTrack(const QString &Path, int Bpm, double Seconds)
{
    const double Period = 60.0 / Bpm;
    // sox's repeat counts the extra copies, hence the minus one: 120 bpm for 40 s is a period of
    // 0.5 s, 80 clicks, 79 repeats.
    const int Repeats = int(std::lround(Seconds / Period)) - 1;
    return RunTool(QStringLiteral("sox"),
                   {"-n", "-r", "44100", "-c", "2", "-b", "16", Path, "synth", "0.03", "sine", "1000", "fade", "0",
                    "0.03", "0.02", "pad", "0", QString::number(Period - 0.03, 'f', 6), "repeat",
                    QString::number(Repeats)});
}

bool MakeMusic(const QString &Path, double Seconds)
{
    const QString Wav = Path + QStringLiteral(".src.wav");
    if (!RunTool(QStringLiteral("sox"), {"-n", "-r", "44100", "-c", "2", "-b", "16", Wav, "synth",
                                         QString::number(Seconds), "pinknoise", "sine", "440", "vol", "0.5"}))
        return false;
    // After a rename the remove below finds nothing; after encoding, or a failed rename, it clears
    // the intermediate WAV.
    const bool Ok = Path.endsWith(QLatin1String(".wav")) ? QFile::rename(Wav, Path) : EncodeFixture(Wav, Path);
    QFile::remove(Wav);
    return Ok;
}

bool MakeVoiceTrack(const QString &Path, const QString &Text)
{
    const QString Wav = Path.endsWith(QLatin1String(".wav")) ? Path : Path + QStringLiteral(".voice.wav");
    if (!RunTool(QStringLiteral("espeak-ng"), {"-v", "de", "-w", Wav, Text}))
        return false;
    if (Wav == Path)
        return true;
    const bool Ok = EncodeFixture(Wav, Path);
    QFile::remove(Wav);
    return Ok;
}

double FfmpegIntegratedLoudness(const QString &Path)
{
    QString Out;
    // ametadata prints at ffmpeg's normal log level, so "-v error" as in MakeSine would silence
    // the figures.
    if (!RunTool(QStringLiteral("ffmpeg"), {"-nostats", "-hide_banner", "-i", Path, "-af",
                                            "ebur128=metadata=1,ametadata=print:key=lavfi.r128.I", "-f", "null", "-"},
                 &Out))
        return std::numeric_limits<double>::quiet_NaN();
    // The last running figure (three decimals) is the whole file's.
    static const QRegularExpression Re(QStringLiteral("lavfi\\.r128\\.I=(-?[0-9.]+|-inf)"));
    double Last = std::numeric_limits<double>::quiet_NaN();
    for (auto It = Re.globalMatch(Out); It.hasNext();) {
        bool Ok = false;
        const double V = It.next().captured(1).toDouble(&Ok);
        // An unreadable figure resets the result, so an earlier one is not passed off as the last.
        Last = Ok ? V : std::numeric_limits<double>::quiet_NaN();
    }
    return Last;
}

int64_t DecodedFrames(const QString &Path, int *Rate, int *Channels)
{
    TAudioFileInfo Info;
    QString Error;
    const std::vector<float> F = DecodeToFloats(Path, &Info, &Error);
    // Also guards the division below; Rate and Channels stay untouched on -1.
    if (Info.Channels <= 0)
        return -1;
    if (Rate)
        *Rate = Info.Rate;
    if (Channels)
        *Channels = Info.Channels;
    // The samples are interleaved: 88200 floats in stereo are 44100 frames.
    return int64_t(F.size()) / Info.Channels;
}
