// The orphan search (candidates from the track database, then every server
// folder listed once) over 100,000 tracks in 2,000 folders on a local-folder
// file server, against one `find` over the same tree plus one SELECT of the
// paths, in the same run. Needs the rig's MariaDB (tools/test exports its
// address and socket; run the benchmark from a shell that has them).

#include "core/db/dbconnection.h"
#include "files/bgsession.h"
#include "library/admin/orphans.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {
// Builds a throwaway database and a matching file tree once, then times the loading of the
// candidates and their check on the server against the plain baseline. Setup() creates both on its
// first call and returns the same object from then on; its destructor drops the database. The
// benchmark skips if the setup or the connection failed, and otherwise runs the baseline and the
// search by turns. The table's rows and the files on disk must agree in folder and number, so both
// are derived from these constants.
constexpr int Folders = 2000, PerFolder = 50, Tracks = Folders * PerFolder;

QString Env(const char *Name) { return qEnvironmentVariable(Name); }

struct TBenchSetup {
    QTemporaryDir Tree;
    // The process id keeps two runs at the same time from using the same database.
    QString DbName = QStringLiteral("kvbench_%1").arg(QCoreApplication::applicationPid());
    QString Error;
    bool Ok = false;

    // Ok turns true only at the very end, so each early return leaves it false with the reason in
    // Error, which the benchmark reports when it skips.
    TBenchSetup() {
        if (Env("KV_MYSQL_SOCK").isEmpty()) {
            Error = "track database not running (run from tools/test's environment)";
            return;
        }
        // A named connection leaves the default one free and lets the destructor find it again.
        QSqlDatabase root = QSqlDatabase::addDatabase("QMYSQL", "bench-root");
        root.setHostName("localhost");
        root.setUserName("root");
        root.setConnectOptions("UNIX_SOCKET=" + Env("KV_MYSQL_SOCK"));
        if (!root.open()) {
            Error = root.lastError().text();
            return;
        }
        // The order matters: seq_1_to_100000, MariaDB's sequence table, is named without a
        // database and so needs the USE before it. DIV puts 50 tracks in a folder: track 51 gives
        // (51 - 1) DIV 50 = 1, hence E:\Music\d0001.
        const QStringList sql = {
            "CREATE DATABASE `" + DbName + "` CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci",
            "GRANT ALL ON `" + DbName + "`.* TO '" + Env("KV_MYSQL_USER") + "'@'127.0.0.1'",
            "USE `" + DbName + "`",
            "CREATE TABLE `" + DbName + "`.tracks2 (track_id INT NOT NULL PRIMARY KEY, fn VARCHAR(1024) NOT NULL, "
            "valid TINYINT NOT NULL DEFAULT 1) ENGINE=InnoDB",
            QStringLiteral("INSERT INTO `%1`.tracks2 (track_id, fn, valid) SELECT seq, CONCAT('E:\\\\Music\\\\d', "
                           "LPAD((seq - 1) DIV %2, 4, '0'), '\\\\Track ', seq, ' - Artist Name.mp3'), 1 FROM seq_1_to_%3")
                .arg(DbName).arg(PerFolder).arg(Tracks),
        };
        for (const QString &s : sql) {
            QSqlQuery q(root);
            if (!q.exec(s)) {
                Error = q.lastError().text();
                return;
            }
        }
        // The tree: one in 100 files is missing, so that the check marks some.
        for (int d = 0; d < Folders; ++d) {
            const QString dir = QStringLiteral("%1/Music/d%2").arg(Tree.path()).arg(d, 4, 10, QLatin1Char('0'));
            QDir().mkpath(dir);
            for (int f = 0; f < PerFolder; ++f) {
                // Reverses the DIV of the INSERT: d = 1, f = 0 gives 51, which the table also puts
                // in d0001. Multiples of 100 get no file, the first at d = 1, f = 49, so 1000 of
                // the 100,000 are missing.
                const int id = d * PerFolder + f + 1;
                if (id % 100 == 0)
                    continue;
                QFile(QStringLiteral("%1/Track %2 - Artist Name.mp3").arg(dir).arg(id)).open(QIODevice::WriteOnly);
            }
        }
        Ok = true;
    }
    ~TBenchSetup() {
        // The false keeps Qt from opening the connection here. If the setup never added it, the
        // invalid object returned counts as not open and nothing is dropped.
        QSqlDatabase root = QSqlDatabase::database("bench-root", false);
        if (root.isOpen())
            QSqlQuery(root).exec("DROP DATABASE IF EXISTS `" + DbName + "`");
    }
    bool Connect(TDBConnection &C) const {
        return DBConnect(C, Env("KV_MYSQL_HOST"), Env("KV_MYSQL_PORT"), DbName, Env("KV_MYSQL_USER"),
                         Env("KV_MYSQL_PASS"));
    }
    TFileServerSettings Settings() const {
        TFileServerSettings s;
        s.Mode = fmLocal;
        s.Host = Tree.path();
        s.Roots = {{"/", "E:\\", Tree.path() + "/"}};
        return s;
    }
};

TBenchSetup &Setup() {
    static TBenchSetup s;
    return s;
}

// One `find` over the tree plus one SELECT of the paths, fetched whole.
double Baseline(TDBConnection &C) {
    QElapsedTimer t;
    t.start();
    QProcess find;
    find.start("find", {Setup().Tree.path()});
    find.waitForFinished(600000);
    const QByteArray listing = find.readAllStandardOutput();
    benchmark::DoNotOptimize(listing.size());
    QSqlQuery q2;
    TSQLText sql("SELECT `fn` FROM `tracks2` WHERE `valid` = ?");
    sql.Values << QStringLiteral("1");
    DBExec(C, sql, q2);
    QStringList paths;
    paths.reserve(Tracks);
    while (q2.next())
        paths << q2.value(0).toString();
    benchmark::DoNotOptimize(paths.size());
    return t.nsecsElapsed() / 1e9;
}

void BM_OrphanSearch100k(benchmark::State &State) {
    if (!Setup().Ok) {
        State.SkipWithError(Setup().Error.toStdString().c_str());
        return;
    }
    TDBConnection c;
    if (!Setup().Connect(c)) {
        State.SkipWithError("connect failed");
        return;
    }
    const TFileServerSettings s = Setup().Settings();
    Baseline(c); // warm the caches alike for both
    double ours = 0, base = 0, load = 0;
    int missing = 0;
    for (auto _ : State) {
        // Kept out of the iteration time, which is set by hand below. Running it beside each
        // search lets the machine's load fall on both.
        base += Baseline(c);
        QElapsedTimer t;
        t.start();
        TOrphanEntries entries;
        QStringList dirs;
        int outside = 0;
        TBgSession bg;
        if (!LoadCandidates(c, s.Roots, 1, QString(), entries, dirs, outside, [] { return true; }) || !BgOpen(bg, s)) {
            State.SkipWithError("candidates or session failed");
            return;
        }
        // The timer runs on from here, so load_ms is a part of the iteration time and includes
        // opening the session.
        load += t.nsecsElapsed() / 1e9;
        TOrphanCheck check;
        if (!CheckEntriesOnServer(bg, s.Roots, entries, dirs, check, [] { return true; }, [](int, int) {})) {
            State.SkipWithError("check failed");
            return;
        }
        BgClose(bg);
        // Read after BgClose, so closing the session counts too.
        const double secs = t.nsecsElapsed() / 1e9;
        State.SetIterationTime(secs);
        ours += secs;
        missing = check.Missing;
    }
    State.counters["missing"] = missing;
    State.counters["load_ms"] = 1000 * load / double(State.iterations());
    State.counters["baseline_ms"] = 1000 * base / double(State.iterations());
    // Both sums cover the same iterations, so they divide directly; 0.5 would mean that the search
    // took half the baseline's time.
    State.counters["ratio_to_find_select"] = ours / base;
}
BENCHMARK(BM_OrphanSearch100k)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
} // namespace

// The application object comes first because Qt's SQL drivers and QProcess rely on it. The
// database and tree are built only when the benchmark runs, not when it is merely listed.
int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
