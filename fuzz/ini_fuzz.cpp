// The INI reader: a file of any content loads, and every section and key it
// reports can be read back.
#include "fuzzcommon.h"
#include "platform/inifile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace {
// The file each input is written to; removed when the run ends.
struct TScratch {
    const QString Path =
        QDir::tempPath() + QStringLiteral("/kv-fuzz-ini-%1.ini").arg(QCoreApplication::applicationPid());
    ~TScratch() { QFile::remove(Path); }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
    static const TScratch scratch;
    const QString &path = scratch.Path;
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char *>(Data), qint64(Size));
    }
    TMemIniFile ini(path);
    const QStringList sections = ini.ReadSections();
    for (const QString &s : sections) {
        FUZZ_CHECK(ini.SectionExists(s));
        for (const QString &k : ini.ReadSection(s))
            (void)ini.ReadString(s, k, QString());
        (void)ini.ReadSectionValues(s);
    }
    return 0;
}
