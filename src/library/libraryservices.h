#pragma once
// What the main window calls in the music-library tools (listener messages,
// tags panel, admin tools, pre-listening). The library tools are not built
// yet: until they are, these entry points are inert (nothing is loaded,
// nothing changes, no message is new) and report that nothing was done.

#include <QString>
#include <atomic>

class QObject;

// Pre-listening player: the main window's player buttons and position bar
// forward here with their control. The player itself is TPreviewPlayer
// (previewplayer.h); these stay inert until the main window creates it and
// forwards to it instead.
void PlayerPlay(QObject *Sender);
void PlayerPause(QObject *Sender);
void PlayerStop(QObject *Sender);
void RecordToggle(QObject *Sender);
void PlayerLive(QObject *Sender);
void PlayPosTracking(QObject *Sender);

// Listener messages
bool MsgWatchEnabled();
void MsgWatchTick();
int MsgNewCount();
bool MsgBlink();
void MsgWatchSetup(const QString &Section);
void MsgWatchDone();

// Pre-listening: a server file (IsStream false) or a stream URL into the
// player; false when it could not be started.
bool PlayTrk(const QString &FileName, bool IsStream);

// Tags panel. While the cue and tag editor is not available, the panel's
// editor controls say so instead of forwarding.
bool CueEditorAvailable();
bool TagsIsVTOrMessage();
bool TagsSave();
void WaveFullLeave();
void TagsLoad();
void TagsWaveLoad();
void TagsEnableActions(QObject *Sender);
void TagsNav(QObject *Sender);
void TagsStep(int StepMs);
void TagsCueClick(QObject *Sender);
void PaintBoxWaveMouseDown(QObject *Sender, int X, int Y);
void PaintBoxWavePaint(QObject *Sender);
void BtnSetGainClick(QObject *Sender);
void TrackGainTracking(QObject *Sender);
void BitBtnFetchTagsClick(QObject *Sender);
void BitBtnCalcBPMClick(QObject *Sender);
void BitBtnFetchYearClick(QObject *Sender);
void BitBtnTrimVTClick(QObject *Sender);
void CueTimerTimer(QObject *Sender);

// Admin tools (admintools.h starts them). AdminRunning: a tool runs (also
// while its review window is open); AdminContinue: it may go on, cleared by
// Esc on the main window. Atomic: the tool's worker reads them.
extern std::atomic<bool> AdminRunning;
extern std::atomic<bool> AdminContinue;
