// The language files: a main file, then a layer (the input split at its first
// NUL byte). Applying the layer at once must give what setting its lines one
// by one gives, and every line left must be found by its name.
#include "core/texts/texttable.h"
#include "fuzzcommon.h"

namespace {
QStringList LinesOf(const TTextTable &T) {
    QStringList out;
    for (const auto &l : T.Lines())
        out << (l.HasEq ? QStringLiteral("1") : QStringLiteral("0")) + l.Name + QChar(0) + l.Value;
    return out;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
    const QByteArray bytes = FuzzBytes(Data, Size);
    const qsizetype cut = bytes.indexOf('\0');
    const QString main = QString::fromUtf8(cut < 0 ? bytes : bytes.left(cut));
    const QString layer = cut < 0 ? QString() : QString::fromUtf8(bytes.mid(cut + 1));

    TTextTable atOnce = TTextTable::FromMainText(main);
    atOnce.ApplyLayerText(layer);
    TTextTable oneByOne = TTextTable::FromMainText(main);
    for (const QString &l : SplitTextLines(layer)) {
        const qsizetype eq = l.indexOf(QLatin1Char('='));
        if (!l.startsWith(QLatin1Char(';')) && eq > 0)
            oneByOne.Set(l.left(eq), l.mid(eq + 1));
    }
    FUZZ_CHECK(LinesOf(atOnce) == LinesOf(oneByOne));
    for (const auto &l : atOnce.Lines()) {
        if (!l.HasEq)
            continue;
        QString a, b;
        FUZZ_CHECK(atOnce.Find(l.Name, a));
        FUZZ_CHECK(oneByOne.Find(l.Name, b));
        FUZZ_CHECK(a == b);
    }
    return 0;
}
