#include "libraryservices.h"

#include "core/log.h"
#include "library/previewplayer.h"

std::atomic<bool> AdminRunning{false};
std::atomic<bool> AdminContinue{false};

namespace {
TPreviewPlayer *gPlayer = nullptr;
}
void SetLibraryPlayer(TPreviewPlayer *Player) { gPlayer = Player; }
TPreviewPlayer *LibraryPlayer() { return gPlayer; }
bool PlayTrk(const QString &FileName, bool IsStream) {
    if (!gPlayer) {
        WriteLog(false, QStringLiteral("AudioPlayer"), QStringLiteral("PlayTrk"), QStringLiteral("no player"),
                 (IsStream ? QStringLiteral("URL: ") : QStringLiteral("File: ")) + FileName);
        return false;
    }
    return gPlayer->PlayTrk(FileName, IsStream);
}
void WaveFullLeave() {}
void TagsWaveLoad() {}
void PaintBoxWaveMouseDown(QObject *, int, int) {}
void PaintBoxWavePaint(QObject *) {}
void BtnSetGainClick(QObject *) {}
void TrackGainTracking(QObject *) {}
void BitBtnFetchTagsClick(QObject *) {}
void BitBtnCalcBPMClick(QObject *) {}
void BitBtnFetchYearClick(QObject *) {}
void BitBtnTrimVTClick(QObject *) {}
