// ".m3u8" files: what is read, saved and read again gives the same entries,
// and saving that again gives the same file.
#include "files/playlist/playlistformat.h"
#include "fuzzcommon.h"

namespace {
QList<TPlaylistRow> RowsOf(const QList<TPlaylistEntry> &Entries) {
    QList<TPlaylistRow> rows;
    for (const auto &e : Entries)
        rows << MakePlaylistRow(e, QStringLiteral("http://relay"), QStringLiteral("Kalvora"));
    return rows;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
    const auto first = ParsePlaylistFile(FuzzBytes(Data, Size));
    const QByteArray saved = BuildPlaylistFile(RowsOf(first));
    const auto second = ParsePlaylistFile(saved);
    // The first read may hold text UTF-8 cannot carry (a lone surrogate from
    // UTF-16): the number of entries must still agree, the texts from then on.
    FUZZ_CHECK(second.size() == first.size());
    const QByteArray again = BuildPlaylistFile(RowsOf(second));
    const auto third = ParsePlaylistFile(again);
    FUZZ_CHECK(third.size() == second.size());
    for (qsizetype i = 0; i < second.size(); ++i) {
        FUZZ_CHECK(third[i].Line == second[i].Line);
        FUZZ_CHECK(third[i].ExtInf == second[i].ExtInf);
    }
    FUZZ_CHECK(again == saved);
    return 0;
}
