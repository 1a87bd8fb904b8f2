// Pre-listening: from PlayTrk of a server file to the first audible sample
// the mixer hands the output device, for a 4-minute MP3. Local mode (the
// file copied from the station's folder) and the rig's FTP server, which is
// compared with `curl` fetching the same file in the same run (curl's time
// includes its process start and login; so does ours: a fresh player opens
// a fresh session). The FTP case needs the test servers (tools/test exports
// their addresses; run the benchmark from a shell that has them).

#include "../audiofixtures.h"
#include "files/ifilesession.h"
#include "library/previewplayer.h"
#include "platform/audio/audiooutput.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>
#include <cmath>

namespace {

QTemporaryDir *Dir = nullptr;

QString Env(const char *Name) { return qEnvironmentVariable(Name); }

// An output whose device the benchmark itself pulls, block by block.
class TPulledBackend : public IAudioBackend {
public:
    TRenderFn Render;
    QList<TAudioDeviceInfo> Outputs() override { return {{QStringLiteral("Preview"), "pv", true}}; }
    QList<TAudioDeviceInfo> Inputs() override { return {}; }
    std::unique_ptr<IAudioOutputStream> OpenOutput(const TAudioDeviceInfo &, int, int, TRenderFn R, TFedFn) override
    {
        Render = std::move(R);
        struct TStream : IAudioOutputStream {
            bool Active() const override { return true; }
            int LatencyMs() const override { return 0; }
        };
        return std::make_unique<TStream>();
    }
    std::unique_ptr<IAudioInputStream> OpenInput(const TAudioDeviceInfo &, int, int, TCaptureFn) override
    {
        return nullptr;
    }
};

// Requests Name and pulls 256-frame blocks (5.8 ms each at 44.1 kHz, as a
// device would) until one is audible; the time in seconds, -1 on failure.
double RequestToFirstSample(const TFileServerSettings &Settings, const QString &Name, const QString &Temp)
{
    TPulledBackend Backend;
    auto Out = std::make_shared<TAudioOutput>(&Backend, Backend.Outputs().first());
    TPreviewPlayer Player;
    Player.SetOutput(Out);
    Player.SetTempDir(Temp);
    Player.SetServerSettings([Settings] { return Settings; });
    bool Failed = false;
    QObject::connect(&Player, &TPreviewPlayer::FileFailed, [&] { Failed = true; });
    std::vector<float> Block(256 * 2);
    QElapsedTimer T;
    T.start();
    if (!Player.PlayTrk(Name, false))
        return -1;
    for (;;) {
        QCoreApplication::processEvents();
        if (Failed || T.elapsed() > 60000)
            return -1;
        Backend.Render(Block.data(), 256);
        for (float S : Block)
            if (std::fabs(S) > 1e-4f)
                return double(T.nsecsElapsed()) * 1e-9;
    }
}

void BM_PreListenLocalToFirstSample(benchmark::State &State)
{
    const QString Mp3 = BenchAudio::Mp3Fixture(*Dir, 240);
    if (Mp3.isEmpty()) {
        State.SkipWithError("sox or lame missing");
        return;
    }
    TFileServerSettings S;
    S.Mode = fmLocal;
    S.Roots = {{QStringLiteral("/"), QStringLiteral("E:\\"), Dir->path() + QLatin1Char('/')}};
    QTemporaryDir Temp;
    for (auto _ : State) {
        const double Secs = RequestToFirstSample(S, QStringLiteral("/f240.mp3"), Temp.path());
        if (Secs < 0) {
            State.SkipWithError("the file did not play");
            return;
        }
        State.SetIterationTime(Secs);
    }
}
BENCHMARK(BM_PreListenLocalToFirstSample)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

double CurlSeconds(const QString &Remote, const QString &Target)
{
    // FTP URLs are relative to the login folder unless they start with %2F.
    const QString Url = "ftp://" + Env("KV_FTP_HOST") + ":" + Env("KV_FTP_PORT") + "/%2F" + Remote.mid(1);
    QElapsedTimer T;
    T.start();
    QProcess P;
    P.start(QStringLiteral("curl"),
            {"-s", "-S", "--user", Env("KV_FTP_USER") + ":" + Env("KV_FTP_PASS"), "-o", Target, Url});
    P.waitForFinished(60000);
    return P.exitCode() == 0 ? double(T.nsecsElapsed()) * 1e-9 : -1;
}

void BM_PreListenFtpToFirstSample(benchmark::State &State)
{
    if (Env("KV_FTP_HOST").isEmpty()) {
        State.SkipWithError("test servers not running (run from tools/test's environment)");
        return;
    }
    const QString Mp3 = BenchAudio::Mp3Fixture(*Dir, 240);
    if (Mp3.isEmpty()) {
        State.SkipWithError("sox or lame missing");
        return;
    }
    TFileServerSettings S;
    S.Mode = fmPassive;
    S.Host = Env("KV_FTP_HOST");
    S.Port = Env("KV_FTP_PORT").toInt();
    S.User = Env("KV_FTP_USER");
    S.Password = Env("KV_FTP_PASS");
    const QString Remote = Env("KV_FTP_HOME") + QStringLiteral("/prelisten-%1.mp3").arg(QCoreApplication::applicationPid());
    auto Session = CreateFileSession(S, TSessionOptions{});
    if (!Session->Connect() || !Session->Upload(Mp3, Remote, nullptr)) {
        State.SkipWithError("upload to the FTP server failed");
        return;
    }
    QTemporaryDir Temp;
    double Ours = 0, Curl = 0;
    int Runs = 0;
    for (auto _ : State) {
        const double Secs = RequestToFirstSample(S, Remote, Temp.path());
        const double C = CurlSeconds(Remote, Temp.filePath(QStringLiteral("curl.mp3")));
        if (Secs < 0 || C < 0) {
            State.SkipWithError("the file did not play or curl failed");
            Session->DeleteFile(Remote);
            return;
        }
        State.SetIterationTime(Secs);
        Ours += Secs;
        Curl += C;
        ++Runs;
    }
    Session->DeleteFile(Remote);
    State.counters["curl_ms"] = Curl / Runs * 1000;
    State.counters["limit_ms"] = (1.2 * Curl / Runs + 0.030) * 1000;
    State.counters["time_ratio_to_curl"] = Ours / Curl;
}
BENCHMARK(BM_PreListenFtpToFirstSample)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication App(argc, argv);
    QTemporaryDir Tmp;
    Dir = &Tmp;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
