// The JSON API under load: GET of the mark path by 8 clients on loopback,
// each on a kept-alive connection asking again as soon as it has its answer,
// while the main window refreshes a 5,000-row on-air list every second (the
// main thread is busy with it for 10-20 ms each time, and every mark read
// needs the main thread). The second run does the same with 64 slow
// clients without the key connected beside them (32 throwing a large body at
// the server a byte at a time, 32 that never finish their request head), the
// third with 64 clients without the key that pipeline and read, 8 requests
// always on their way, and connect again whenever they are dropped. The
// memory cases measure 60 pipelining clients that never read: in this
// process beside the window, and against the server as a process of its own
// (tests' api-server), read from outside.
#include "../onairfixtures.h"
#include "backend/backendtypes.h"
#include "mainwindow/shell/mainform.h"
#include "mainwindow/shell/mainstate.h"
#include "pads/api/apiconnection.h"
#include "pads/api/remoteapi.h"
#include "platform/allocpolicy.h"
#include "support/apiloadclients.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QEventLoop>
#include <QTcpServer>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <curl/curl.h>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>
#include <unistd.h>

namespace {
constexpr int Clients = 8;
constexpr int RunMs = 10000;
const QByteArray Key = "0f1e2d3c4b5a69788796a5b4c3d2e1f00f1e2d3c4b5a6978";

size_t Collect(char *Data, size_t Size, size_t N, void *Out) {
    static_cast<std::string *>(Out)->append(Data, Size * N);
    return Size * N;
}

double Percentile(std::vector<double> &Sorted, double P) {
    if (Sorted.empty())
        return 0;
    const size_t i = std::min(Sorted.size() - 1, size_t(P * double(Sorted.size() - 1) + 0.5));
    return Sorted[i];
}

void BM_MarkGet8Clients(benchmark::State &State) {
    TProgramDir dir;
    TScriptedDialogs dialogs;
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    dir.WriteText(QStringLiteral("Kalvora.ini"), QStringLiteral("[Launchpad]\r\nApiPort=%1\r\nApiAdresse=127.0.0.1\r\n"
                                                                "ApiSchluessel=%2\r\n")
                                                     .arg(port)
                                                     .arg(QString::fromLatin1(Key)));
    ResetMainState();
    auto form = std::make_unique<TMainForm>();
    form->Timer1->stop();
    if (!RemoteApiActive()) {
        State.SkipWithError("the API did not start");
        return;
    }
    const TPlaylistData list = BenchOnAir::MakeList(5000);
    OnAirPos = 2500;
    PlayState = QStringLiteral("play");
    form->OnAir_FillList(form->OnAirList, list, false);

    for (auto _ : State) {
        TApiLoadClients slow;
        slow.Open(port, State.range(1) ? TApiLoadClients::TKind::PipeliningAndReading : TApiLoadClients::TKind::Trickling,
                  int(State.range(0)));
        slow.Start();
        std::atomic<bool> stop{false};
        std::mutex lock;
        std::vector<double> latencies;
        std::atomic<int> failures{0};
        std::atomic<int> finished{0};
        std::vector<std::thread> clients;
        for (int c = 0; c < Clients; ++c)
            clients.emplace_back([&, port] {
                CURL *h = curl_easy_init();
                const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/api/v1/vormerkung";
                const std::string auth = "Authorization: Bearer " + Key.toStdString();
                curl_slist *headers = curl_slist_append(nullptr, auth.c_str());
                std::string body;
                curl_easy_setopt(h, CURLOPT_URL, url.c_str());
                curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
                curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
                curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, 10000L);
                curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, Collect);
                curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
                std::vector<double> mine;
                while (!stop) {
                    body.clear();
                    const auto t0 = std::chrono::steady_clock::now();
                    const CURLcode rc = curl_easy_perform(h);
                    const auto t1 = std::chrono::steady_clock::now();
                    long status = 0;
                    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
                    if (rc != CURLE_OK || status != 200 || body.find("\"vormerkung\":{") == std::string::npos)
                        ++failures;
                    else
                        mine.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
                }
                curl_slist_free_all(headers);
                curl_easy_cleanup(h);
                std::lock_guard<std::mutex> l(lock);
                latencies.insert(latencies.end(), mine.begin(), mine.end());
                ++finished;
            });

        // The on-air list refreshed every second; the playing entry moves, so
        // every refresh changes rows.
        int refreshes = 0;
        double refreshMax = 0;
        QTimer refresh;
        QObject::connect(&refresh, &QTimer::timeout, [&] {
            OnAirPos = OnAirPos == 2500 ? 2501 : 2500;
            QElapsedTimer t;
            t.start();
            form->OnAir_FillList(form->OnAirList, list, false);
            refreshMax = std::max(refreshMax, double(t.nsecsElapsed()) / 1e6);
            ++refreshes;
        });
        refresh.start(1000);
        QEventLoop loop;
        QTimer::singleShot(RunMs, &loop, &QEventLoop::quit);
        loop.exec();
        refresh.stop();
        stop = true;
        // The clients' last requests still need the main thread.
        while (finished < Clients)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        for (std::thread &t : clients)
            t.join();

        std::sort(latencies.begin(), latencies.end());
        const double p99 = Percentile(latencies, 0.99);
        State.SetIterationTime(p99 / 1000.0);
        State.counters["requests"] = double(latencies.size());
        State.counters["failures"] = double(failures.load());
        State.counters["p50_ms"] = Percentile(latencies, 0.50);
        State.counters["p99_ms"] = p99;
        State.counters["p999_ms"] = Percentile(latencies, 0.999);
        State.counters["max_ms"] = latencies.empty() ? 0 : latencies.back();
        State.counters["refreshes"] = refreshes;
        State.counters["refresh_max_ms"] = refreshMax;
        // What the clients without the key got: 401s, and how often they were dropped.
        State.counters["keyless_answers"] = double(slow.Answers());
        State.counters["keyless_dropped"] = double(slow.Dropped());
        // The figures depend on what else the machine runs: its load, for the record.
        QFile load(QStringLiteral("/proc/loadavg"));
        if (load.open(QIODevice::ReadOnly))
            State.counters["load_avg"] = load.readAll().split(' ').value(0).toDouble();
    }
    form.reset();
}
// Resident memory of this process, in bytes.
qint64 ResidentBytes() {
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toLongLong() * ::sysconf(_SC_PAGESIZE) : -1;
}

void BM_PipeliningClientsMemory(benchmark::State &State) {
    TProgramDir dir;
    TScriptedDialogs dialogs;
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    dir.WriteText(QStringLiteral("Kalvora.ini"), QStringLiteral("[Launchpad]\r\nApiPort=%1\r\nApiAdresse=127.0.0.1\r\n"
                                                                "ApiSchluessel=%2\r\n")
                                                     .arg(port)
                                                     .arg(QString::fromLatin1(Key)));
    ResetMainState();
    auto form = std::make_unique<TMainForm>();
    form->Timer1->stop();
    if (!RemoteApiActive()) {
        State.SkipWithError("the API did not start");
        return;
    }
    const int clients = int(State.range(0));
    for (auto _ : State) {
        // Settled first: what the window's start freed goes back before the
        // count, so that only what the clients leave behind is counted.
        for (int i = 0; i < 50; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ReturnFreeMemory();
        const qint64 before = ResidentBytes();
        // Each sends up to 3 MiB of requests (GETs, or PUTs with 65,535-byte bodies)
        // as fast as the server takes them, for at most 10 s.
        TApiLoadClients load;
        load.Open(port,
                  State.range(1) ? TApiLoadClients::TKind::PipeliningBodiesNeverReading
                                 : TApiLoadClients::TKind::PipeliningNeverReading,
                  clients);
        load.LimitSending(3 << 20, 10000);
        load.Start();
        // The peak: until the memory has not grown for 2 s after the last send.
        qint64 peak = before;
        QElapsedTimer still, all;
        still.start();
        all.start();
        while (all.elapsed() < 60000 && !(load.SendingOver() && still.elapsed() > 2000)) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            const qint64 now = ResidentBytes();
            if (now > peak + (256 << 10))
                still.restart();
            peak = std::max(peak, now);
        }
        const qint64 queued = TApiConnection::QueuedBytes();
        const int connected = load.Count();
        load.Close();
        // Kept: once every connection has gone and the memory has not fallen for 2 s.
        QElapsedTimer fell;
        fell.start();
        all.restart();
        qint64 after = ResidentBytes();
        while (all.elapsed() < 30000 && (TApiConnection::QueuedBytes() > 0 || fell.elapsed() < 2000)) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            const qint64 now = ResidentBytes();
            if (now < after - (256 << 10))
                fell.restart();
            after = std::min(after, now);
        }
        State.SetIterationTime(double(all.elapsed()) / 1000.0);
        State.counters["clients"] = double(connected);
        State.counters["peak_MiB"] = double(peak - before) / (1 << 20);
        State.counters["kept_MiB"] = double(ResidentBytes() - before) / (1 << 20);
        State.counters["queued_at_peak_MiB"] = double(queued) / (1 << 20);
        State.counters["queued_after_MiB"] = double(TApiConnection::QueuedBytes()) / (1 << 20);
    }
    form.reset();
}
#ifdef KV_API_SERVER_BIN
// Resident memory of another process, in bytes.
qint64 ResidentBytesOf(qint64 Pid) {
    QFile f(QStringLiteral("/proc/%1/statm").arg(Pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toLongLong() * ::sysconf(_SC_PAGESIZE) : -1;
}

// The server as a process of its own, run as the program runs it (its
// allocation policy, its threads), its memory read from outside with nothing
// trimmed for it: the same clients as above; kept is what the process holds
// above its idle 30 s after they left.
void BM_ApiServerProcessMemory(benchmark::State &State) {
    TProgramDir dir;
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    dir.WriteText(QStringLiteral("Kalvora.ini"), QStringLiteral("[Launchpad]\r\nApiPort=%1\r\nApiAdresse=127.0.0.1\r\n"
                                                                "ApiSchluessel=%2\r\n")
                                                     .arg(port)
                                                     .arg(QString::fromLatin1(Key)));
    for (auto _ : State) {
        QProcess server;
        server.start(QStringLiteral(KV_API_SERVER_BIN), {dir.Dir()});
        QElapsedTimer all;
        all.start();
        while (!server.canReadLine() && all.elapsed() < 30000)
            server.waitForReadyRead(100);
        if (!server.readLine().startsWith("ready ")) {
            State.SkipWithError("the API server did not start");
            return;
        }
        // Idle: once it has answered a request with the key.
        CURL *curl = curl_easy_init();
        std::string body;
        const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/api/v1/vormerkung";
        curl_slist *headers = curl_slist_append(nullptr, ("Authorization: Bearer " + Key.toStdString()).c_str());
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
        curl_easy_perform(curl);
        curl_slist_free_all(headers);
        curl_easy_cleanup(curl);
        const qint64 pid = server.processId();
        const qint64 idle = ResidentBytesOf(pid);
        TApiLoadClients load;
        load.Open(port,
                  State.range(1) ? TApiLoadClients::TKind::PipeliningBodiesNeverReading
                                 : TApiLoadClients::TKind::PipeliningNeverReading,
                  int(State.range(0)));
        load.LimitSending(3 << 20, 10000);
        load.Start();
        qint64 peak = idle;
        all.restart();
        while (!load.SendingOver() && all.elapsed() < 60000) {
            peak = std::max(peak, ResidentBytesOf(pid));
            QThread::msleep(20);
        }
        const int connected = load.Count();
        load.Close();
        // Kept: 30 s after the clients left (the lowest seen by then, and at the end).
        all.restart();
        qint64 low = ResidentBytesOf(pid), fellBelow24 = -1;
        while (all.elapsed() < 30000) {
            QThread::msleep(50);
            low = std::min(low, ResidentBytesOf(pid));
            if (fellBelow24 < 0 && low - idle < (qint64(24) << 20))
                fellBelow24 = all.elapsed();
        }
        const qint64 kept = ResidentBytesOf(pid) - idle;
        State.SetIterationTime(30.0);
        server.closeWriteChannel();
        server.waitForFinished(30000);
        State.counters["clients"] = double(connected);
        State.counters["idle_MiB"] = double(idle) / (1 << 20);
        State.counters["peak_MiB"] = double(peak - idle) / (1 << 20);
        State.counters["kept_30s_MiB"] = double(kept) / (1 << 20);
        State.counters["below_24MiB_after_ms"] = double(fellBelow24);
        QFile loadAvg(QStringLiteral("/proc/loadavg"));
        if (loadAvg.open(QIODevice::ReadOnly))
            State.counters["load_avg"] = loadAvg.readAll().split(' ').value(0).toDouble();
    }
}
// Args: clients, and whether their requests carry bodies of 65,535 bytes.
BENCHMARK(BM_ApiServerProcessMemory)
    ->ArgNames({"clients", "bodies"})
    ->Args({60, 0})
    ->Args({60, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
#endif

// Args: clients without the key beside, and whether they pipeline and read (else they trickle).
BENCHMARK(BM_MarkGet8Clients)
    ->ArgNames({"slow", "reading"})
    ->Args({0, 0})
    ->Args({64, 0})
    ->Args({64, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
// Args: clients, and whether their requests carry bodies of 65,535 bytes.
BENCHMARK(BM_PipeliningClientsMemory)
    ->ArgNames({"clients", "bodies"})
    ->Args({60, 0})
    ->Args({60, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char **argv) {
    // The program's own allocation policy, so that memory is measured as it behaves.
    SetAllocationPolicy();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    curl_global_init(CURL_GLOBAL_DEFAULT);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
