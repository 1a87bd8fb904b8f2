// FTP folder listings, in MLSD and LIST form.
#include "files/listparser.h"
#include "fuzzcommon.h"

#include <QTimeZone>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
    // A fixed current time makes an input give the same result on every run.
    static const QDateTime now(QDate(2025, 3, 1), QTime(12, 0), QTimeZone::utc());
    const QByteArray bytes = FuzzBytes(Data, Size);
    // The same bytes go through both forms, whichever they resemble.
    for (const bool mlsd : {true, false})
        for (const TRemoteEntry &e : ParseListing(bytes, mlsd, now)) {
            FUZZ_CHECK(!e.Name.isEmpty());
            FUZZ_CHECK(e.Name != QLatin1String(".") && e.Name != QLatin1String(".."));
        }
    return 0;
}
