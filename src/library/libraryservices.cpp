/*
 * Keeps two registered pointers, the pre-listening player and the wave tools, and forwards plain
 * function calls to them. Callers thus depend on neither implementation, and may call before
 * anything is registered.
 */
#include "libraryservices.h"

#include "core/log.h"
#include "library/previewplayer.h"

std::atomic<bool> AdminRunning{false};
std::atomic<bool> AdminContinue{false};

namespace {
// Not owned and not cleared by itself: register nullptr before the player is destroyed, or PlayTrk
// calls into a dead object.
TPreviewPlayer *gPlayer = nullptr;
}
void SetLibraryPlayer(TPreviewPlayer *Player) { gPlayer = Player; }
TPreviewPlayer *LibraryPlayer() { return gPlayer; }
bool PlayTrk(const QString &FileName, bool IsStream) {
    // Unlike the wave calls below, a missing player is logged, with the prefix telling a stream
    // from a file.
    if (!gPlayer) {
        WriteLog(false, QStringLiteral("AudioPlayer"), QStringLiteral("PlayTrk"), QStringLiteral("no player"),
                 (IsStream ? QStringLiteral("URL: ") : QStringLiteral("File: ")) + FileName);
        return false;
    }
    return gPlayer->PlayTrk(FileName, IsStream);
}
namespace {
IWaveTools *gWave = nullptr;
}
void SetWaveTools(IWaveTools *Tools) { gWave = Tools; }
void WaveFullLeave() { if (gWave) gWave->WaveFullLeave(); }
void TagsWaveLoad() { if (gWave) gWave->TagsWaveLoad(); }
// Sender and Y are dropped; only the horizontal position reaches the tools.
void PaintBoxWaveMouseDown(QObject *, int X, int) { if (gWave) gWave->PaintBoxWaveMouseDown(X); }
// With a Sender (the paint event, or an explicit full repaint) everything.
void PaintBoxWavePaint(QObject *Sender) { if (gWave) gWave->PaintBoxWavePaint(Sender != nullptr); }
void BtnSetGainClick(QObject *) { if (gWave) gWave->BtnSetGainClick(); }
void TrackGainTracking(QObject *) { if (gWave) gWave->TrackGainTracking(); }
void BitBtnFetchTagsClick(QObject *) { if (gWave) gWave->BitBtnFetchTagsClick(); }
void BitBtnCalcBPMClick(QObject *) { if (gWave) gWave->BitBtnCalcBPMClick(); }
void BitBtnFetchYearClick(QObject *) { if (gWave) gWave->BitBtnFetchYearClick(); }
void BitBtnTrimVTClick(QObject *) { if (gWave) gWave->BitBtnTrimVTClick(); }
// With no tools registered this is false, so a caller asking at program end sees no trim to wait
// for.
bool TrimBusy() { return gWave && gWave->TrimBusy(); }
void TrimAbort() { if (gWave) gWave->TrimAbort(); }
