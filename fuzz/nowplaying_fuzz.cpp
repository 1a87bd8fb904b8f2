// The now-playing protocol: metadata request lines, query values, Vorbis
// comments in a stream, and the cast title as it is sent on.
#include "backend/nowplaying/npprotocol.h"
#include "fuzzcommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
    const QByteArray bytes = FuzzBytes(Data, Size);
    const QString text = QString::fromUtf8(bytes);
    (void)MetadataTitle(text);
    (void)GetQueryParam(text, QStringLiteral("song"));
    (void)ScanVorbisComments(bytes).Joined();
    const QString encoded = EncodeCastTitle(text);
    for (const QChar c : encoded)
        FUZZ_CHECK(c.unicode() > 0x20 && c.unicode() < 0x7F);
    return 0;
}
