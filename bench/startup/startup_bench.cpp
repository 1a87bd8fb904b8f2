// Time from process start to the main window shown (offscreen, empty program
// folder), and the peak memory at that moment.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <ctime>

static void BM_StartupToShown(benchmark::State &State) {
    double peakKb = 0;
    for (auto _ : State) {
        State.PauseTiming();
        QTemporaryDir dir;
        // The program is copied into a new temporary folder for each run, so nothing an earlier
        // run left beside it is found.
        const QString exe = dir.path() + "/Kalvora";
        QFile::copy(KV_KALVORA_EXE, exe);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("KV_REPORT_STARTUP", "1");
        env.insert("XDG_CONFIG_HOME", dir.path() + "/config");
        env.insert("TMPDIR", dir.path());
        p.setProcessEnvironment(env);
        State.ResumeTiming();
        // The monotonic clock is shared by all processes, so the time the child reports can be set
        // against this one.
        timespec t0{};
        clock_gettime(CLOCK_MONOTONIC, &t0);
        p.start(exe, {});
        // This waits for the child to exit, at most 30 seconds; the exit itself is not counted, as
        // the result comes from the reported time.
        p.waitForFinished(30000);
        State.PauseTiming();
        const QByteArray err = p.readAllStandardError();
        const int at = err.indexOf("KV_SHOWN ");
        if (at < 0) {
            State.SkipWithError("program did not report its window");
            break;
        }
        // "KV_SHOWN 5000000000 204800" gives 5000000000 ns and 204800 KiB, which the counter shows
        // as 200 MiB.
        const QList<QByteArray> f = err.mid(at + 9, err.indexOf('\n', at) - at - 9).split(' ');
        const double shownNs = f.value(0).toDouble();
        const double startNs = double(t0.tv_sec) * 1e9 + double(t0.tv_nsec);
        State.SetIterationTime((shownNs - startNs) / 1e9);
        // Overwritten in each round, so the counter shows the last run.
        peakKb = f.value(1).toDouble();
        State.ResumeTiming();
    }
    State.counters["peak_rss_MiB"] = peakKb / 1024.0;
}
BENCHMARK(BM_StartupToShown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

BENCHMARK_MAIN();
