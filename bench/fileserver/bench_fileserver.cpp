// Transfer speed of the file-server sessions against `curl` on the same
// server and file in the same run, and the speed of the listing parser.
// The transfer cases need the test servers (tools/test exports their
// addresses; run the benchmark from a shell that has them).

#include "files/ifilesession.h"
#include "files/listparser.h"
#include "platform/appdirs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {
// Times uploads and downloads of one 100 MiB file over FTP and SFTP, and the parsing of 10,000
// generated listing lines. The four transfer benchmarks only choose mode and direction for
// Transfer, which connects a session, times its runs, then lets curl do the same job once. Both
// sides use the same local file from Setup() and the same remote path, which is deleted last. The
// parser benchmarks work in memory and need neither the servers nor the file.
constexpr qint64 FileSize = 100LL * 1024 * 1024;

QString Env(const char *Name) { return qEnvironmentVariable(Name); }

struct TBenchSetup {
    QTemporaryDir Dir;
    QString Local, KnownHosts;
    bool Ok = false;
    TBenchSetup() {
        Local = Dir.path() + "/big.bin";
        QFile f(Local);
        if (!f.open(QIODevice::WriteOnly))
            return;
        QByteArray chunk(1 << 20, '\0');
        // Mixing in i >> 7 keeps the bytes from repeating every 256: i = 0 gives 0, but i = 256
        // gives 2, where the product alone would give 0 again.
        for (int i = 0; i < chunk.size(); ++i)
            chunk[i] = char((i * 131) ^ (i >> 7));
        // FileSize is a whole multiple of the 1 MiB chunk, so 100 writes give exactly that size.
        // With another chunk size the file could come out longer than the rates assume.
        for (qint64 n = 0; n < FileSize; n += chunk.size())
            f.write(chunk);
        f.close();
        KnownHosts = Dir.path() + "/sftp_known_hosts";
        QFile k(KnownHosts);
        if (k.open(QIODevice::WriteOnly))
            k.write((Env("KV_SFTP_KNOWN_HOST") + "\n").toUtf8());
        Ok = true;
    }
};

// Built on the first call, so a run of the parser benchmarks alone never writes the big file.
TBenchSetup &Setup() {
    static TBenchSetup s;
    return s;
}

// Both modes share host, user and password; only the port depends on the mode.
TFileServerSettings SettingsFor(int Mode) {
    TFileServerSettings s;
    s.Mode = Mode;
    s.Host = Env("KV_FTP_HOST");
    s.Port = Env(Mode == fmSFTP ? "KV_SFTP_PORT" : "KV_FTP_PORT").toInt();
    s.User = Env("KV_FTP_USER");
    s.Password = Env("KV_FTP_PASS");
    s.KnownHostsFile = Setup().KnownHosts;
    return s;
}

// Stays the same for the whole process, so that the session, curl and the final delete all mean
// one file, while the process id keeps parallel runs apart.
QString RemotePath() { return Env("KV_FTP_HOME") + QStringLiteral("/bench-%1.bin").arg(QCoreApplication::applicationPid()); }

// Returns the seconds for one transfer, or -1 if curl exits with an error. The time includes
// starting curl and logging in, whereas Transfer connects its session before its timer starts.
double CurlSeconds(int Mode, bool Upload) {
    const QString scheme = Mode == fmSFTP ? "sftp" : "ftp";
    const QString port = Env(Mode == fmSFTP ? "KV_SFTP_PORT" : "KV_FTP_PORT");
    // FTP URLs are relative to the login folder unless they start with %2F.
    const QString path = Mode == fmSFTP ? RemotePath() : "%2F" + RemotePath().mid(1);
    // For FTP, a remote path of /home/u/bench-7.bin ends the URL as /%2Fhome/u/bench-7.bin; mid(1)
    // drops the leading slash that %2F replaces, so KV_FTP_HOME has to be an absolute path.
    const QString url = scheme + "://" + Env("KV_FTP_HOST") + ":" + port + "/" + path;
    QStringList args{"-s", "-S", "--user", Env("KV_FTP_USER") + ":" + Env("KV_FTP_PASS")};
    if (Mode == fmSFTP)
        args << "-k"; // loopback test server only
    if (Upload)
        args << "-T" << Setup().Local << url;
    else
        args << "-o" << Setup().Dir.path() + "/curl.bin" << url;
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.start("curl", args);
    p.waitForFinished(600000);
    return p.exitCode() == 0 ? t.elapsed() / 1000.0 : -1;
}

void Transfer(benchmark::State &State, int Mode, bool Upload) {
    // The address is tested first, so without servers the big file is not even created.
    if (Env("KV_FTP_HOST").isEmpty() || !Setup().Ok) {
        State.SkipWithError("test servers not running (run from tools/test's environment)");
        return;
    }
    auto session = CreateFileSession(SettingsFor(Mode), TSessionOptions{});
    if (!session->Connect()) {
        State.SkipWithError(session->LastError().toStdString().c_str());
        return;
    }
    // A download needs the file on the server first. This upload is not timed, and curl later
    // fetches the same copy.
    if (!Upload && !session->Upload(Setup().Local, RemotePath(), nullptr)) {
        State.SkipWithError("upload failed");
        return;
    }
    double ours = 0;
    int runs = 0;
    for (auto _ : State) {
        QElapsedTimer t;
        t.start();
        const bool ok = Upload ? session->Upload(Setup().Local, RemotePath(), nullptr)
                               : session->Download(RemotePath(), Setup().Dir.path() + "/ours.bin", nullptr);
        const double secs = t.elapsed() / 1000.0;
        if (!ok) {
            State.SkipWithError(session->LastError().toStdString().c_str());
            return;
        }
        // Only the transfer itself is reported, in steps of a millisecond, as elapsed() counts
        // whole ones.
        State.SetIterationTime(secs);
        ours += secs;
        ++runs;
    }
    // Has to run before the DeleteFile below, since curl's download reads the remote file.
    const double curl = CurlSeconds(Mode, Upload);
    State.SetBytesProcessed(int64_t(FileSize) * runs);
    // The file is 100 MiB, so an average of 2 s gives 50. If curl took 2.5 s, the ratio below is 2
    // / 2.5 = 0.8, and under 1 means that the session was faster. A failed curl shows as 0 in both
    // of its counters.
    State.counters["MB_per_s"] = (FileSize / 1048576.0) / (ours / runs);
    State.counters["curl_MB_per_s"] = curl > 0 ? (FileSize / 1048576.0) / curl : 0;
    State.counters["time_ratio_to_curl"] = curl > 0 ? (ours / runs) / curl : 0;
    session->DeleteFile(RemotePath());
}

void BM_FtpDownload(benchmark::State &S) { Transfer(S, fmPassive, false); }
void BM_FtpUpload(benchmark::State &S) { Transfer(S, fmPassive, true); }
void BM_SftpDownload(benchmark::State &S) { Transfer(S, fmSFTP, false); }
void BM_SftpUpload(benchmark::State &S) { Transfer(S, fmSFTP, true); }
BENCHMARK(BM_FtpDownload)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FtpUpload)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SftpDownload)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SftpUpload)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// Makes either MLSD lines, with facts ended by semicolons before the name, or Unix-style LIST
// lines. The names contain spaces and a dash, so a name cannot be taken as just the last word.
QByteArray Listing(bool Mlsd) {
    QByteArray out;
    for (int i = 0; i < 10000; ++i) {
        if (Mlsd)
            out += "type=file;size=" + QByteArray::number(1000 + i) + ";modify=20240102030405;perm=r; Track " +
                   QByteArray::number(i) + " - Artist Name.mp3\r\n";
        else
            out += "-rw-r--r--    1 1000     1000      " + QByteArray::number(4000000 + i) + " Jan 12 13:45 Track " +
                   QByteArray::number(i) + " - Artist Name.mp3\r\n";
    }
    return out;
}

void BM_ParseList10k(benchmark::State &S) {
    const QByteArray data = Listing(false);
    // Taken once outside the loop, so that each pass parses the same data against the same moment.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (auto _ : S)
        benchmark::DoNotOptimize(ParseListing(data, false, now));
    // The 10000 has to match the line count in Listing, or the items per second come out wrong.
    S.SetItemsProcessed(S.iterations() * 10000);
}
void BM_ParseMlsd10k(benchmark::State &S) {
    const QByteArray data = Listing(true);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (auto _ : S)
        benchmark::DoNotOptimize(ParseListing(data, true, now));
    S.SetItemsProcessed(S.iterations() * 10000);
}
// These use the library's own timing and iteration count, as the loops hold nothing but the
// parsing.
BENCHMARK(BM_ParseList10k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseMlsd10k)->Unit(benchmark::kMillisecond);
}

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
