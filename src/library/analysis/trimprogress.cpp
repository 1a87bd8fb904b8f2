#include "trimprogress.h"

#include "core/texts/texts.h"
#include "files/transferprogress.h"

void TTrimUploadProgress::Start(qint64 Size) {
    FSize = Size;
    FPercent = 0;
    FSaid = 0;
}

TTrimUploadProgress::TStep TTrimUploadProgress::Step(qint64 Count, qint64 ElapsedMs) {
    TStep s;
    FPercent = TTransferProgress::Percent(Count, FSize);
    s.Line = TransLang(QStringLiteral("Cue-Trim-Upl-Prog-Msg"),
                       {FPercent, Count / 1024, FSize / 1024, TTransferProgress::SpeedText(Count, ElapsedMs)});
    // Only the last quarter passed is said when a step passes several; the
    // whole file is said by the end's own text.
    const int quarter = FPercent / 25 * 25;
    if (quarter > FSaid && quarter < 100) {
        FSaid = quarter;
        s.Spoken = TransLang(QStringLiteral("Cue-Trim-Upl-Step-Spk"), {quarter});
    }
    return s;
}
