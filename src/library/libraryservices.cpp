#include "libraryservices.h"

std::atomic<bool> AdminRunning{false};
std::atomic<bool> AdminContinue{false};

bool MsgWatchEnabled() { return false; }
void MsgWatchTick() {}
int MsgNewCount() { return 0; }
bool MsgBlink() { return false; }
void MsgWatchSetup(const QString &) {}
void MsgWatchDone() {}
// The player is not built yet: nothing plays, and nothing is refused either,
// so no list marks a good file as unplayable meanwhile.
bool PlayTrk(const QString &, bool) { return true; }
bool TagsIsVTOrMessage() { return false; }
bool TagsSave() { return false; }
void WaveFullLeave() {}
void PlayerPlay(QObject *) {}
void PlayerPause(QObject *) {}
void PlayerStop(QObject *) {}
void RecordToggle(QObject *) {}
void PlayerLive(QObject *) {}
void PlayPosTracking(QObject *) {}
bool CueEditorAvailable() { return false; }
void TagsLoad() {}
void TagsWaveLoad() {}
void TagsEnableActions(QObject *) {}
void TagsNav(QObject *) {}
void TagsStep(int) {}
void TagsCueClick(QObject *) {}
void PaintBoxWaveMouseDown(QObject *, int, int) {}
void PaintBoxWavePaint(QObject *) {}
void BtnSetGainClick(QObject *) {}
void TrackGainTracking(QObject *) {}
void BitBtnFetchTagsClick(QObject *) {}
void BitBtnCalcBPMClick(QObject *) {}
void BitBtnFetchYearClick(QObject *) {}
void BitBtnTrimVTClick(QObject *) {}
void CueTimerTimer(QObject *) {}
