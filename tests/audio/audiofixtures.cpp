/*
 * Builds known test sound, puts it into files, and turns recordings back into numbers a test can
 * compare. A computed sweep is written as a WAV, external tools encode that WAV into other
 * formats, and recorded audio comes back through the decoder as floats. Envelope reduces such
 * samples to 10 ms peaks, and FadeMarks works on those peaks, so its indexes count windows, not
 * samples. Failures are reported as false, which leaves the test to assert or skip.
 */
#include "audiofixtures.h"

#include "platform/audio/audiodecoder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QStandardPaths>
#include <QThread>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <functional>

bool HaveTool(const QString &Program)
{
    return !QStandardPaths::findExecutable(Program).isEmpty();
}

// The arguments go to the program directly, with no shell to split or expand them. Output also
// receives what the tool wrote to stderr, and it is filled even when the exit code is not 0, but
// not after a failed start or a time-out.
bool RunTool(const QString &Program, const QStringList &Args, QString *Output)
{
    QProcess P;
    P.setProcessChannelMode(QProcess::MergedChannels);
    P.start(Program, Args);
    if (!P.waitForStarted(10000))
        return false;
    // A tool that reads its standard input sees the end of it at once instead of waiting for data
    // until the time-out.
    P.closeWriteChannel();
    if (!P.waitForFinished(120000)) {
        P.kill();
        P.waitForFinished();
        return false;
    }
    if (Output)
        *Output = QString::fromUtf8(P.readAll());
    // The exit code means something only after a normal exit, so a crash is ruled out first.
    return P.exitStatus() == QProcess::NormalExit && P.exitCode() == 0;
}

std::vector<float> SignalSamples(int Rate, int Frames)
{
    // A sweep plus a slow beat: every short window looks different, and it
    // stays well inside the band that lossy codecs keep.
    std::vector<float> S(static_cast<size_t>(Frames));
    // The frequency changes with every sample, so the phase is summed step by step. Computing it
    // as frequency times time would bend the sweep and take it out of its range.
    double Phase = 0;
    for (int i = 0; i < Frames; ++i) {
        const double T = double(i) / Rate;
        // Swings between 200 and 2000 Hz, once in about 2.7 seconds.
        const double F = 200.0 + 1800.0 * (0.5 + 0.5 * std::sin(T * 2 * M_PI * 0.37));
        Phase += 2 * M_PI * F / Rate;
        // The beat factor runs from 0.2 to 1.0, so the amplitude stays between 0.1 and 0.5 and
        // cannot clip in 16 bits.
        S[size_t(i)] = float(0.5 * std::sin(Phase) * (0.6 + 0.4 * std::sin(T * 2 * M_PI * 3.1)));
    }
    return S;
}

bool WriteSignalWav(const QString &Path, int Rate, int Frames, int Channels)
{
    const std::vector<float> S = SignalSamples(Rate, Frames);
    // 44 header bytes, then two bytes for each sample: one second of mono at 44100 Hz takes 88244
    // bytes.
    QByteArray B(44 + Frames * 2 * Channels, '\0');
    auto P16 = [&](int At, quint16 V) { qToLittleEndian(V, B.data() + At); };
    auto P32 = [&](int At, quint32 V) { qToLittleEndian(V, B.data() + At); };
    memcpy(B.data(), "RIFF", 4);
    // The RIFF size leaves out the tag and the size field itself, 8 bytes together.
    P32(4, quint32(B.size() - 8));
    memcpy(B.data() + 8, "WAVEfmt ", 8);
    // The format chunk is 16 bytes long and describes plain PCM (1). For 44100 Hz stereo the
    // fields below give 176400 bytes a second and 4 bytes a frame.
    P32(16, 16);
    P16(20, 1);
    P16(22, quint16(Channels));
    P32(24, quint32(Rate));
    P32(28, quint32(Rate * 2 * Channels));
    P16(32, quint16(2 * Channels));
    P16(34, 16);
    memcpy(B.data() + 36, "data", 4);
    P32(40, quint32(Frames * 2 * Channels));
    // Every channel gets the same sample, interleaved: the right sample of stereo frame 1 lands at
    // 44 + 3 * 2 = 50.
    for (int i = 0; i < Frames; ++i)
        for (int c = 0; c < Channels; ++c)
            P16(44 + (i * Channels + c) * 2, quint16(qint16(std::lrint(S[size_t(i)] * 32767.0f))));
    QFile F(Path);
    return F.open(QIODevice::WriteOnly) && F.write(B) == B.size();
}

bool MakeUncountedMp3(const QString &Path, int Repeats)
{
    const QString Part = Path + QStringLiteral(".part");
    if (!RunTool(QStringLiteral("ffmpeg"),
                 {"-v", "error", "-y", "-f", "lavfi", "-i", "anoisesrc=duration=10:sample_rate=22050:amplitude=0.2",
                  "-ac", "1", "-b:a", "32k", "-write_xing", "0", "-id3v2_version", "0", "-write_id3v1", "0", "-f",
                  "mp3", Part}))
        return false;
    QFile In(Part);
    QFile Out(Path);
    if (!In.open(QIODevice::ReadOnly) || !Out.open(QIODevice::WriteOnly))
        return false;
    // MP3 frames follow each other without an enclosing container, so the bytes can be appended
    // again and again and still form one longer stream.
    const QByteArray Frames = In.readAll();
    for (int I = 0; I < Repeats; ++I)
        if (Out.write(Frames) != Frames.size())
            return false;
    In.remove();
    return true;
}

bool EncodeFixture(const QString &Wav, const QString &Target)
{
    if (Target.endsWith(QLatin1String(".mp3")))
        return RunTool(QStringLiteral("lame"), {QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("128"),
                                                Wav, Target});
    if (Target.endsWith(QLatin1String(".ogg")))
        return RunTool(QStringLiteral("oggenc"), {QStringLiteral("-Q"), QStringLiteral("-q"), QStringLiteral("5"),
                                                  QStringLiteral("-o"), Target, Wav});
    // Without -y ffmpeg would not overwrite an existing target. An extension not listed below,
    // such as .flac, gets ffmpeg's default encoder.
    QStringList Args{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                     QStringLiteral("-y"), QStringLiteral("-i"), Wav};
    if (Target.endsWith(QLatin1String(".opus")))
        Args << QStringLiteral("-c:a") << QStringLiteral("libopus") << QStringLiteral("-b:a") << QStringLiteral("96k");
    else if (Target.endsWith(QLatin1String(".m4a")))
        Args << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-b:a") << QStringLiteral("128k");
    else if (Target.endsWith(QLatin1String(".wma")))
        Args << QStringLiteral("-c:a") << QStringLiteral("wmav2") << QStringLiteral("-b:a") << QStringLiteral("128k");
    else if (Target.endsWith(QLatin1String(".webm")))
        Args << QStringLiteral("-c:a") << QStringLiteral("libopus") << QStringLiteral("-b:a") << QStringLiteral("96k");
    Args << Target;
    return RunTool(QStringLiteral("ffmpeg"), Args);
}

bool TMonitorRecorder::Start(const QString &Monitor, const QString &Path)
{
    FPath = Path;
    FProc.start(QStringLiteral("parecord"), {QStringLiteral("-d"), Monitor, QStringLiteral("--file-format=wav"),
                                             QStringLiteral("--rate=44100"), QStringLiteral("--channels=2"),
                                             QStringLiteral("--format=s16le"), QStringLiteral("--latency-msec=10"),
                                             Path});
    if (!FProc.waitForStarted(5000))
        return false;
    // Recording has begun once the file has its header.
    return WaitFor([&] { return QFile(Path).size() > 0; }, 5000);
}

std::vector<float> TMonitorRecorder::Stop()
{
    // Asks the recorder to end and gives it time to do so, because the file is decoded right
    // after.
    FProc.terminate();
    FProc.waitForFinished(5000);
    std::vector<float> All = DecodeToFloats(FPath);
    std::vector<float> Left(All.size() / 2);
    for (size_t i = 0; i < Left.size(); ++i)
        Left[i] = All[2 * i];
    return Left;
}

// Done is tested before the clock, so a condition that already holds succeeds even with a time-out
// of 0. Events are processed between the tests, and the short sleep keeps the loop from spinning
// when there are none.
bool WaitFor(const std::function<bool()> &Done, int TimeoutMs)
{
    QElapsedTimer T;
    T.start();
    while (!Done()) {
        if (T.elapsed() > TimeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}

std::vector<float> Envelope(const std::vector<float> &S)
{
    std::vector<float> E;
    // A last window that is not full is dropped: 1000 samples give two values, and 118 samples are
    // left out.
    for (size_t i = 0; i + 441 <= S.size(); i += 441) {
        float P = 0;
        for (size_t k = i; k < i + 441; ++k)
            P = std::max(P, std::fabs(S[k]));
        E.push_back(P);
    }
    return E;
}

float Peak(const std::vector<float> &S, size_t From)
{
    float P = 0;
    for (size_t i = From; i < S.size(); ++i)
        P = std::max(P, std::fabs(S[i]));
    return P;
}

TFadeMarks FadeMarks(const std::vector<float> &E, size_t From, float Level)
{
    // Read from the end: the fade is the last the output plays, so a
    // crossing is where the level goes below a mark for good. A stretch the
    // device lost at the steady level (silence while a loaded machine let
    // it run dry) comes back to the level and is not taken for the fade.
    size_t Last95 = From, Last02 = From;
    for (size_t i = From; i < E.size(); ++i) {
        if (E[i] >= 0.95f * Level)
            Last95 = i;
        if (E[i] > 0.02f * Level)
            Last02 = i;
    }
    TFadeMarks M;
    // With Level 1, From 0 and E = {1, 1, 0, 1, 0.5, 0.01} the last window at 95 % is 3 and the
    // last above 2 % is 4, so T95 is 4 and T02 is 5. The gap at index 2 has no effect.
    M.T95 = Last95 + 1;
    M.T02 = Last02 + 1 < E.size() ? Last02 + 1 : 0;
    return M;
}
