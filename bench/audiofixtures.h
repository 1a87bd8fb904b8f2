#pragma once
// What the audio and pad benchmarks share: running a tool, a generated MP3
// fixture and the process's CPU time.

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <ctime>
#include <functional>
#include <thread>

namespace BenchAudio {

inline bool Run(const QString &Program, const QStringList &Args)
{
    QProcess P;
    P.setProcessChannelMode(QProcess::MergedChannels);
    P.start(Program, Args);
    return P.waitForStarted(10000) && P.waitForFinished(600000) && P.exitCode() == 0;
}

// A stereo 44.1 kHz MP3 of Seconds of music-like noise (sox, then lame) in
// Dir, made once and reused.
inline QString Mp3Fixture(const QTemporaryDir &Dir, int Seconds)
{
    const QString Mp3 = Dir.filePath(QStringLiteral("f%1.mp3").arg(Seconds));
    if (QFile::exists(Mp3))
        return Mp3;
    const QString Wav = Dir.filePath(QStringLiteral("f%1.wav").arg(Seconds));
    if (!Run(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                                      QStringLiteral("-c"), QStringLiteral("2"), QStringLiteral("-b"),
                                      QStringLiteral("16"), Wav, QStringLiteral("synth"), QString::number(Seconds),
                                      QStringLiteral("pinknoise"), QStringLiteral("sine"), QStringLiteral("440"),
                                      QStringLiteral("vol"), QStringLiteral("0.5")}) ||
        !Run(QStringLiteral("lame"), {QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("192"), Wav, Mp3}))
        return {};
    QFile::remove(Wav);
    return Mp3;
}

// Waits until Ready() holds: a render driven faster than real time gives the
// sources' workers the time a device's pace would give them. Short sleeps,
// so that the waiting itself costs next to no CPU.
inline void WaitFed(const std::function<bool()> &Ready)
{
    for (int I = 0; I < 200000 && !Ready(); ++I)
        std::this_thread::sleep_for(std::chrono::microseconds(50));
}

inline double CpuSeconds()
{
    timespec T;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &T);
    return double(T.tv_sec) + double(T.tv_nsec) * 1e-9;
}

inline double ThreadCpuSeconds()
{
    timespec T;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &T);
    return double(T.tv_sec) + double(T.tv_nsec) * 1e-9;
}

// The CPU time of the audio work while the calling thread paces a render
// (as a device would): every other thread's (the sources' workers), plus the
// calling thread's inside Render only, not its waiting between blocks.
class TAudioCpu {
public:
    TAudioCpu() : FProc(CpuSeconds()), FSelf(ThreadCpuSeconds()) {}
    template <typename F> void Render(F &&Fn)
    {
        const double T0 = ThreadCpuSeconds();
        Fn();
        FInRender += ThreadCpuSeconds() - T0;
    }
    double Seconds() const { return (CpuSeconds() - FProc) - (ThreadCpuSeconds() - FSelf) + FInRender; }

private:
    double FProc, FSelf, FInRender = 0;
};

} // namespace BenchAudio
