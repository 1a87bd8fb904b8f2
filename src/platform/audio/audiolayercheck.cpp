/*
 * Compares the major version each FFmpeg library reports at run time with the one in the headers
 * used for compiling. The first mismatch ends the check and Detail names that library alone;
 * otherwise it lists all the versions.
 */
#include "platform/audio/audiolayercheck.h"

#include <QStringList>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libswresample/swresample.h>
}

namespace {
struct TLib {
    const char *Name;
    unsigned Runtime;
    unsigned Built;
};
} // namespace

bool AudioLayerCheck(QString *Detail)
{
    const TLib libs[] = {
        {"libavformat", avformat_version(), LIBAVFORMAT_VERSION_INT},
        {"libavcodec", avcodec_version(), LIBAVCODEC_VERSION_INT},
        {"libavutil", avutil_version(), LIBAVUTIL_VERSION_INT},
        {"libswresample", swresample_version(), LIBSWRESAMPLE_VERSION_INT},
    };
    QStringList parts;
    for (const TLib &l : libs) {
        // The version is packed as major, minor and micro, with eight bits each for the last two:
        // 0x3C1F66 reads as 60.31.102. Only the major decides, so a different minor or micro
        // passes.
        const unsigned runMajor = l.Runtime >> 16, builtMajor = l.Built >> 16;
        if (runMajor != builtMajor) {
            if (Detail)
                *Detail = QStringLiteral("%1 %2 (built for %3)")
                              .arg(QLatin1String(l.Name))
                              .arg(runMajor)
                              .arg(builtMajor);
            return false;
        }
        parts << QStringLiteral("%1 %2.%3.%4")
                     .arg(QLatin1String(l.Name))
                     .arg(runMajor)
                     .arg((l.Runtime >> 8) & 0xff)
                     .arg(l.Runtime & 0xff);
    }
    if (Detail)
        *Detail = parts.join(QStringLiteral(", "));
    return true;
}
