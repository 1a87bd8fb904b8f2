#pragma once
// Program-wide values kept with the main window. Only the main thread writes
// them, except where a comment says otherwise.

#include "backend/bossinstances.h" // OnAirLocal

#include <QString>
#include <atomic>

// Mirror of the active server profile
extern QString StationID;      // "Kalvora"
extern QString StationLive;
extern QString FTPHost;
extern int FTPMode;            // 0..4, see TFTPMode
extern QString FTPRoot;        // "/"
extern QString FileDefRoot;    // "E:\"
extern QString FileRoot;       // "E:\"
extern QString FTPInitial;     // "/"
extern QString RelayRoot;
extern QString TriggerRoot;
extern QString UsrUploadDir;
extern bool BossListeners;
extern QString BossAlarm;
extern int NPPort;             // 8000
extern bool NPEnabled;
extern bool NPLocal;
extern QString ActiveServer;   // "Standard"
extern QString EditServer;     // "Standard"

// Main INI options
extern QString LangId;         // "de"
extern bool ShowVU;
extern bool MouseMoveHints;    // true
extern bool StartTabOnAir;
extern bool OpenFtpFolderOnEnter;
extern int RecVolume;
extern int RecFormat;
extern QString RecDevice;
extern QString OutDevice;
extern int SampleRate;         // 44100

// Window and colour state
extern quintptr MainHandle;
extern QString LastSpokenHint;

// Change and busy flags
extern bool PresetModified;
extern std::atomic<bool> SearchRunning;
extern std::atomic<bool> SaveBusy;
extern std::atomic<bool> SendBusy;
extern bool Recording, UpdateStarted;

// On-air header state
extern int OnAirPos;           // -1
extern int RefreshTicks;       // 0
extern QString PlayState;      // "play"
extern QString CurFileName;
extern int CurDuration, CurIntroMs, CurOutroMs;
extern bool PlayRelayOn, PlayRelayActive;
extern std::atomic<bool> PlaybackAnswered; // written by the playback pool task

// Player and tags-panel state
extern QString PlayTrkLocal, PlayTrkFile;
extern double PlayPosSecs;
extern double LastShownSecs;   // -1.0
extern int PreviewMs;          // 1000
extern int CueAuditionPos;     // -1
extern int CurCue;             // -1
extern double TagsGain;
extern double TagsLufs;        // 100.0
extern bool TagsVTOrMessage;
extern quint32 BeepStream;

extern int ProfileConnectGen;  // 0
extern qint64 LastFTPActivity;

// Puts every value back to its initial value (tests start each case fresh).
void ResetMainState();
