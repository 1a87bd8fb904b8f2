// What an internet stream's server sends as titles: an ICY metadata block
// (up to 255 x 16 bytes) and an HLS playlist. Whatever comes, the title is a
// piece of the block and the playlist's segments count up one by one.
#include "fuzzcommon.h"
#include "platform/audio/hlsplaylist.h"
#include "platform/audio/streammeta.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
    const QByteArray In = FuzzBytes(Data, Size);
    const QByteArray Block = In.left(255 * 16);
    bool Found = false;
    const QByteArray Title = IcyStreamTitle(Block, &Found);
    FUZZ_CHECK(Found || Title.isEmpty());
    FUZZ_CHECK(Title.isEmpty() || Block.contains(Title));
    FUZZ_CHECK(StreamText(Title).size() <= Title.size());

    const THlsPlaylist P = ParseHlsPlaylist(In);
    FUZZ_CHECK(P.Valid || (P.Segments.isEmpty() && P.Variants.isEmpty()));
    FUZZ_CHECK(P.TargetDuration >= 0 && P.TargetDuration < 3600);
    for (qsizetype i = 1; i < P.Segments.size(); ++i)
        FUZZ_CHECK(P.Segments[i].Sequence == P.Segments[i - 1].Sequence + 1);
    for (const THlsSegment &S : P.Segments)
        FUZZ_CHECK(!S.Uri.isEmpty() && !S.Uri.startsWith(QLatin1Char('#')));
    return 0;
}
