// The playout system's on-air list and playback-info replies.
#include "backend/playlistreplies.h"
#include "fuzzcommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
    const QString text = FuzzText(Data, Size);
    TPlaylistData list;
    QString error;
    const int r1 = ParsePlaylistXml(text, list, error);
    // The playlist parser may answer only 0 or 2, with an error text exactly when it is 2; the
    // playback-info parser below may also answer 1.
    FUZZ_CHECK(r1 == 0 || r1 == 2);
    FUZZ_CHECK((r1 == 0) == error.isEmpty());
    TPlaybackData info;
    error.clear();
    const int r2 = ParsePlaybackInfoXml(text, info, error);
    FUZZ_CHECK(r2 >= 0 && r2 <= 2);
    return 0;
}
