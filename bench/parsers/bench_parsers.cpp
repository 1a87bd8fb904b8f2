// Readers that must stay linear in what they read, each at 40,000 items:
// INI keys in one section, INI sections, attributes of one element, and the
// keys a language layer empties.

#include "backend/scheduler/schedevents.h"
#include "core/texts/texttable.h"
#include "platform/allocpolicy.h"
#include "platform/inifile.h"

#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>

namespace {

constexpr int Items = 40000;

QString WriteFile(const QTemporaryDir &Dir, const QString &Name, const QString &Text) {
    const QString path = Dir.filePath(Name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    f.write(Text.toUtf8());
    return path;
}

// The least any reader of the file does: read it, decode it, split it into
// lines and put every key (under its section) into a hash. Absolute times
// differ between machines; the ratio of a load to this pass on the same file
// in the same run does not.
qsizetype BarePass(const QString &Path) {
    QFile f(Path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QString text = QString::fromUtf8(f.readAll());
    QHash<QString, QString> keys;
    QString section;
    for (const QStringView line : QStringView(text).tokenize(u'\n', Qt::SkipEmptyParts)) {
        const QStringView t = line.trimmed();
        if (t.startsWith(u'[')) {
            section = t.mid(1, t.size() - 2).toString();
            continue;
        }
        const qsizetype eq = t.indexOf(u'=');
        if (eq > 0)
            keys.insert(section + u'\n' + t.left(eq).toString(), t.mid(eq + 1).toString());
    }
    return keys.size();
}

// Loading through the class's public API: whatever the class does on a load
// is measured (the benchmark's time), and the bare pass beside it on the same
// file gives the ratio ("x_bare").
void LoadIni(benchmark::State &State, const QString &Text, const QString &Section, const QString &Key) {
    QTemporaryDir dir;
    const QString path = WriteFile(dir, QStringLiteral("big.ini"), Text);
    if (path.isEmpty()) {
        State.SkipWithError("cannot write the INI file");
        return;
    }
    using TClock = std::chrono::steady_clock;
    TClock::duration load{}, bare{};
    for (auto _ : State) {
        const TClock::time_point t0 = TClock::now();
        {
            TMemIniFile ini(path);
            benchmark::DoNotOptimize(ini.ReadString(Section, Key, QString()));
        }
        const TClock::time_point t1 = TClock::now();
        benchmark::DoNotOptimize(BarePass(path));
        const TClock::time_point t2 = TClock::now();
        load += t1 - t0;
        bare += t2 - t1;
        State.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    State.counters["items"] = Items;
    if (bare.count() > 0)
        State.counters["x_bare"] = double(load.count()) / double(bare.count());
}

void BM_IniKeysInOneSection(benchmark::State &State) {
    QString text = QStringLiteral("[Main]\r\n");
    for (int i = 0; i < Items; ++i)
        text += QStringLiteral("Key%1=Value %1\r\n").arg(i);
    LoadIni(State, text, QStringLiteral("Main"), QStringLiteral("Key%1").arg(Items - 1));
}
BENCHMARK(BM_IniKeysInOneSection)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_IniSections(benchmark::State &State) {
    QString text;
    for (int i = 0; i < Items; ++i)
        text += QStringLiteral("[Section%1]\r\nKey=Value %1\r\n").arg(i);
    LoadIni(State, text, QStringLiteral("Section%1").arg(Items - 1), QStringLiteral("Key"));
}
BENCHMARK(BM_IniSections)->Unit(benchmark::kMillisecond)->UseManualTime();

// One scheduler list element with 40,000 attributes.
void BM_AttributesOfOneElement(benchmark::State &State) {
    QString text = QStringLiteral("<items><item");
    for (int i = 0; i < Items; ++i)
        text += QStringLiteral(" Attr%1=\"value &amp; %1\"").arg(i);
    text += QStringLiteral(" /></items>");
    for (auto _ : State) {
        TSchedEvents evs;
        ParseSchedList(text, &evs);
        if (evs.Count() != 1 || evs.Items(0)->Count() != Items)
            State.SkipWithError("wrong parse");
    }
    State.counters["items"] = Items;
}
BENCHMARK(BM_AttributesOfOneElement)->Unit(benchmark::kMillisecond);

// A layer that empties every one of 40,000 keys of the main file.
void BM_LanguageLayerEmptiesKeys(benchmark::State &State) {
    QString main, layer;
    for (int i = 0; i < Items; ++i) {
        main += QStringLiteral("Key-%1=Text %1\r\n").arg(i);
        layer += QStringLiteral("Key-%1=\r\n").arg(i);
    }
    for (auto _ : State) {
        State.PauseTiming();
        TTextTable table = TTextTable::FromMainText(main); // its own lines and index, nothing shared
        State.ResumeTiming();
        table.ApplyLayerText(layer);
        if (table.Count() != 0)
            State.SkipWithError("keys left");
    }
    State.counters["items"] = Items;
}
BENCHMARK(BM_LanguageLayerEmptiesKeys)->Unit(benchmark::kMillisecond);

} // namespace

// Measured under the program's own allocation policy, as the program loads.
int main(int argc, char **argv) {
    SetAllocationPolicy();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
