// The formatter of the language texts: a text from a file with arguments of
// any type and value never crashes, never allocates without bound, and either
// formats or says why not.
#include "core/texts/delphiformat.h"
#include "fuzzcommon.h"

#include <fuzzer/FuzzedDataProvider.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
    FuzzedDataProvider in(Data, Size);
    QVariantList args;
    const int count = in.ConsumeIntegralInRange<int>(0, 6);
    for (int i = 0; i < count; ++i) {
        switch (in.ConsumeIntegralInRange<int>(0, 7)) {
        case 0: args << in.ConsumeIntegral<int>(); break;
        case 1: args << qint64(in.ConsumeIntegral<int64_t>()); break;
        case 2: args << in.ConsumeIntegral<unsigned>(); break;
        case 3: args << quint64(in.ConsumeIntegral<uint64_t>()); break;
        case 4: args << in.ConsumeFloatingPoint<double>(); break;
        case 5: args << QString::fromUtf8(in.ConsumeRandomLengthString(16)); break;
        case 6: args << QByteArray::fromStdString(in.ConsumeRandomLengthString(16)); break;
        default: args << in.ConsumeBool(); break;
        }
    }
    const bool german = in.ConsumeBool();
    const QString fmt = QString::fromUtf8(in.ConsumeRemainingBytesAsString());
    static const QLocale en(QLocale::English, QLocale::UnitedStates);
    static const QLocale de(QLocale::German, QLocale::Germany);
    const TFormatResult r = DelphiFormat(fmt, args, german ? de : en);
    FUZZ_CHECK(r.Ok != !r.Error.isEmpty() || (r.Ok && r.Error.isEmpty()));
    // Each placeholder adds at most a capped width (or a number's digits).
    FUZZ_CHECK(r.Text.size() <= fmt.size() * 100100 + 1000);
    return 0;
}
